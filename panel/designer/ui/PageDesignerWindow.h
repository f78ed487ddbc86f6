#pragma once

#include "cfgedit/ports/DeviceWatch.h"
#include "panel/designer/cSorbetView.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QPushButton;
class QStackedWidget;

namespace korvalin {
class CAPPKorvalinDoc;
}

namespace korvalin::panel::ui {
class PanelSimulatorWindow;
}

namespace korvalin::uikit::ui {
class QtScrollViewHost;
}

namespace korvalin::paneldesigner::ui {

/// @brief The button-setup window of a remote-panel device: one tab "4730 Button Setup" with the
/// page designer, its page selector (a combo box and New, Delete, Rename over the view), and the
/// simulator's window in the designer's place while a simulation runs. It is the device's
/// control-port window (a panel device has no other) and closes when the device is deleted.
class PageDesignerWindow : public QWidget {
    Q_OBJECT
public:
    PageDesignerWindow(CDEVDeviceInstance& device, PageDesignerServices services, QWidget* parent = nullptr);
    ~PageDesignerWindow() override;

    cSorbetView& View() { return *view_; }
    CDEVDeviceInstance& Device() const { return view_->Device(); }
    /// Only tests call it.
    QWidget& ViewWidget();
    QComboBox& PageCombo() { return *combo_; }
    QPushButton& DeleteButton() { return *delete_; }
    panel::ui::PanelSimulatorWindow* SimulatorWindow() { return simulatorWindow_; }

private:
    void FollowView();

    std::unique_ptr<cSorbetView> view_;
    ports::DeviceWatch watch_;
    QStackedWidget* stack_ = nullptr;
    uikit::ui::QtScrollViewHost* viewHost_ = nullptr;
    QComboBox* combo_ = nullptr;
    QPushButton* new_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* rename_ = nullptr;
    panel::ui::PanelSimulatorWindow* simulatorWindow_ = nullptr;
    bool filling_ = false;
};

/// The services of the designer over an open design: its presets, its images, the graphics
/// folder of the preferences (none: the working folder), and the design marked changed.
PageDesignerServices DesignServices(CAPPKorvalinDoc& document);

/// *Button Setup...*: the button-setup window of the design's selected device, brought to the
/// front or opened; null when no panel device is selected.
PageDesignerWindow* OpenButtonSetupWindow(QWidget* parent, CAPPKorvalinDoc& document);
/// Whether the design's selected device has pages to set up.
bool CanSetUpButtons(CAPPKorvalinDoc& document);
/// Closes every button-setup window of the design (they edit its devices).
void CloseButtonSetupWindows(CAPPKorvalinDoc& document);

}  // namespace korvalin::paneldesigner::ui
