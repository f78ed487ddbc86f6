#pragma once

#include <QWidget>

#include <memory>

class QComboBox;
class QRadioButton;
class QSplitter;
class QTabWidget;

namespace korvalin {
class CAPPKorvalinDoc;
class CDEVDeviceInstance;
namespace uikit::ui {
class QtScrollViewHost;
}
namespace ports {
class cCCPFrame;
}
}  // namespace korvalin

namespace korvalin::ports::ui {

/// @brief The control-port window of one device on screen: the tab "Control Ports" (the
/// configuration list over the port blocks, the configuration's map page below) and the tab
/// "Serial Input/Output" (the control-system page), over the window-free frame.
class ControlPortWindow : public QWidget {
public:
    ControlPortWindow(CAPPKorvalinDoc& document, CDEVDeviceInstance& device, QWidget* parent = nullptr);
    ~ControlPortWindow() override;

    cCCPFrame& Frame() { return *frame_; }
    QTabWidget& Tabs() { return *tabs_; }
    QComboBox& ConfigurationList() { return *configurations_; }
    uikit::ui::QtScrollViewHost& PortsHost() { return *portsHost_; }
    uikit::ui::QtScrollViewHost& LowerHost() { return *lowerHost_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceConfigurationList();
    void FillConfigurationList();
    void ShowLowerView();

    std::unique_ptr<cCCPFrame> frame_;
    QTabWidget* tabs_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QComboBox* configurations_ = nullptr;
    QRadioButton* twoWire_ = nullptr;
    QRadioButton* threeWire_ = nullptr;
    uikit::ui::QtScrollViewHost* portsHost_ = nullptr;
    uikit::ui::QtScrollViewHost* lowerHost_ = nullptr;
    bool filling_ = false;
};

/// Whether the design's selected device has ports to assign: a current configuration, and no
/// remote-panel pages (a panel's window is the page designer).
bool CanOpenControlPortWindow(CAPPKorvalinDoc& document);
/// *Control Ports...* (tab 0), *Serial...* and *Button Setup...* (tab 1): the window of the
/// design's selected device is brought to the front on that tab, or opens (a sub-window of
/// `parent` when that is a QMdiArea). Null when `CanOpenControlPortWindow` is false.
ControlPortWindow* OpenControlPortWindow(QWidget* parent, CAPPKorvalinDoc& document, int tab);
/// Closes every control-port window of the design (before the design goes).
void CloseControlPortWindows(CAPPKorvalinDoc& document);

}  // namespace korvalin::ports::ui
