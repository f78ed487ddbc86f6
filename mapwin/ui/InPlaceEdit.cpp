#include "mapwin/ui/InPlaceEdit.h"

#include "controls/cCVSInPlaceEdit.h"
#include "gfx/ui/QtDeviceContext.h"
#include "platform/ModalWatch.h"
#include "uikit/ScrollView.h"
#include "uikit/ui/QtCommandBinding.h"
#include "uikit/ui/QtWindowHost.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>

#include <map>

namespace korvalin::mapwin::ui {

namespace {

QColor ToQColor(gfx::Colour c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

/// @brief The edit box as a frameless line edit, or a plain text edit for several lines. It
/// reports the focus leaving and Enter to the edit's rules; the widget goes with the box, later
/// than the event that ended the edit, which may still be running in it.
class QtInPlaceEditBox : public controls::cCVSInPlaceEdit, public QObject {
public:
    QtInPlaceEditBox(QWidget& parent, const gfx::Rect& r, unsigned style) : cCVSInPlaceEdit(style)
    {
        if ((style & controls::kEditStyleMultiline) != 0) {
            auto* lines = new QPlainTextEdit(&parent);
            lines->setFrameShape(QFrame::NoFrame);
            lines->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            editor_ = lines;
        } else {
            auto* line = new QLineEdit(&parent);
            line->setFrame(false);
            editor_ = line;
        }
        editor_->setGeometry(r.left, r.top, r.Width(), r.Height());
        editor_->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(editor_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
            // A multi-line box reports the point in its viewport.
            auto* area = qobject_cast<QAbstractScrollArea*>(editor_);
            ShowContextMenu(area ? area->viewport()->mapToGlobal(at) : editor_->mapToGlobal(at));
        });
        editor_->installEventFilter(this);
        // A press anywhere else ends the edit even where the press takes no focus away.
        qApp->installEventFilter(this);
        editor_->show();
    }
    ~QtInPlaceEditBox() override
    {
        platform::ModalWatch::Gone(this);  // its menu, open now, closes choosing nothing
        qApp->removeEventFilter(this);
        if (editor_) {
            editor_->removeEventFilter(this);
            editor_->hide();
            editor_->deleteLater();
        }
    }

    void SetFormatRect(const gfx::Rect& r) override { editor_->setGeometry(r.left, r.top, r.Width(), r.Height()); }
    void SetFont(const gfx::LogFont& font) override { editor_->setFont(gfx::QtDeviceContext::ToQFont(font)); }
    void SetText(const std::string& text) override
    {
        if (auto* line = qobject_cast<QLineEdit*>(editor_))
            line->setText(QString::fromStdString(text));
        else if (auto* lines = qobject_cast<QPlainTextEdit*>(editor_))
            lines->setPlainText(QString::fromStdString(text));
    }
    void SelectAllAndFocus() override
    {
        if (auto* line = qobject_cast<QLineEdit*>(editor_))
            line->selectAll();
        else if (auto* lines = qobject_cast<QPlainTextEdit*>(editor_))
            lines->selectAll();
        editor_->setFocus(Qt::OtherFocusReason);
    }
    std::string Text() const override
    {
        if (auto* line = qobject_cast<QLineEdit*>(editor_))
            return line->text().toStdString();
        if (auto* lines = qobject_cast<QPlainTextEdit*>(editor_))
            return lines->toPlainText().toStdString();
        return {};
    }

protected:
    void CutSelection() override
    {
        WithEditor([](auto& editor) { editor.cut(); });
    }
    void CopySelection() override
    {
        WithEditor([](auto& editor) { editor.copy(); });
    }
    void PasteClipboard() override
    {
        WithEditor([](auto& editor) { editor.paste(); });
    }
    void TextColourChanged() override
    {
        QPalette palette = editor_->palette();
        palette.setColor(QPalette::Text, ToQColor(TextColour()));
        if (const std::optional<gfx::Colour> background = TextBackground(TextColour()))
            palette.setColor(QPalette::Base, ToQColor(*background));
        editor_->setPalette(palette);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress && IsOutside(watched)) {
            // The press goes on to whatever it landed on.
            OnPressOutside();
            return false;
        }
        if (watched != editor_)
            return false;
        // Each report may end the edit and delete this box: nothing of it is touched after.
        if (event->type() == QEvent::FocusOut) {
            // The box's own context menu takes the focus only while it is open.
            if (!menuOpen_ && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
                OnFocusLost();
            return false;
        }

        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                return OnEnter();
        }
        return false;
    }

private:
    /// A widget that is neither the editor nor inside it, while the box's own menu is closed.
    bool IsOutside(QObject* watched) const
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !editor_ || menuOpen_)
            return false;
        for (QWidget* w = widget; w; w = w->parentWidget())
            if (w == editor_)
                return false;
        return true;
    }
    /// Runs `act` on the one-line or the multi-line editor, whichever the box has.
    template <class Act>
    void WithEditor(Act act)
    {
        if (auto* line = qobject_cast<QLineEdit*>(editor_))
            act(*line);
        else if (auto* lines = qobject_cast<QPlainTextEdit*>(editor_))
            act(*lines);
    }
    /// The box's own menu instead of the editor's: the command chosen acts on the box.
    /// The box, or the window under it, may go while the menu is open (the design closed by a
    /// timer inside the menu's loop): the menu then closes choosing nothing and nothing of the
    /// box is touched after. The menu is nobody's child: the editor's going must not delete it
    /// under its own loop.
    void ShowContextMenu(QPoint at)
    {
        platform::ModalWatch watch({this});
        QMenu menu;
        std::map<QAction*, uikit::CommandId> ids;
        uikit::ui::FillMenu(menu, ContextMenu().items, nullptr, ids);
        QObject::connect(editor_, &QObject::destroyed, &menu, &QMenu::close);
        platform::RunningModal running([&menu] { menu.close(); });
        if (running.Refused())
            return;
        menuOpen_ = true;
        QAction* chosen = menu.exec(at);
        if (watch.Lost())
            return;
        menuOpen_ = false;
        if (!editor_)
            return;
        editor_->setFocus(Qt::PopupFocusReason);
        if (chosen != nullptr && ids.count(chosen) != 0)
            OnContextCommand(static_cast<int>(ids[chosen]));
    }

    QPointer<QWidget> editor_;
    bool menuOpen_ = false;
};

/// @brief Makes the boxes in the window of the view being asked about.
class QtInPlaceEditParent : public InPlaceEditParent {
public:
    QWidget* window = nullptr;
    std::unique_ptr<InPlaceEditBox> CreateEditBox(const gfx::Rect& r, unsigned style) override
    {
        if (window == nullptr)
            return nullptr;
        return std::make_unique<QtInPlaceEditBox>(*window, r, style);
    }
};

QtInPlaceEditParent& Parent()
{
    static QtInPlaceEditParent parent;
    return parent;
}

}  // namespace

void InstallInPlaceEdits()
{
    controls::SetInPlaceEditParentFinder([](uikit::ScrollView& view) -> InPlaceEditParent* {
        auto* host = dynamic_cast<uikit::ui::QtWindowHost*>(view.Host());
        if (host == nullptr)
            return nullptr;
        Parent().window = host;
        return &Parent();
    });
}

void RemoveInPlaceEdits()
{
    controls::SetInPlaceEditParentFinder({});
    Parent().window = nullptr;
}

}  // namespace korvalin::mapwin::ui
