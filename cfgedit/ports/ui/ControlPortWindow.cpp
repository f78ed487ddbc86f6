/*
 * Puts a device's port frame on screen as a widget with two tabs and keeps a list of the open
 * windows, so that a device of a document is shown in one window at a time. User actions go from
 * the widgets to the frame and its views; changes come back through the frame's `refreshed`,
 * `titleChanged` and `deviceGone` callbacks, which refill the list, retitle or close the window.
 * The scroll hosts show views that the frame owns, so the widgets must be destroyed before the
 * frame.
 */
#include "cfgedit/ports/ui/ControlPortWindow.h"

#include "cfgedit/ports/ControlPortFrame.h"
#include "document/KorvalinDoc.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "uikit/ui/QtMdiArea.h"
#include "uikit/ui/QtScrollViewHost.h"

#include <QComboBox>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace korvalin::ports::ui {

namespace {

// The QPointer turns null when its window is destroyed, so an entry can go stale but does not
// dangle.
struct OpenWindow {
    QPointer<ControlPortWindow> window;
    CAPPKorvalinDoc* document;
};

// Each call first drops the entries of destroyed windows. That can move or erase elements, so a
// loop over the list must not cause another call while it runs.
std::vector<OpenWindow>& Windows()
{
    static std::vector<OpenWindow> windows;
    std::erase_if(windows, [](const OpenWindow& open) { return open.window.isNull(); });
    return windows;
}

/// The light grey of the window's tabs.
const QColor kTabColour(192, 192, 192);

}  // namespace

ControlPortWindow::ControlPortWindow(CAPPKorvalinDoc& document, CDEVDeviceInstance& device, QWidget* parent)
    : QWidget(parent), frame_(std::make_unique<cCCPFrame>(document, device)), tabs_(new QTabWidget(this))
{
    setObjectName("Contact Closure Ports");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_);
    // The window's own commands: the two control-system exports. Its menus' keys are not the
    // main window's (Alt+E is its Edit menu): inside it, a key claimed twice would reach neither.
    auto* menus = new QMenuBar;
    QMenu* exports = menus->addMenu("E&xport");
    exports->addAction("&AMX Export", this, [this] { frame_->RunCommand(kCmdAmxExport); });
    exports->addAction("&Serial Export", this, [this] { frame_->RunCommand(kCmdSerialExport); });
    QMenu* edit = menus->addMenu("Ed&it");
    QAction* paste = edit->addAction("&Paste", this, [this] { frame_->RunCommand(uikit::cmd::kEditPaste); });
    paste->setShortcut(QKeySequence::Paste);
    paste->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The shortcut works only while the focus is inside this window, which needs the action on the
    // window itself; OpenControlPortWindow also finds it there through actions().
    addAction(paste);
    layout->setMenuBar(menus);

    portsHost_ = new uikit::ui::QtScrollViewHost(frame_->Ports());
    // The configuration list and the wiring choice stand on the view itself, beside its
    // "Configuration: " text, white on black.
    QWidget* viewport = &portsHost_->Viewport();
    viewport->installEventFilter(this);
    configurations_ = new QComboBox(viewport);
    configurations_->setStyleSheet("QComboBox { background: black; color: white; }");
    if (frame_->Ports().HasWireChoice()) {
        twoWire_ = new QRadioButton("2-wire", viewport);
        threeWire_ = new QRadioButton("3-wire", viewport);
        for (QRadioButton* radio : {twoWire_, threeWire_})
            radio->setStyleSheet("QRadioButton { color: white; }");
        twoWire_->setGeometry(5, 160, 60, 20);
        threeWire_->setGeometry(65, 160, 60, 20);
        // `clicked` comes only from the user, not from setChecked(), so FillConfigurationList can
        // set the buttons without writing the choice back.
        QObject::connect(twoWire_, &QRadioButton::clicked, this, [this] { frame_->Ports().SetTwoWire(true); });
        QObject::connect(threeWire_, &QRadioButton::clicked, this, [this] { frame_->Ports().SetTwoWire(false); });
    }
    PlaceConfigurationList();

    splitter_ = new QSplitter(Qt::Vertical);
    splitter_->addWidget(portsHost_);
    // Must follow the ports host: the order of adding puts the map page below it and matches the
    // two heights given to setSizes().
    ShowLowerView();
    const gfx::Size content = frame_->Ports().Content();
    splitter_->setSizes({content.cy + 25, 200});
    tabs_->addTab(splitter_, "Control Ports");
    tabs_->addTab(new uikit::ui::QtScrollViewHost(frame_->SerialView()), "Serial Input/Output");
    for (int i = 0; i < tabs_->count(); ++i)
        tabs_->tabBar()->setTabTextColor(i, Qt::black);
    tabs_->setStyleSheet(QString("QTabBar::tab { background: %1; }").arg(kTabColour.name()));
    // The width has a floor: content 280 wide gives 309, raised to 320, while 400 gives 429. The
    // height is the two splitter parts plus 60, so content 300 high gives 585.
    resize(std::max(content.cx + 29, 320), content.cy + 25 + 200 + 60);
    setWindowTitle(QString::fromStdString(frame_->Title()));

    FillConfigurationList();
    QObject::connect(configurations_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Skips the changes FillConfigurationList causes itself, and the -1 of a list with no
        // current entry.
        if (filling_ || index < 0)
            return;
        frame_->Ports().SelectConfiguration(index);
        frame_->Refresh();
    });
    frame_->refreshed = [this] { FillConfigurationList(); };
    frame_->titleChanged = [this] { setWindowTitle(QString::fromStdString(frame_->Title())); };
    // The window closes once the notice of the device's deletion has been delivered.
    frame_->deviceGone = [this] {
        // Queued with the window as context, so the call is dropped if the window is destroyed
        // before it runs.
        QMetaObject::invokeMethod(this, [this] { uikit::ui::OuterFrameOf(this)->close(); }, Qt::QueuedConnection);
    };
}

ControlPortWindow::~ControlPortWindow()
{
    // The hosts go while the views they show still exist.
    portsHost_->Viewport().removeEventFilter(this);
    // Cleared before the widgets go, so eventFilter no longer compares against a host that is
    // being destroyed.
    portsHost_ = nullptr;
    lowerHost_->Viewport().removeEventFilter(this);
    lowerHost_ = nullptr;
    // Deletes both tabs with their hosts, and the list and radio buttons standing on the viewport.
    // Left to the QWidget destructor, they would go only after the `frame_` member, and so outlive
    // their views.
    delete tabs_;
    frame_.reset();
}

void ControlPortWindow::PlaceConfigurationList()
{
    const int width = portsHost_->Viewport().width();
    // Starts at 85, clear of the text, and leaves 5 free on the right: a viewport 400 wide gives a
    // list of 310. Below 150 the list stays 60 wide.
    configurations_->setGeometry(85, 5, std::max(width - 90, 60), 20);
}

bool ControlPortWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (portsHost_ && watched == &portsHost_->Viewport() && event->type() == QEvent::Resize)
        PlaceConfigurationList();
    // After the page has taken a click, the assignments of its selected control light up.
    if (lowerHost_ && watched == &lowerHost_->Viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        // The filter sees the click before the viewport does; queueing the call lets the page
        // handle the click first.
        QMetaObject::invokeMethod(this, [this] { frame_->LowerPageClicked(); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void ControlPortWindow::FillConfigurationList()
{
    // Clearing and refilling the combo box changes its current index; without this flag the
    // handler would select configurations in the frame during the fill.
    filling_ = true;
    configurations_->clear();
    for (const std::string& name : frame_->Ports().ConfigurationNames())
        configurations_->addItem(QString::fromStdString(name));
    configurations_->setCurrentIndex(frame_->Ports().CurrentConfigurationIndex());
    // Both buttons exist or neither does, so testing one is enough.
    if (twoWire_) {
        twoWire_->setChecked(frame_->Ports().IsTwoWire());
        threeWire_->setChecked(!frame_->Ports().IsTwoWire());
    }
    filling_ = false;
}

// Needs `splitter_` to exist. The filter on the viewport is what reports clicks on the page to the
// frame.
void ControlPortWindow::ShowLowerView()
{
    lowerHost_ = new uikit::ui::QtScrollViewHost(frame_->LowerView());
    lowerHost_->Viewport().installEventFilter(this);
    splitter_->addWidget(lowerHost_);
}

bool CanOpenControlPortWindow(CAPPKorvalinDoc& document)
{
    // A document without a network counts as having no selected device.
    const CDEVDeviceInstance* device = document.Network() ? document.Network()->GetSelectedDevice() : nullptr;
    return device && cCCPFrame::CanOpenFor(*device);
}

ControlPortWindow* OpenControlPortWindow(QWidget* parent, CAPPKorvalinDoc& document, int tab)
{
    // This check also guarantees that the network and the selected device used below are not null.
    if (!CanOpenControlPortWindow(document))
        return nullptr;
    CDEVDeviceInstance* device = document.Network()->GetSelectedDevice();
    for (const OpenWindow& open : Windows())
        if (open.document == &document && &open.window->Frame().Device() == device) {
            open.window->Tabs().setCurrentIndex(tab);
            uikit::ui::BringToFront(open.window);
            return open.window;
        }
    auto* window = new ControlPortWindow(document, *device);
    // Closing destroys the window, which empties its QPointer and lets Windows() drop the entry.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->Tabs().setCurrentIndex(tab);
    QWidget* outer = uikit::ui::AddChildWindow(parent, window);
    // Inside a main window, Ctrl+V is the main window's key, which reaches this window's Paste
    // while it is the active one; a second key of the same keys would leave both unanswered.
    if (outer != window)
        for (QAction* action : window->actions())
            if (action->shortcut() == QKeySequence(QKeySequence::Paste))
                action->setShortcut({});
    uikit::ui::ShowChildWindow(outer, window->size());
    Windows().push_back({window, &document});
    return window;
}

void CloseControlPortWindows(CAPPKorvalinDoc& document)
{
    // Works on a copy, since deleting a window may change the list. The pointer is tested again
    // for each entry because an earlier deletion may have emptied it.
    std::vector<OpenWindow> windows = Windows();
    for (const OpenWindow& open : windows)
        if (open.window && open.document == &document)
            delete uikit::ui::OuterFrameOf(open.window);
}

}  // namespace korvalin::ports::ui
