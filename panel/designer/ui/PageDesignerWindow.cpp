/*
 * Hosts the page designer's view in a tabbed window and connects it to an open design. Buttons and
 * combo box send commands to the view, and the view answers through one callback that refills the
 * selector and switches between designer and simulator. The service functions reach the design's
 * registry, presets and images through a captured reference, so the document must outlive the
 * windows. A list of open windows keeps one window for each pair of design and device and lets a
 * design close all of its own.
 */
#include "panel/designer/ui/PageDesignerWindow.h"

#include "cfgedit/ports/ControlPortFrame.h"
#include "document/DocumentWindows.h"
#include "document/KorvalinDoc.h"
#include "gfx/DibImage.h"
#include "images/GalleryDialog.h"
#include "images/ManagedImages.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "panel/designer/PageItemEditing.h"
#include "panel/designer/SimulationData.h"
#include "panel/pages/PanelDeviceData.h"
#include "platform/UiServices.h"
#include "panel/ui/PanelSimulatorWindow.h"
#include "uikit/ui/QtMdiArea.h"
#include "uikit/ui/QtScrollViewHost.h"
#include "values/PresetStores.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace korvalin::paneldesigner::ui {

namespace {

// The window opens with room for the designer's face below its tab: 504 wide less 4, and
// 350 high under the tab bar.
constexpr int kDefaultWidth = 504 - 4;
constexpr int kDefaultHeight = 350;
// Used for the combo box only: its rectangle runs from 15 to 115, and those 100 pixels would make
// the closed box far too tall.
constexpr int kControlHeight = 22;

// The guarded pointer turns null by itself when the window is destroyed; the document pointer is
// there to be compared.
struct OpenWindow {
    QPointer<PageDesignerWindow> window;
    CAPPKorvalinDoc* document;
};

// Drops the entries of destroyed windows on each call, so callers get live ones. A later call can
// erase elements, which matters to code that destroys windows while it walks the list.
std::vector<OpenWindow>& Windows()
{
    static std::vector<OpenWindow> windows;
    std::erase_if(windows, [](const OpenWindow& open) { return open.window.isNull(); });
    return windows;
}

// Null when the design has no network object or nothing is selected in it.
CDEVDeviceInstance* SelectedDevice(CAPPKorvalinDoc& document)
{
    CDEVInfo* network = CDEVInfo::Find(&document.Registry());
    return network ? network->GetSelectedDevice() : nullptr;
}

QRect Place(const gfx::Rect& r, int height) { return {r.left, r.top, r.Width(), height}; }

}  // namespace

// The view is built first, from the device, and is destroyed after the watch, whose handlers use
// it.
PageDesignerWindow::PageDesignerWindow(CDEVDeviceInstance& device, PageDesignerServices services, QWidget* parent)
    : QWidget(parent), view_(std::make_unique<cSorbetView>(device, std::move(services))), watch_(device)
{
    setWindowTitle(QString::fromStdString(ports::cCCPFrame::TitleFor(device, true)));
    watch_.renamed = [this] { setWindowTitle(QString::fromStdString(ports::cCCPFrame::TitleFor(Device(), true))); };
    // The view lets go of the device's pages at once; the window closes once the notice of
    // the deletion has been delivered.
    watch_.gone = [this] {
        view_->ForgetDevice();
        // Queued with this window as context, so the call is dropped if the window is destroyed
        // before it runs.
        QMetaObject::invokeMethod(this, [this] { uikit::ui::OuterFrameOf(this)->close(); }, Qt::QueuedConnection);
    };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* tabs = new QTabWidget(this);
    layout->addWidget(tabs);
    stack_ = new QStackedWidget(tabs);
    tabs->addTab(stack_, cSorbetView::kTabTitle);

    viewHost_ = new uikit::ui::QtScrollViewHost(*view_, stack_);
    stack_->addWidget(viewHost_);
    // The selector's controls are children of the viewport, so they lie on top of the drawn face
    // at the places the view sets aside for them.
    QWidget* viewport = &viewHost_->Viewport();
    combo_ = new QComboBox(viewport);
    combo_->setGeometry(Place(cSorbetView::kPageCombo, kControlHeight));
    new_ = new QPushButton("New", viewport);
    new_->setGeometry(Place(cSorbetView::kNewButton, cSorbetView::kNewButton.Height()));
    delete_ = new QPushButton("Delete", viewport);
    delete_->setGeometry(Place(cSorbetView::kDeleteButton, cSorbetView::kDeleteButton.Height()));
    rename_ = new QPushButton("Rename", viewport);
    rename_->setGeometry(Place(cSorbetView::kRenameButton, cSorbetView::kRenameButton.Height()));
    // None of the controls takes the focus, so a click on one leaves the keyboard with the view.
    for (QWidget* control : std::initializer_list<QWidget*>{combo_, new_, delete_, rename_})
        control->setFocusPolicy(Qt::NoFocus);

    simulatorWindow_ = new panel::ui::PanelSimulatorWindow(view_->Simulator(), stack_);
    stack_->addWidget(simulatorWindow_);

    // Refilling the list also changes the current text. The flag keeps those changes from being
    // taken for a user's choice and switching the page.
    connect(combo_, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        if (!filling_)
            view_->ShowPage(name.toStdString());
    });
    connect(new_, &QPushButton::clicked, this, [this] { view_->HandleOwnCommand(cSorbetView::kCmdNewPage); });
    connect(delete_, &QPushButton::clicked, this, [this] { view_->HandleOwnCommand(cSorbetView::kCmdDeletePage); });
    connect(rename_, &QPushButton::clicked, this, [this] { view_->HandleOwnCommand(cSorbetView::kCmdRenamePage); });
    connect(simulatorWindow_, &panel::ui::PanelSimulatorWindow::endRequested, this,
            [this] { view_->HandleOwnCommand(cSorbetView::kCmdEndSimulation); });
    // Connected before the initial update so that a change reported during it is followed; the
    // direct call afterwards brings the controls in step even when nothing was reported.
    view_->pageControlsChanged = [this] { FollowView(); };
    view_->OnInitialUpdate();
    FollowView();
}

PageDesignerWindow::~PageDesignerWindow()
{
    // Cleared first, because a notice during the teardown would reach widgets that are already
    // deleted.
    view_->pageControlsChanged = nullptr;
    // The simulator window stops the simulation before the view that owns the simulator goes.
    delete simulatorWindow_;
    simulatorWindow_ = nullptr;
    // The host refers to the view, which is a member and would be gone by the time the base class
    // deletes the remaining children. The selector's controls go with its viewport.
    delete viewHost_;
}

QWidget& PageDesignerWindow::ViewWidget()
{
    return viewHost_->Viewport();
}

// Rebuilds the selector from the view's state rather than patching it, so it can be called after
// any change. An index of -1 leaves the combo box without a selection.
void PageDesignerWindow::FollowView()
{
    filling_ = true;
    combo_->clear();
    for (const std::string& name : view_->PageNames())
        combo_->addItem(QString::fromStdString(name));
    combo_->setCurrentIndex(view_->PageSelection());
    filling_ = false;
    delete_->setEnabled(view_->CanDeletePage());
    for (QWidget* control : std::initializer_list<QWidget*>{combo_, new_, delete_, rename_})
        control->setVisible(!view_->Simulating());
    if (view_->Simulating()) {
        stack_->setCurrentWidget(simulatorWindow_);
        // The simulator gets the focus so that key presses go to it at once.
        simulatorWindow_->setFocus();
    } else {
        stack_->setCurrentWidget(viewHost_);
    }
}

// The functions hold the document by reference and look objects up when called, so they see
// presets and images added after the window was opened.
PageDesignerServices DesignServices(CAPPKorvalinDoc& document)
{
    PageDesignerServices services;
    services.designChanged = [&document] { document.SetModifiedFlag(true); };
    services.globalPresetNames = [&document] {
        std::vector<std::string> names;
        for (const auto& preset : document.presets)
            names.push_back(preset->name);
        return names;
    };
    services.storeStateNames = [&document](const Identity& target) -> std::optional<std::vector<std::string>> {
        // An identity with neither name nor number refers to nothing. No value means there is no
        // such store, while an empty list means a store without states.
        if (target.GetName().empty() && target.GetNumber() == 0)
            return std::nullopt;
        auto* store = dynamic_cast<cLocalPresetStore*>(document.Registry().Find(target));
        if (!store)
            return std::nullopt;
        std::vector<std::string> names;
        for (const cLocalPreset* state : store->GetStates())
            names.push_back(state->name);
        return names;
    };
    // The simulator runs the pages as a load would compile them; pages too big for the panel
    // are said so and not run.
    services.prepareSimulation = [&document](CDEVDeviceInstance& device, panel::PanelSimulator& simulator) {
        CDEVInfo* network = CDEVInfo::Find(&document.Registry());
        // Without a network object the pages cannot be compiled through it, so just their links
        // are prepared and that result decides whether the simulation runs.
        if (!network)
            return PreparePageLinksForSimulation(device, simulator);
        PanelSimulation simulation;
        std::string error;
        if (!CompilePagesForSimulation(*network, device, simulation, error)) {
            platform::Ui().MessageBox(error, platform::kMbOk);
            return false;
        }
        LoadSimulation(simulator, simulation);
        return true;
    };
    // A page's background from a file becomes an image of the design (one already there under
    // the file's name is taken), or is one of the design's gallery.
    services.registerBitmapFile = [&document](const std::string& path) -> std::optional<Identity> {
        CCOMManagedResource* image = RegisterDocumentImage(document.Registry(), document, MakeImageForFile(path));
        if (!image)
            return std::nullopt;
        return image->GetIdentity();
    };
    services.askBitmap = [&document](const std::string& folder, const std::string& filter) -> std::optional<BitmapChoice> {
        uikit::FileDialogRequest request;
        request.open = true;
        request.filter = filter;
        request.initialPath = folder;
        CBitmapOpenDialog open(document, nullptr, request);
        if (open.DoModal() != uikit::kIdOk)
            return std::nullopt;
        // An image picked from the gallery is returned by identity with an empty path; otherwise
        // the identity is left out and the path is filled.
        if (CCOMManagedResource* image = open.GalleryImage())
            return BitmapChoice{image->GetIdentity(), {}};
        return BitmapChoice{std::nullopt, open.FileName()};
    };
    services.isPanelImage = [&document](const Identity& image) {
        const auto* bitmap = dynamic_cast<CCOMManagedBitmap*>(document.Registry().Find(image));
        return bitmap && IsPanelDib(bitmap->Dib());
    };
    services.pictureOf = [&document](const Identity& image) -> std::optional<gfx::Bitmap> {
        // A registered image with a picture comes first. Failing that, the identity's name is
        // tried as the path of a bitmap file.
        if (const auto* bitmap = dynamic_cast<CCOMManagedBitmap*>(document.Registry().Find(image)); bitmap && bitmap->HasPicture())
            return bitmap->Image();
        std::ifstream in(image.GetName(), std::ios::binary);
        if (!in)
            return std::nullopt;
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        // A file that cannot be decoded counts as having no picture, just like one that cannot be
        // opened.
        try {
            return gfx::DibImage::FromBmpBytes(bytes).ToBitmap();
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    // One string shared by both functions, which keep it alive together. Each call of this
    // function makes a new one, so a folder chosen in one window does not carry over to another.
    auto folder = std::make_shared<std::string>();
    services.graphicsDirectory = [folder] { return *folder; };
    services.setGraphicsDirectory = [folder](const std::string& chosen) { *folder = chosen; };
    return services;
}

// Makes the same test as opening the window, so a true answer means there is a device with pages
// to open it on.
bool CanSetUpButtons(CAPPKorvalinDoc& document)
{
    const CDEVDeviceInstance* device = SelectedDevice(document);
    return device && !device->Pages.empty();
}

PageDesignerWindow* OpenButtonSetupWindow(QWidget* parent, CAPPKorvalinDoc& document)
{
    CDEVDeviceInstance* device = SelectedDevice(document);
    if (!device || device->Pages.empty())
        return nullptr;
    // A second window on the same device would edit the same pages, so an open one is brought
    // forward instead.
    for (const OpenWindow& open : Windows())
        if (open.document == &document && &open.window->Device() == device) {
            uikit::ui::BringToFront(open.window);
            return open.window;
        }
    auto* window = new PageDesignerWindow(*device, DesignServices(document));
    // Closing destroys the window, which is what empties its entry in the list.
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The size hint is used because the tab bar has not been laid out yet. With a bar 24 high, the
    // window would become 374 high.
    const int tabBar = window->findChild<QTabWidget*>()->tabBar()->sizeHint().height();
    window->resize(kDefaultWidth, kDefaultHeight + tabBar);
    QWidget* outer = uikit::ui::AddChildWindow(parent, window);
    // The user works in it beside the map page, dragging the page's controls onto its keys: on a
    // small screen the control panels it would hide wait minimised rather than lose their title bars.
    uikit::ui::MakeRoomWhenOpened(outer);
    uikit::ui::ShowChildWindow(outer, window->size());
    Windows().push_back({window, &document});
    return window;
}

void CloseButtonSetupWindows(CAPPKorvalinDoc& document)
{
    // Works on a copy, since each deletion empties an entry that the next call of the list
    // function would erase.
    const std::vector<OpenWindow> windows = Windows();
    for (const OpenWindow& open : windows)
        if (open.window && open.document == &document)
            delete uikit::ui::OuterFrameOf(open.window);
}

}  // namespace korvalin::paneldesigner::ui
