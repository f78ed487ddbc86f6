#include "cfgedit/ui/ConfigWindow.h"

#include "cfgedit/ui/ObjectsPane.h"

#include "cfgedit/window/CCFGFrame.h"
#include "cfgedit/window/ConfigWindowRules.h"
#include "cfgedit/window/ConfigWindowServices.h"
#include "cfgedit/window/ControlPanelOpener.h"
#include "document/KorvalinDoc.h"
#include "gfx/ui/QtDeviceContext.h"
#include "mapwin/ui/MapPrinting.h"
#include "mapwin/view/CCVSView.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "uikit/ui/QtMdiArea.h"
#include "uikit/ui/QtScrollViewHost.h"
#include "uikit/ui/QtWindowHost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>

#include <algorithm>
#include <vector>

namespace korvalin::cfgwin::ui {

namespace {

struct OpenWindow {
    QPointer<ConfigWindow> window;
    ObjectRegistry* registry;
};

std::vector<OpenWindow>& Windows()
{
    static std::vector<OpenWindow> windows;
    std::erase_if(windows, [](const OpenWindow& w) { return w.window.isNull(); });
    return windows;
}

QWidget* OuterFrame(QWidget* window) { return uikit::ui::OuterFrameOf(window); }

/// The user's "Open configuration windows at full size." preference.
bool& OpenFullSize()
{
    static bool full = false;
    return full;
}

/// The window activated last.
QPointer<ConfigWindow>& LastActive()
{
    static QPointer<ConfigWindow> window;
    return window;
}

/// The design document opens the panels.
class DocumentPanels : public ControlPanelOpener {
public:
    explicit DocumentPanels(CAPPKorvalinDoc& document) : document_(document) {}
    void OpenControlPanel(CDEVInstanceBase& owner, std::size_t panelIndex) override
    {
        document_.OpenControlPanel(owner, panelIndex);
    }

private:
    CAPPKorvalinDoc& document_;
};

/// The least width of a layout beside the side panes: a box with its pins and the start of
/// its wires.
constexpr int kLeastLayoutWidth = 160;

/// A window without a place of its own opens big enough to lay out a configuration.
constexpr int kDefaultWidth = 760;
constexpr int kDefaultHeight = 520;

}  // namespace

ConfigWindow::ConfigWindow(ObjectRegistry& registry, QWidget* parent)
    : QWidget(parent),
      measuringImage_(std::make_unique<QImage>(8, 8, QImage::Format_RGB32)),
      measuring_(std::make_unique<gfx::QtDeviceContext>(*measuringImage_)),
      frame_(std::make_unique<CCFGFrame>(registry))
{
    frame_->LayoutView().SetMeasuringContext(measuring_.get());
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    outer_ = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(outer_);
    inner_ = new QSplitter(Qt::Vertical, outer_);
    inner_->addWidget(MakeControlPane());
    inner_->addWidget(MakeObjectsPane());
    layoutHost_ = new uikit::ui::QtScrollViewHost(frame_->LayoutView(), outer_);
    outer_->addWidget(inner_);
    outer_->addWidget(layoutHost_);
    outer_->setChildrenCollapsible(false);
    inner_->setChildrenCollapsible(false);
    // Height the column gains goes to the class tree, never under the control row's form: the
    // window is sized after the panes are made, and its first layout would otherwise share the
    // height out between both.
    inner_->setStretchFactor(0, 0);
    inner_->setStretchFactor(1, 1);
    // The bar between the two side panes stays where the frame puts it.
    inner_->setHandleWidth(kRowBar);
    inner_->handle(1)->setEnabled(false);
    inner_->handle(1)->setCursor(Qt::ArrowCursor);
    if (frame_->ShowsSidePanes()) {
        outer_->setHandleWidth(kColumnBar);
        outer_->setStretchFactor(0, 0);
        outer_->setStretchFactor(1, 1);
    } else {
        // Without a program there is nothing to choose or drop: the layout alone.
        outer_->setHandleWidth(kCompactBar);
        inner_->setHandleWidth(kCompactBar);
        outer_->handle(1)->setEnabled(false);
        inner_->hide();
    }

    CCFGDeviceControlView& control = frame_->ControlPane();
    control.changed = [this] { ShowControlPane(); };
    // The device's notice is still being delivered: the window closes once it is.
    control.deviceGone = [this] { QMetaObject::invokeMethod(this, [this] { OuterFrame(this)->close(); }, Qt::QueuedConnection); };

    const int formHeight = inner_->widget(0)->sizeHint().height();
    frame_->InitialUpdate(formHeight);
    ShowControlPane();
    const int third = kDefaultWidth / 3;
    outer_->setSizes({frame_->ShowsSidePanes() ? std::max(third, inner_->sizeHint().width()) : 0, 2 * third});
    inner_->setSizes({formHeight, kSidePaneHeight});
}

ConfigWindow::~ConfigWindow()
{
    // The hosts go while the views they show still exist.
    delete outer_;
    frame_.reset();
}

QWidget* ConfigWindow::MakeControlPane()
{
    auto* pane = new QWidget;
    auto* grid = new QGridLayout(pane);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->addWidget(new QLabel(QStringLiteral("Configuration :"), pane), 0, 0);
    configurations_ = new QComboBox(pane);
    configurations_->setObjectName(QStringLiteral("configurations"));
    grid->addWidget(configurations_, 0, 1);
    auto* dialog = new QPushButton(QStringLiteral("..."), pane);
    dialog->setFixedWidth(28);
    grid->addWidget(dialog, 0, 2);
    path_ = new QLabel(QStringLiteral("None"), pane);
    grid->addWidget(path_, 1, 0, 1, 3);
    metering_ = new QCheckBox(QStringLiteral("Dynamic Metering"), pane);
    grid->addWidget(metering_, 2, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    // The row may shrink below its form's height, down to the frame's least.
    pane->setMinimumHeight(kMinControlRow);

    CCFGDeviceControlView& control = frame_->ControlPane();
    QObject::connect(configurations_, &QComboBox::activated, this, [&control](int index) { control.SelectConfiguration(index); });
    QObject::connect(dialog, &QPushButton::clicked, this, [&control] { control.OnConfigurations(); });
    QObject::connect(metering_, &QCheckBox::clicked, this, [&control](bool on) { control.SetMetering(on); });
    return pane;
}

QWidget* ConfigWindow::MakeObjectsPane()
{
    objectsPane_ = new ObjectsPane(frame_->ObjectsPane(), frame_->ControlPane().IsDeviceForm());
    return objectsPane_;
}

void ConfigWindow::OpenPanelsOf(CAPPKorvalinDoc& document)
{
    panels_ = std::make_unique<DocumentPanels>(document);
    frame_->LayoutView().SetControlPanelOpener(panels_.get());
}

void ConfigWindow::ShowControlPane()
{
    const CCFGDeviceControlView& control = frame_->ControlPane();
    filling_ = true;
    configurations_->clear();
    for (const std::string& name : control.ConfigurationNames())
        configurations_->addItem(QString::fromStdString(name));
    configurations_->setCurrentIndex(control.SelectedConfiguration());
    filling_ = false;
    path_->setText(QString::fromStdString(control.PathText()));
    metering_->setChecked(control.Metering());
    setWindowTitle(QString::fromStdString(control.Title()));
    frame_->SetTitle(control.Title());
}

QSize ConfigWindow::minimumSizeHint() const
{
    QSize least = QWidget::minimumSizeHint();
    if (!frame_->ShowsSidePanes())
        return least;
    // The control row keeps its form's height while the objects pane has its reserve below it.
    const QSize form = inner_->widget(0)->sizeHint();
    return least.expandedTo(QSize(form.width() + kColumnBar + kLeastLayoutWidth,
                                  form.height() + kRowBar + kObjectsPaneReserve));
}

void ConfigWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!frame_->ShowsSidePanes())
        return;
    const int before = frame_->ControlRowHeight();
    const int row = frame_->OnSize(height());
    if (row != before || inner_->sizes().value(0) != row) {
        const int total = std::max(inner_->height(), row + 60);
        inner_->setSizes({row, std::max(1, total - row - inner_->handleWidth())});
    }
}

void ConfigWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange) {
        const bool active = uikit::ui::IsActiveChild(this);
        frame_->LayoutView().OnActivateView(active);
        if (active)
            LastActive() = this;
    }
    QWidget::changeEvent(event);
}

void SetConfigurationWindowsOpenFullSize(bool full) { OpenFullSize() = full; }

ConfigWindow* OpenConfigurationWindow(QWidget* parent, ObjectRegistry& registry, CAPPKorvalinDoc* document)
{
    // The window of the selected device comes to the front rather than a second one opening.
    const CDEVInfo* network = CDEVInfo::Find(&registry);
    const CDEVDeviceInstance* device = network ? network->GetSelectedDevice() : nullptr;
    for (const OpenWindow& open : Windows())
        if (open.registry == &registry && device && open.window->Frame().Device() == device) {
            uikit::ui::BringToFront(open.window);
            return open.window;
        }
    InstallConfigWindowPrinting(parent);
    auto* window = new ConfigWindow(registry);
    if (document != nullptr)
        window->OpenPanelsOf(*document);
    window->setAttribute(Qt::WA_DeleteOnClose);
    uikit::ui::ShowChildWindow(uikit::ui::AddChildWindow(parent, window), QSize(kDefaultWidth, kDefaultHeight),
                               OpenFullSize());
    Windows().push_back({window, &registry});
    return window;
}

CCFGFrame* ActiveConfigFrame()
{
    ConfigWindow* window = LastActive().data();
    return window && uikit::ui::IsActiveChild(window) ? &window->Frame() : nullptr;
}

void CloseConfigurationWindows(ObjectRegistry& registry)
{
    std::vector<OpenWindow> windows = Windows();
    for (const OpenWindow& open : windows)
        if (open.window && open.registry == &registry)
            delete OuterFrame(open.window);
}

namespace {
mapwin::ui::TiledDocument DocumentOf(CCFGDeviceLayoutView& view)
{
    return {[&view](gfx::Size printable, gfx::Size dpi) { return view.PreparePrinting(printable, dpi); },
            [&view](gfx::DeviceContext& dc, const mapwin::PrintTiling& tiling, int page, gfx::Size printable) {
                view.PrintPage(dc, tiling, page, printable);
            }};
}
}  // namespace

int PrintLayout(CCFGDeviceLayoutView& view, QPrinter& printer) { return mapwin::ui::PrintTiled(DocumentOf(view), printer); }

void InstallConfigWindowPrinting(QWidget* parent)
{
    Services().print = [window = QPointer<QWidget>(parent)](CCFGDeviceLayoutView& view, bool preview) {
        mapwin::ui::PrintOrPreview(window.data(), DocumentOf(view), preview);
    };
}

}  // namespace korvalin::cfgwin::ui
