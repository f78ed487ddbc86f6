#include "ui/MainFrameBars.h"

#include "app/DesignerApp.h"
#include "uikit/ResourceBitmaps.h"
#include "uikit/Resources.h"
#include "uikit/ui/QtScrollViewHost.h"
#include "uikit/ui/QtWindowHost.h"

#include <QMainWindow>
#include <QTimer>
#include <QToolBar>

namespace korvalin::ui {

namespace {
constexpr gfx::Colour kTransparent = gfx::Rgb(0, 0, 255);
constexpr std::uint32_t kBarBackground = 262;
constexpr uikit::CommandId kNetworkStatus = 111;

// A button of a bar: prompt and tip from the string table ("prompt\ntip"), else the texts given.
uikit::ToolBarItem Button(uikit::CommandId id, const char* prompt, const char* tip)
{
    std::string text = uikit::ProgramResources().StringOr(id, std::string(prompt) + "\n" + tip);
    std::size_t nl = text.find('\n');
    return uikit::ToolBarItem::Button(id, text.substr(0, nl), nl == std::string::npos ? text : text.substr(nl + 1));
}
}  // namespace

MainFrameBars::MainFrameBars(QMainWindow& window, DesignerApp& app)
    : window_(window), app_(app), classTree_(&app.Library(), nullptr)
{
    // The network-status button does nothing: it shows pressed, and enabled while the link runs.
    frame_.OnCommand(kNetworkStatus, [] {});
    frame_.OnCommandUpdate(kNetworkStatus, [this](uikit::CommandUi& ui) {
        ui.Enable(app_.IsOnline());
        ui.SetCheck(1);
    });

    using uikit::ToolBarItem;
    AddBar("ToolBar", 260, 24,
           {Button(57600, "Create a new document", "New"), Button(57601, "Open an existing document", "Open"),
            Button(57603, "Save the active document", "Save"), ToolBarItem::Gap(10),
            Button(57635, "Cut the selection and put it on the Clipboard", "Cut"),
            Button(57634, "Copy the selection and put it on the Clipboard", "Copy"),
            Button(57637, "Insert Clipboard contents", "Paste"), Button(57643, "Undo the last action", "Undo"),
            ToolBarItem::Gap(10), Button(57607, "Print the active document", "Print"), ToolBarItem::Gap(10),
            Button(57664, "Display program information, version number and copyright", "About")},
           true);
    AddBar("ObjectBar", 261, 24,
           {Button(32814, "Add Wires", "Add Wires"), Button(32815, "Edit Wires", "Edit Wires"), ToolBarItem::Gap(10),
            Button(32777, "Add a new text object to the map window", "New Text"),
            Button(32773, "Add a new image to the map window", "New Image"),
            Button(32855, "Add a new scale to the map window", "New Scale"), ToolBarItem::Gap(10),
            Button(32774, "Add a new device to the map window", "New Device"),
            Button(32823, "Add a new link button to the map window", "New Link Button"),
            Button(32844, "Adds a new preset button", "New Preset Button"),
            Button(32883, "Adds a new parameter-preset bar", "New Parameter-Preset")},
           true);
    // The gap leaves room for the map combo box.
    AddBar("MapBar", 263, 24,
           {ToolBarItem::Gap(135), Button(32778, "Open a new map window", "New Map"),
            Button(32790, "Delete current map window and associated data", "Delete Map")},
           false);
    AddBar("NetStatusBar", 8142, 48, {Button(kNetworkStatus, "Network Status", "Network Status")}, false);

    auto* treeHost = new uikit::ui::QtScrollViewHost(classTree_, &window);
    treeHost->setObjectName(QStringLiteral("classTree"));
    treeHost->setMinimumSize(160, 120);
    classTreeWidget_ = treeHost;

    // Bars follow their handlers as the framework's idle update does.
    auto* tick = new QTimer(this);
    connect(tick, &QTimer::timeout, this, [this] { UpdateBars(); });
    tick->start(250);
    UpdateBars();
}

MainFrameBars::~MainFrameBars()
{
    // The windows go first, while the logic they host still exists.
    for (Bar& b : bars_)
        delete b.dock;
    delete classTreeWidget_;
}

void MainFrameBars::AddBar(const char* name, std::uint32_t image, int buttonWidth,
                           const std::vector<uikit::ToolBarItem>& items, bool shown)
{
    Bar b;
    b.bar = std::make_unique<CAPPToolBar>(&frame_);
    std::shared_ptr<const gfx::Bitmap> strip;
    if (auto bitmap = uikit::LoadResourceBitmap(image))
        strip = std::make_shared<const gfx::Bitmap>(std::move(*bitmap));
    b.bar->SetBitmap(strip, uikit::ProgramBitmaps().Get(kBarBackground), kTransparent);
    b.bar->SetButtonSize(buttonWidth, 22);
    b.bar->AddItems(items);

    b.dock = new QToolBar(QString::fromLatin1(name), &window_);
    b.dock->setObjectName(QString::fromLatin1(name));
    b.dock->setAllowedAreas(Qt::TopToolBarArea);
    b.dock->setContentsMargins(0, 0, 0, 0);
    auto* host = new uikit::ui::QtWindowHost(*b.bar, b.dock);
    host->setFixedSize(host->sizeHint());
    b.dock->addWidget(host);
    window_.addToolBar(Qt::TopToolBarArea, b.dock);
    b.dock->setVisible(shown);
    bars_.push_back(std::move(b));
}

void MainFrameBars::UpdateBars()
{
    for (Bar& b : bars_)
        b.bar->UpdateCommandStates();
}

void MainFrameBars::RefreshClassTree()
{
    classTree_.SetLibrary(&app_.Library());
    classTree_.Fill(CCFGClassTreeCtrl::AllClassIds(app_.Library()));
}

}  // namespace korvalin::ui
