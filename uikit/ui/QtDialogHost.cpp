#include "uikit/ui/QtDialogHost.h"

#include "gfx/ui/QtGfx.h"
#include "uikit/Dialog.h"
#include "uikit/PropertySheet.h"
#include "uikit/ResourceBitmaps.h"
#include "uikit/ui/QtWindowHost.h"
#include "uikit/ui/TextFit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <map>

namespace korvalin::uikit::ui {

namespace {

/// The indent of an owner-drawn list's item, kept with the item.
constexpr int kIndentRole = Qt::UserRole + 1;
/// Whether the item shows a check mark in its indent.
constexpr int kCheckMarkRole = Qt::UserRole + 2;

/// Draws each item of an owner-drawn list moved right by its indent, with its check mark in
/// the square the indent leaves at the left.
class IndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int indent = index.data(kIndentRole).toInt();
        QStyleOptionViewItem moved = option;
        moved.rect.adjust(indent, 0, 0, 0);
        QStyledItemDelegate::paint(painter, moved, index);
        if (!index.data(kCheckMarkRole).toBool() || indent <= 0)
            return;
        const QRectF square(option.rect.left(), option.rect.top(), std::min(indent, option.rect.height()),
                            option.rect.height());
        const qreal w = square.width(), h = square.height();
        const QPointF mark[] = {square.topLeft() + QPointF(w * 0.25, h * 0.5),
                                square.topLeft() + QPointF(w * 0.42, h * 0.7),
                                square.topLeft() + QPointF(w * 0.75, h * 0.3)};
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(option.palette.color(QPalette::Text), 1.6));
        painter->drawPolyline(mark, 3);
        painter->restore();
    }
};

/// Gives the items of `list` their looks; a list with looks selects white on black.
void ApplyItemLooks(QListWidget& list, const std::vector<ItemLook>& looks)
{
    if (looks.empty())
        return;
    if (!dynamic_cast<IndentDelegate*>(list.itemDelegate())) {
        list.setItemDelegate(new IndentDelegate(&list));
        QPalette palette = list.palette();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::Highlight, Qt::black);
            palette.setColor(group, QPalette::HighlightedText, Qt::white);
        }
        list.setPalette(palette);
    }
    for (int row = 0; row < list.count() && row < static_cast<int>(looks.size()); ++row) {
        const ItemLook& look = looks[static_cast<std::size_t>(row)];
        QListWidgetItem* item = list.item(row);
        QFont font = list.font();
        font.setBold(look.bold);
        font.setItalic(look.italic);
        item->setFont(font);
        item->setForeground(gfx::ToQColor(look.colour));
        item->setData(kIndentRole, look.indent);
        item->setData(kCheckMarkRole, look.checkMark);
        if (!look.selectable)
            item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
    }
}

/// @brief Tells the logic when the user takes the keyboard focus out of an edit to another
/// control of its dialog. The focus going to another window (a message box, another program)
/// or to a menu, and the window closing, leave the field as it is. The logic hears of it once
/// the focus has moved, so that what it does (a message box, the focus sent back to the field
/// with its text selected) comes after the edit's own handling of the loss.
class LeaveWatch : public QObject {
public:
    LeaveWatch(QWidget& edit, Dialog& dialog, int id) : QObject(&edit), edit_(edit), dialog_(dialog), id_(id)
    {
        edit.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::FocusOut)
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return false;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (edit_.window()->isVisible())
                    dialog_.UserLeaves(id_);
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    QWidget& edit_;
    Dialog& dialog_;
    int id_;
};

/// @brief A spin control: an up and a down arrow, one above the other, that repeat while held.
/// Each step, and Up or Down pressed in its buddy, goes to the dialog's logic, which moves the
/// buddy's number.
class SpinArrows : public QWidget {
public:
    SpinArrows(QWidget& surface, Dialog& dialog, int id) : QWidget(&surface), dialog_(dialog), id_(id)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (const auto& [arrow, steps] : {std::pair{Qt::UpArrow, 1}, std::pair{Qt::DownArrow, -1}}) {
            auto* button = new QToolButton(this);
            button->setArrowType(arrow);
            button->setAutoRepeat(true);
            button->setFocusPolicy(Qt::NoFocus);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            button->setObjectName(QString::number(id) + (steps > 0 ? QStringLiteral(" up") : QStringLiteral(" down")));
            QObject::connect(button, &QToolButton::clicked, this, [this, steps] { dialog_.UserSpins(id_, steps); });
            layout->addWidget(button);
        }
    }
    /// The arrow keys in the buddy step it too.
    void WatchBuddy(QWidget& buddy) { buddy.installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key != Qt::Key_Up && key != Qt::Key_Down)
            return false;
        dialog_.UserSpins(id_, key == Qt::Key_Up ? 1 : -1);
        return true;
    }

private:
    Dialog& dialog_;
    int id_;
};

/// @brief A dialog's list, which knows when it is taking the keyboard's focus (and so making
/// its first row current without the user's choosing it).
class DialogList : public QListWidget {
public:
    using QListWidget::QListWidget;
    bool TakingFocus() const { return takingFocus_; }

protected:
    void focusInEvent(QFocusEvent* e) override
    {
        takingFocus_ = true;
        QListWidget::focusInEvent(e);
        takingFocus_ = false;
    }

private:
    bool takingFocus_ = false;
};

/// @brief Tells the logic that the user worked in a custom control (a check list clicked, a
/// key pressed in it), which changes what the dialog holds without a control state of its own.
class InputWatch : public QObject {
public:
    InputWatch(QWidget& control, Dialog& dialog) : QObject(&control), dialog_(dialog) { control.installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick ||
            e->type() == QEvent::KeyPress)
            dialog_.NoteUserInput();
        return false;
    }

private:
    Dialog& dialog_;
};

/// @brief The widgets of one dialog (or property page) bound to its window-free logic.
NumberBoxes& InstalledNumberBoxes()
{
    static NumberBoxes boxes;
    return boxes;
}

/// The property that marks a number box made by the installed maker.
constexpr const char* kNumberBox = "numberBox";

class DialogBinding : public DialogObserver {
public:
    DialogBinding(Dialog& dialog, QWidget& surface) : dialog_(dialog), surface_(surface)
    {
        const DialogTemplate& t = dialog.Template();
        // Dialog units by the dialog font's own metrics: across, a quarter of the average
        // width of the alphabet; down, an eighth of the line height.
        QFontMetricsF metrics(surface.font());
        static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        baseX_ = std::max(1.0, metrics.horizontalAdvance(alphabet) / alphabet.size());
        baseY_ = std::max(1.0, metrics.height());
        std::map<int, int> uses;
        for (const ControlTemplate& c : t.controls)
            ++uses[c.id];
        for (const ControlTemplate& c : t.controls)
            Build(c, uses[c.id] > 1);
        FitTexts();
        surface.setMinimumSize(Px(t.width, true), Px(t.height, false));
        FitCaption();
        dialog_.SetObserver(this);
        for (const auto& [id, widget] : widgets_)
            ControlChanged(id);
    }
    ~DialogBinding() override { dialog_.SetObserver(nullptr); }

    void ControlChanged(int id) override
    {
        auto it = widgets_.find(id);
        if (it == widgets_.end())
            return;
        QWidget* w = it->second;
        const ControlState& s = dialog_.State(id);
        updating_ = true;
        w->setEnabled(s.enabled);
        w->setVisible(s.visible);
        // Checks of the drawn window tell a control the logic hides from one gone missing.
        w->setProperty(kHiddenByLogic, !s.visible);
        QString text = QString::fromStdString(s.text);
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            if (edit->text() != text) {
                if (edit->property(kNumberBox).toBool())
                    InstalledNumberBoxes().write(*edit, text);
                else
                    edit->setText(text);
            }
            // Setting it writes the text again, caret at the end: only when it changes.
            if (const int limit = s.limit > 0 ? s.limit : 32767; edit->maxLength() != limit)
                edit->setMaxLength(limit);
        } else if (auto* multi = qobject_cast<QPlainTextEdit*>(w)) {
            if (multi->toPlainText() != text)
                multi->setPlainText(text);
        } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
            check->setText(text);
            check->setCheckState(s.check == 1 ? Qt::Checked : s.check == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
        } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
            radio->setText(text);
            radio->setChecked(s.check == 1);
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            button->setText(text);
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            label->setText(text);
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            group->setTitle(text);
        } else if (auto* list = qobject_cast<QListWidget*>(w)) {
            list->clear();
            for (const std::string& item : s.items)
                list->addItem(QString::fromStdString(item));
            ApplyItemLooks(*list, s.looks);
            if (list->selectionMode() == QAbstractItemView::ExtendedSelection) {
                for (int row : s.selected)
                    if (QListWidgetItem* item = list->item(row))
                        item->setSelected(true);
            } else {
                list->setCurrentRow(s.selection);
            }
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            combo->clear();
            for (const std::string& item : s.items)
                combo->addItem(QString::fromStdString(item));
            combo->setCurrentIndex(s.selection);
            if (combo->isEditable())
                combo->setEditText(text);
        }
        updating_ = false;
    }
    void CaptionChanged() override
    {
        surface_.setWindowTitle(QString::fromStdString(dialog_.Caption()));
        FitCaption();
    }
    void FocusControl(int id) override
    {
        auto it = widgets_.find(id);
        if (it == widgets_.end())
            return;
        it->second->setFocus(Qt::OtherFocusReason);
        // A field the user is sent back to has its whole text selected, to type over.
        if (auto* edit = qobject_cast<QLineEdit*>(it->second))
            edit->selectAll();
    }
    void Ended(int result) override
    {
        if (auto* d = qobject_cast<QDialog*>(&surface_))
            d->done(result);
    }

private:
    int Px(int units, bool across) const
    {
        return static_cast<int>(std::lround(across ? units * baseX_ / 4 : units * baseY_ / 8));
    }

    void Place(QWidget& w, const ControlTemplate& c) const
    {
        int height = Px(c.height, false);
        // A drop-down's template height is that of its open list; closed, it is one line.
        if (c.kind == ControlKind::ComboDropList || c.kind == ControlKind::ComboEdit)
            height = std::min(height, w.sizeHint().height());
        w.setGeometry(Px(c.x, true), Px(c.y, false), Px(c.width, true), height);
    }

    /// The templates were drawn for a narrower font than most on this system: where a
    /// template's text would not fit its control, the whole dialog widens (every control in
    /// step, so the layout keeps its rows and columns) until each text fits.
    void FitTexts()
    {
        double widen = 1.0;
        for (const auto& [c, w] : placed_) {
            int needed = TextWidthNeeded(*w);
            if (needed > 0 && w->width() > 0)
                widen = std::max(widen, static_cast<double>(needed) / w->width());
        }
        if (widen > 1.0) {
            baseX_ *= std::min(widen, kMostWiden);
            for (const auto& [c, w] : placed_)
                Place(*w, *c);
        }
    }

    /// A dialog's title is its own words, often a question or an instruction, and is shown
    /// whole: a title wider than the template's dialog widens the dialog, every control in step
    /// as for a text.
    void FitCaption()
    {
        const int needed = CaptionWidthNeeded(surface_);
        const int width = surface_.minimumWidth();
        if (needed <= width || width <= 0)
            return;
        baseX_ *= static_cast<double>(needed) / width;
        for (const auto& [c, w] : placed_)
            Place(*w, *c);
        surface_.setMinimumWidth(std::max(needed, Px(dialog_.Template().width, true)));
    }

    void Build(const ControlTemplate& c, bool shared)
    {
        QWidget* w = nullptr;
        QString text = QString::fromStdString(c.text);
        int id = c.id;
        switch (c.kind) {
        case ControlKind::Static: {
            auto* label = new QLabel(text, &surface_);
            // A static taller than one line wraps its text as the template lays it out.
            label->setWordWrap(c.height > 12);
            w = label;
            break;
        }
        case ControlKind::Edit:
            if (c.style & kStyleMultiline) {
                auto* multi = new QPlainTextEdit(&surface_);
                multi->setReadOnly(c.style & kStyleReadOnly);
                QObject::connect(multi, &QPlainTextEdit::textChanged, multi, [this, id, multi] {
                    if (!updating_)
                        dialog_.UserTypes(id, multi->toPlainText().toStdString());
                });
                new LeaveWatch(*multi, dialog_, id);
                w = multi;
            } else {
                const NumberBoxes& numbers = InstalledNumberBoxes();
                QLineEdit* edit = nullptr;
                if ((c.style & kStyleNumber) && numbers.make && numbers.write) {
                    edit = numbers.make(surface_);
                    edit->setProperty(kNumberBox, true);
                } else {
                    edit = new QLineEdit(&surface_);
                }
                edit->setReadOnly(c.style & kStyleReadOnly);
                if (c.style & kStylePassword)
                    edit->setEchoMode(QLineEdit::Password);
                QObject::connect(edit, &QLineEdit::textEdited, edit,
                                 [this, id](const QString& t) { dialog_.UserTypes(id, t.toStdString()); });
                new LeaveWatch(*edit, dialog_, id);
                w = edit;
            }
            break;
        case ControlKind::PushButton:
        case ControlKind::DefPushButton: {
            auto* button = new QPushButton(text, &surface_);
            button->setDefault(c.kind == ControlKind::DefPushButton);
            button->setAutoDefault(c.kind == ControlKind::DefPushButton);
            QObject::connect(button, &QPushButton::clicked, button, [this, id] { dialog_.UserClicks(id); });
            w = button;
            break;
        }
        case ControlKind::CheckBox:
        case ControlKind::ThreeStateBox: {
            auto* check = new QCheckBox(text, &surface_);
            check->setTristate(c.kind == ControlKind::ThreeStateBox);
            // The logic decides the new state; the box only reports the click.
            QObject::connect(check, &QCheckBox::clicked, check, [this, id] {
                dialog_.UserClicks(id);
                ControlChanged(id);
            });
            w = check;
            break;
        }
        case ControlKind::RadioButton: {
            auto* radio = new QRadioButton(text, &surface_);
            radio->setAutoExclusive(false);
            QObject::connect(radio, &QRadioButton::clicked, radio, [this, id] {
                dialog_.UserClicks(id);
                ControlChanged(id);
            });
            w = radio;
            break;
        }
        case ControlKind::GroupBox: w = new QGroupBox(text, &surface_); break;
        case ControlKind::ListBox: {
            auto* list = new DialogList(&surface_);
            list->setSortingEnabled(false);
            if (c.style & kStyleMultiSelect) {
                list->setSelectionMode(QAbstractItemView::ExtendedSelection);
                QObject::connect(list, &QListWidget::itemSelectionChanged, list, [this, id, list] {
                    if (updating_)
                        return;
                    std::vector<int> rows;
                    for (QListWidgetItem* item : list->selectedItems())
                        rows.push_back(list->row(item));
                    dialog_.UserSelectsItems(id, rows);
                });
            } else {
                // What the user picks is the selected row.
                QObject::connect(list, &QListWidget::itemSelectionChanged, list, [this, id, list] {
                    if (updating_)
                        return;
                    const QList<QListWidgetItem*> picked = list->selectedItems();
                    const int row = picked.isEmpty() ? -1 : list->row(picked.front());
                    if (pickedForTheUser_)
                        dialog_.SelectsForTheUser(id, row);
                    else
                        dialog_.UserSelects(id, row);
                });
                // A dialog's list taking the keyboard's focus with nothing selected makes its
                // first row current, which the style draws as picked: that row is the answer the
                // user sees, so it is selected (and the dialog's OK enabled), though the user
                // has chosen nothing yet. A row made current by a click is the user's choice. A
                // form's list (a window's pane) chooses nothing by taking the focus.
                if (qobject_cast<QDialog*>(&surface_))
                    QObject::connect(list, &QListWidget::currentRowChanged, list, [this, list](int row) {
                        if (updating_ || row < 0 || !list->selectedItems().isEmpty())
                            return;
                        pickedForTheUser_ = list->TakingFocus();
                        list->setCurrentRow(row, QItemSelectionModel::Select);
                        pickedForTheUser_ = false;
                    });
            }
            QObject::connect(list, &QListWidget::itemDoubleClicked, list, [this, id] { dialog_.UserDoubleClicks(id); });
            w = list;
            break;
        }
        case ControlKind::ComboDropList:
        case ControlKind::ComboEdit: {
            auto* combo = new QComboBox(&surface_);
            combo->setEditable(c.kind == ControlKind::ComboEdit);
            QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [this, id](int index) {
                if (!updating_)
                    dialog_.UserSelects(id, index);
            });
            if (combo->isEditable())
                QObject::connect(combo, &QComboBox::editTextChanged, combo, [this, id](const QString& t) {
                    if (!updating_)
                        dialog_.UserTypes(id, t.toStdString());
                });
            w = combo;
            break;
        }
        case ControlKind::Spin: {
            auto* spin = new SpinArrows(surface_, dialog_, id);
            if (auto buddy = widgets_.find(dialog_.Buddy(id)); buddy != widgets_.end())
                spin->WatchBuddy(*buddy->second);
            w = spin;
            break;
        }
        case ControlKind::Custom:
            if (Window* window = dialog_.CustomControl(id)) {
                w = new QtWindowHost(*window, &surface_);
                new InputWatch(*w, dialog_);
            } else {
                w = new QWidget(&surface_);
            }
            break;
        }
        w->setObjectName(QString::number(id));
        Place(*w, c);
        placed_.emplace_back(&c, w);
        // A page built after its sheet is shown holds children that stay hidden until shown.
        w->show();
        // Labels and frames that share an id are never addressed by the logic: they keep
        // their template text, each one.
        if (!shared)
            widgets_[id] = w;
    }

    Dialog& dialog_;
    QWidget& surface_;
    static constexpr double kMostWiden = 1.6;

    std::map<int, QWidget*> widgets_;
    std::vector<std::pair<const ControlTemplate*, QWidget*>> placed_;
    double baseX_ = 6;
    double baseY_ = 13;
    bool updating_ = false;
    /// A list's row is being selected because the list took the focus, not by the user.
    bool pickedForTheUser_ = false;
};

/// A template's size in pixels by the same dialog units as DialogBinding places it.
QSize TemplateSize(const DialogTemplate& t, const QFont& font)
{
    QFontMetricsF metrics(font);
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const double x = std::max(1.0, metrics.horizontalAdvance(alphabet) / alphabet.size());
    const double y = std::max(1.0, metrics.height());
    return {static_cast<int>(std::lround(t.width * x / 4)), static_cast<int>(std::lround(t.height * y / 8))};
}

/// @brief A QDialog that gives Esc and the close box to the logic, which decides whether the
/// dialog ends.
class LogicDialog : public QDialog {
public:
  explicit LogicDialog(Dialog& dialog, QWidget* parent = nullptr) : QDialog(parent), dialog_(dialog) {}
  void reject() override
  {
      if (!dialog_.IsEnded())
          dialog_.UserCancels();
      if (dialog_.IsEnded())
          QDialog::done(dialog_.Result());
    }

protected:
    /// Once shown, the logic may move the window (off a spot the question is about).
    void showEvent(QShowEvent* event) override
    {
        QDialog::showEvent(event);
        const QRect frame = frameGeometry();
        const QScreen* shown = screen();
        const QSize screenSize = shown ? shown->geometry().size() : QSize(0, 0);
        const gfx::Rect at{frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1};
        if (const std::optional<gfx::Rect> to = dialog_.PlaceWhenShown(at, {screenSize.width(), screenSize.height()}))
            if (*to != at)
                move(to->left, to->top);
    }

private:
    Dialog& dialog_;
};

}  // namespace

void SetNumberBoxes(NumberBoxes boxes) { InstalledNumberBoxes() = std::move(boxes); }

std::unique_ptr<DialogObserver> BindForm(Dialog& form, QWidget& surface)
{
    auto binding = std::make_unique<DialogBinding>(form, surface);
    form.Initialise();
    return binding;
}

struct QtDialogHost::Modeless {
    Dialog* dialog;
    std::unique_ptr<LogicDialog> window;
    std::unique_ptr<DialogBinding> binding;
};

QtDialogHost::QtDialogHost(QObject* parent) : QObject(parent) {}

QtDialogHost::~QtDialogHost() = default;

namespace {

/// The window a modal dialog belongs to: the one it was opened from, so that the window manager
/// keeps it above that window (a program's main window otherwise comes up over its own dialog)
/// and it opens centred over it.
QWidget* ModalOwner()
{
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    // Never the splash: it closes itself (and goes) while the Welcome dialog may still be up,
    // and would take the dialog, which lives on the stack, with it.
    if (owner && owner->windowType() == Qt::SplashScreen)
        owner = nullptr;
    return owner;
}

}  // namespace

int QtDialogHost::RunModal(Dialog& dialog)
{
    LogicDialog window(dialog, ModalOwner());
    window.setWindowTitle(QString::fromStdString(dialog.Caption()));
    DialogBinding binding(dialog, window);
    Decorate(dialog, window);
    dialog.Initialise();
    if (!dialog.IsEnded())
        window.exec();
    if (!dialog.IsEnded())
        dialog.EndDialog(kIdCancel);
    return dialog.Result();
}

void QtDialogHost::ShowModeless(Dialog& dialog)
{
    auto entry = std::make_unique<Modeless>();
    entry->dialog = &dialog;
    // Opened from a modal dialog (a progress window over the dialog that started the work), it
    // belongs to that dialog, whose modality would otherwise block its buttons. It is given
    // back before its owner goes, so that only this host ever deletes it.
    QWidget* owner = QApplication::activeModalWidget();
    entry->window = std::make_unique<LogicDialog>(dialog, owner);
    if (owner) {
        QPointer<LogicDialog> window = entry->window.get();
        QObject::connect(owner, &QObject::destroyed, [window] {
            if (window)
                window->setParent(nullptr);
        });
    }
    entry->window->setWindowTitle(QString::fromStdString(dialog.Caption()));
    entry->binding = std::make_unique<DialogBinding>(dialog, *entry->window);
    Decorate(dialog, *entry->window);
    dialog.Initialise();
    entry->window->show();
    modeless_.push_back(std::move(entry));
}

void QtDialogHost::CloseModeless(Dialog& dialog)
{
    std::erase_if(modeless_, [&](const std::unique_ptr<Modeless>& m) { return m->dialog == &dialog; });
}

int QtDialogHost::RunSheet(PropertySheet& sheet)
{
    QDialog window(ModalOwner());
    window.setWindowTitle(QString::fromStdString(sheet.Title()));
    auto* layout = new QVBoxLayout(&window);
    auto* tabs = new QTabWidget(&window);
    layout->addWidget(tabs);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &window);
    layout->addWidget(buttons);

    // Each page's widgets are built when the page is first shown, as its window would be; the
    // sheet takes the size of its largest page from the start, so no later page is cut off.
    std::vector<std::unique_ptr<DialogBinding>> bindings(sheet.PageCount());
    std::vector<QWidget*> surfaces;
    QSize largest;
    for (std::size_t i = 0; i < sheet.PageCount(); ++i) {
        auto* surface = new QWidget(tabs);
        surfaces.push_back(surface);
        tabs->addTab(surface, QString::fromStdString(sheet.Page(i).Caption()));
        largest = largest.expandedTo(TemplateSize(sheet.Page(i).Template(), surface->font()));
    }
    for (QWidget* surface : surfaces)
        surface->setMinimumSize(largest);
    auto bind = [&](int index) {
        if (index >= 0 && !bindings[static_cast<std::size_t>(index)]) {
            bindings[static_cast<std::size_t>(index)] =
                std::make_unique<DialogBinding>(sheet.Page(static_cast<std::size_t>(index)), *surfaces[static_cast<std::size_t>(index)]);
            Decorate(sheet.Page(static_cast<std::size_t>(index)), *surfaces[static_cast<std::size_t>(index)]);
        }
    };
    bind(0);
    sheet.Open();
    bool reverting = false;
    QObject::connect(tabs, &QTabWidget::currentChanged, &window, [&](int index) {
        if (reverting)
            return;
        bind(index);
        if (!sheet.SetActivePage(index)) {
            // The page refused to be left: back to it.
            reverting = true;
            tabs->setCurrentIndex(sheet.ActiveIndex());
            reverting = false;
        }
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, [&] {
        if (sheet.PressOk())
            window.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, [&] {
        sheet.PressCancel();
        window.reject();
    });
    // Closed from outside when what it shows goes while it runs (a timer of the program's).
    sheet.SetCloser([&window] { window.reject(); });
    window.exec();
    sheet.SetCloser({});
    if (!sheet.IsEnded())
        sheet.PressCancel();
    return sheet.Result();
}

void TileFormBackground(QWidget& form, std::uint32_t bitmapId)
{
    std::shared_ptr<const gfx::Bitmap> tile = ProgramBitmaps().Get(bitmapId);
    if (!tile) {
        std::optional<gfx::Bitmap> loaded = LoadResourceBitmap(bitmapId);
        if (!loaded)
            return;
        tile = std::make_shared<const gfx::Bitmap>(std::move(*loaded));
    }
    QPalette palette = form.palette();
    palette.setBrush(QPalette::Window, QBrush(QPixmap::fromImage(gfx::WrapBitmap(*tile).copy())));
    form.setPalette(palette);
    form.setAutoFillBackground(true);
}

}  // namespace korvalin::uikit::ui
