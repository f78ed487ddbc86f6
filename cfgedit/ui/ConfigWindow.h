#pragma once

#include <QWidget>

#include <memory>

class QCheckBox;
class QImage;
class QComboBox;
class QLabel;
class QPrinter;
class QPushButton;
class QSplitter;

namespace korvalin {
class CAPPKorvalinDoc;
class ObjectRegistry;
namespace gfx {
class DeviceContext;
}
namespace uikit::ui {
class QtScrollViewHost;
class QtWindowHost;
}  // namespace uikit::ui
namespace cfgwin {
class CCFGFrame;
class CCFGDeviceLayoutView;
class ControlPanelOpener;
}  // namespace cfgwin
}  // namespace korvalin

namespace korvalin::cfgwin::ui {

class ObjectsPane;

/// @brief A configuration window on screen: the control pane and the processing-objects pane
/// (class tree, Compile button, gauge) on the left, one over the other, and the layout in its
/// scroll host on the right, over the window-free frame. The window closes itself when its
/// device leaves the design.
class ConfigWindow : public QWidget {
public:
    explicit ConfigWindow(ObjectRegistry& registry, QWidget* parent = nullptr);
    ~ConfigWindow() override;

    CCFGFrame& Frame() { return *frame_; }
    /// The design whose document opens the control panels the layout's double clicks ask for.
    void OpenPanelsOf(CAPPKorvalinDoc& document);
    uikit::ui::QtScrollViewHost& LayoutHost() { return *layoutHost_; }
    /// The class tree's host and the Compile button, which tests work through.
    ObjectsPane& Objects() { return *objectsPane_; }
    QComboBox& ConfigurationList() { return *configurations_; }
    QCheckBox& MeteringBox() { return *metering_; }
    QSplitter& OuterSplitter() { return *outer_; }
    QSplitter& InnerSplitter() { return *inner_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    /// Room for the whole control row's form, the objects pane's share below it and a
    /// layout beside them: the least size at which every control shows whole.
    QSize minimumSizeHint() const override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* MakeControlPane();
    QWidget* MakeObjectsPane();
    void ShowControlPane();

    /// The screen's fonts, for the boxes to measure their texts with.
    std::unique_ptr<QImage> measuringImage_;
    std::unique_ptr<gfx::DeviceContext> measuring_;
    std::unique_ptr<CCFGFrame> frame_;
    std::unique_ptr<ControlPanelOpener> panels_;
    QSplitter* outer_ = nullptr;
    QSplitter* inner_ = nullptr;
    ObjectsPane* objectsPane_ = nullptr;
    QComboBox* configurations_ = nullptr;
    QLabel* path_ = nullptr;
    QCheckBox* metering_ = nullptr;
    uikit::ui::QtScrollViewHost* layoutHost_ = nullptr;
    bool filling_ = false;
};

/// *Configure...*: the window of the design's selected device is brought to the front, or a
/// new one opens (a sub-window of `parent` when that is a QMdiArea). Null without a design
/// network. With `document`, the layout's double clicks open control panels through it.
ConfigWindow* OpenConfigurationWindow(QWidget* parent, ObjectRegistry& registry, CAPPKorvalinDoc* document = nullptr);
/// The user's "Open configuration windows at full size." preference for the windows opened next.
void SetConfigurationWindowsOpenFullSize(bool full);
/// The frame of the configuration window the user works in (the active window), or null: the
/// main window's commands go to it and its active view first.
CCFGFrame* ActiveConfigFrame();
/// Closes every configuration window of the design (before the design goes).
void CloseConfigurationWindows(ObjectRegistry& registry);

/// Prints the layout on `printer`, the pages of its range (all when none is set), one printer
/// page per tile of the printable size. Returns the pages printed; 0 when the printer could not
/// be started. Only tests call it.
int PrintLayout(CCFGDeviceLayoutView& view, QPrinter& printer);

/// Makes the configuration windows' print commands work through the program's printer.
void InstallConfigWindowPrinting(QWidget* parent);

}  // namespace korvalin::cfgwin::ui
