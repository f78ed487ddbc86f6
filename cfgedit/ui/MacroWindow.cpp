#include "cfgedit/ui/MacroWindow.h"

#include "cfgedit/macrowin/cMCRMacroFrame.h"
#include "cfgedit/ui/ConfigWindow.h"
#include "cfgedit/ui/ObjectsPane.h"
#include "cfgedit/window/CCFGDeviceLayoutView.h"
#include "cfgedit/window/ConfigWindowRules.h"
#include "document/KorvalinDoc.h"
#include "gfx/ui/QtDeviceContext.h"
#include "mapwin/view/cCVSDevicelessView.h"
#include "platform/ModalWatch.h"
#include "uikit/ui/QtMdiArea.h"
#include "uikit/ui/QtScrollViewHost.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>

#include <algorithm>

namespace korvalin::cfgwin::ui {

namespace {

/// The least width of the layout and of the panel page beside the form: a box, or a control,
/// with room round it.
constexpr int kLeastPaneWidth = 160;

/// A window without a place of its own opens wide enough for the layout and the panel.
constexpr int kDefaultWidth = 1000;
constexpr int kDefaultHeight = 560;

/// The splitter's border around a pane: without it the layout's tiled ground and the panel's
/// white page meet edge to edge and read as one layout drawn in two tones.
constexpr int kPaneBorder = 2;

QFrame* Bordered(QWidget* pane, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame->setLineWidth(kPaneBorder);
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(kPaneBorder, kPaneBorder, kPaneBorder, kPaneBorder);
    layout->addWidget(pane);
    return frame;
}

QPointer<MacroWindow>& OpenWindow()
{
    static QPointer<MacroWindow> window;
    return window;
}

}  // namespace

MacroWindow::MacroWindow(CAPPKorvalinDoc& document, QWidget* parent)
    : QWidget(parent),
      measuringImage_(std::make_unique<QImage>(8, 8, QImage::Format_RGB32)),
      measuring_(std::make_unique<gfx::QtDeviceContext>(*measuringImage_)),
      frame_(std::make_unique<macrowin::cMCRMacroFrame>(document))
{
    frame_->LayoutView().SetMeasuringContext(measuring_.get());
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    outer_ = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(outer_);
    inner_ = new QSplitter(Qt::Vertical, outer_);
    inner_->addWidget(MakeForm());
    objects_ = new ObjectsPane(frame_->ObjectsPane(), false);
    inner_->addWidget(objects_);
    layoutHost_ = new uikit::ui::QtScrollViewHost(frame_->LayoutView());
    outer_->addWidget(inner_);
    outer_->addWidget(Bordered(layoutHost_, outer_));
    if (frame_->PanelView()) {
        panelHost_ = new uikit::ui::QtScrollViewHost(*frame_->PanelView());
        outer_->addWidget(Bordered(panelHost_, outer_));
    }
    outer_->setChildrenCollapsible(false);
    inner_->setChildrenCollapsible(false);
    outer_->setHandleWidth(kColumnBar);
    inner_->setHandleWidth(kRowBar);

    CCFGDeviceControlView& control = frame_->ControlPane();
    control.changed = [this] { ShowForm(); };
    frame_->Form().changed = [this] { ShowGroups(); };
    control.deviceGone = [this] { QMetaObject::invokeMethod(this, [this] { uikit::ui::OuterFrameOf(this)->close(); }, Qt::QueuedConnection); };

    const int formHeight = inner_->widget(0)->sizeHint().height();
    frame_->InitialUpdate(formHeight);
    ShowForm();
    // The layout takes the larger share of what the form leaves; both grow with the window.
    const int side = std::max(kDefaultWidth / 4, inner_->sizeHint().width());
    const int rest = std::max(2 * macrowin::kPaneWidth, kDefaultWidth - side);
    outer_->setSizes({side, rest * 3 / 5, rest * 2 / 5});
    outer_->setStretchFactor(0, 0);
    outer_->setStretchFactor(1, 3);
    outer_->setStretchFactor(2, 2);
    // The form keeps its height; the class tree takes what the window gains.
    inner_->setStretchFactor(0, 0);
    inner_->setStretchFactor(1, 1);
    inner_->setSizes({formHeight, kSidePaneHeight});
}

MacroWindow::~MacroWindow()
{
    // The hosts go while the views they show still exist.
    delete outer_;
    frame_.reset();
}

QPushButton& MacroWindow::Button(int id)
{
    auto* button = findChild<QPushButton*>(QString::number(id));
    Q_ASSERT(button);
    return *button;
}

QWidget* MacroWindow::MakeForm()
{
    using namespace macrowin::macro_id;
    auto* pane = new QWidget;
    auto* grid = new QGridLayout(pane);
    grid->setContentsMargins(6, 6, 6, 6);
    macros_ = new QComboBox(pane);
    macros_->setObjectName(QStringLiteral("macros"));
    grid->addWidget(macros_, 0, 0, 1, 3);
    macrowin::MacroForm& form = frame_->Form();
    CCFGDeviceLayoutView& layoutView = frame_->LayoutView();
    auto button = [&](int id, const char* text, int row, int column, std::function<void()> action) {
        auto* b = new QPushButton(QString::fromUtf8(text), pane);
        b->setObjectName(QString::number(id));
        grid->addWidget(b, row, column);
        // The form's questions and dialogs are about the design and its macro device, either of
        // which may go while they wait: they then close as by Cancel (see platform::ModalWatch).
        QObject::connect(b, &QPushButton::clicked, this, [this, action = std::move(action)] {
            platform::ModalWatch watch(
                {uikit::WatchKey(*frame_), uikit::WatchKey(frame_->Document()), frame_->ControlPane().Device()});
            action();
        });
    };
    button(kNew, "New", 1, 0, [&form] { form.OnNew(); });
    button(kDelete, "Delete", 1, 1, [&form] { form.OnDelete(); });
    button(kRename, "Rename", 1, 2, [&form] { form.OnRename(); });
    button(kCompile, "Compile", 2, 0, [&form] { form.OnCompile(); });
    button(kProperties, "Properties", 2, 1, [&form] { form.OnProperties(); });
    button(kInput, "INPUT", 3, 0, [&layoutView] { layoutView.RouteCommand(layout_cmd::kNewInput); });
    button(kOutput, "OUTPUT", 3, 1, [&layoutView] { layoutView.RouteCommand(layout_cmd::kNewOutput); });
    grid->addWidget(new QLabel(QStringLiteral("Insert into group :"), pane), 4, 0, 1, 3);
    groups_ = new QComboBox(pane);
    groups_->setObjectName(QStringLiteral("groups"));
    groups_->setEditable(true);
    groups_->setInsertPolicy(QComboBox::NoInsert);
    // The form completes what is typed; Qt's own completion would fight it.
    groups_->setCompleter(nullptr);
    grid->addWidget(groups_, 5, 0, 1, 3);
    // The form stays at the top of its row however high the row is.
    grid->setRowStretch(6, 1);
    pane->setMinimumHeight(kMinControlRow);

    CCFGDeviceControlView& control = frame_->ControlPane();
    QObject::connect(macros_, &QComboBox::activated, this, [&control](int index) { control.SelectConfiguration(index); });
    QObject::connect(groups_, &QComboBox::activated, this, [&form](int index) { form.OnGroupSelected(index); });
    QLineEdit* edit = groups_->lineEdit();
    QObject::connect(edit, &QLineEdit::textEdited, this, [&form, edit](const QString& typed) {
        if (const auto completion = form.OnGroupEditChanged(typed.toStdString())) {
            const QString text = QString::fromStdString(completion->text);
            edit->setText(text);
            edit->setSelection(completion->selectionStart, static_cast<int>(text.size()) - completion->selectionStart);
        }
    });
    QObject::connect(edit, &QLineEdit::editingFinished, this, [&form, edit] {
        if (edit->text().toStdString() != form.Group())
            form.OnGroupEditDone(edit->text().toStdString());
    });
    return pane;
}

void MacroWindow::ShowForm()
{
    const CCFGDeviceControlView& control = frame_->ControlPane();
    {
        const QSignalBlocker blocker(macros_);
        macros_->clear();
        for (const std::string& name : control.ConfigurationNames())
            macros_->addItem(QString::fromStdString(name));
        macros_->setCurrentIndex(control.SelectedConfiguration());
    }
    setWindowTitle(QString::fromStdString(control.Title()));
    frame_->SetTitle(control.Title());
    ShowGroups();
}

void MacroWindow::ShowGroups()
{
    const macrowin::MacroForm& form = frame_->Form();
    const QSignalBlocker blocker(groups_);
    groups_->clear();
    for (const std::string& name : form.Groups())
        groups_->addItem(QString::fromStdString(name));
    groups_->setCurrentIndex(form.GroupSelection());
    groups_->setEditText(QString::fromStdString(form.Group()));
}

QSize MacroWindow::minimumSizeHint() const
{
    // The form keeps its height (its row does not shrink) with the objects pane's share below.
    const QSize form = inner_->widget(0)->sizeHint();
    const int panes = panelHost_ ? 2 : 1;
    return QWidget::minimumSizeHint().expandedTo(QSize(form.width() + panes * (kColumnBar + kLeastPaneWidth),
                                                       form.height() + kRowBar + kObjectsPaneReserve));
}

void MacroWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange)
        frame_->LayoutView().OnActivateView(uikit::ui::IsActiveChild(this));
    QWidget::changeEvent(event);
}

MacroWindow* OpenMacroWindow(QWidget* parent, CAPPKorvalinDoc& document)
{
    if (ActivateMacroWindow(document))
        return OpenWindow();
    // Its layout prints as a configuration's does, though no configuration window opened first.
    InstallConfigWindowPrinting(parent);
    auto* window = new MacroWindow(document);
    window->setAttribute(Qt::WA_DeleteOnClose);
    uikit::ui::ShowChildWindow(uikit::ui::AddChildWindow(parent, window), QSize(kDefaultWidth, kDefaultHeight));
    OpenWindow() = window;
    return window;
}

bool ActivateMacroWindow(CAPPKorvalinDoc& document)
{
    MacroWindow* window = OpenWindow();
    if (!window || &window->Frame().Document() != &document)
        return false;
    uikit::ui::BringToFront(window);
    return true;
}

void CloseMacroWindow(CAPPKorvalinDoc& document)
{
    MacroWindow* window = OpenWindow();
    if (window && &window->Frame().Document() == &document)
        delete uikit::ui::OuterFrameOf(window);
}

}  // namespace korvalin::cfgwin::ui
