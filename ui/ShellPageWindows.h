#pragma once

#include "app/ShellPages.h"

#include <QPointer>
#include <QWidget>

namespace korvalin::ui {

/// @brief The designer's shell windows for the commands the application routes to them: the
/// preferences sheet, the design's "File Properties", the Gallery and the kit list, opened over
/// the main frame's window, and the design's windows (map, configuration, macro creation,
/// control ports, button setup, network, presets), opened inside its client area. Installed
/// while it lives.
class ShellPageWindows final : public shellpages::ShellPageWindows {
public:
    ShellPageWindows();
    ~ShellPageWindows() override;
    ShellPageWindows(const ShellPageWindows&) = delete;
    ShellPageWindows& operator=(const ShellPageWindows&) = delete;

    /// The window the sheets and dialogs open over (the main frame's); the design's windows open
    /// in its client area when it is the designer's main window.
    void SetParent(QWidget* parent);

    bool ShowPreferences(platform::Profile& profile) override;
    void ShowFileProperties(CAPPKorvalinDoc& document, platform::Profile& profile) override;
    void ShowGallery(CAPPKorvalinDoc& document, platform::Profile& profile) override;
    void ShowKitList(CAPPKorvalinDoc& document, const std::string& title) override;
    void CloseKitList(CAPPKorvalinDoc& document) override;
    bool ActivateNetworkWindow(CAPPKorvalinDoc& document) override;
    void OpenNetworkWindow(CAPPKorvalinDoc& document, NetworkWindowHost& host) override;
    void CloseNetworkWindow(CAPPKorvalinDoc& document) override;
    bool ActivatePresetsWindow(CAPPKorvalinDoc& document) override;
    void OpenPresetsWindow(CAPPKorvalinDoc& document) override;
    void ClosePresetsWindow(CAPPKorvalinDoc& document) override;
    void OpenMapWindow(CAPPKorvalinDoc& document, CMapWindowRecord& record, const RecordRect* placement) override;
    void SetMapWindowsFullSize(bool full) override;
    void SetConfigurationWindowsFullSize(bool full) override;
    bool HasMapViewOf(const DesignPage& page) override;
    void ShowMapViewOf(const DesignPage& page) override;
    void SelectMapTabOf(const DesignPage& page) override;
    void CloseMapWindowOf(const DesignPage& page) override;
    void CloseMapWindows(CAPPKorvalinDoc& document) override;
    int MapViewCount(const CAPPKorvalinDoc& document) override;
    DesignPage* ActiveMapPage(const CAPPKorvalinDoc& document) override;
    void RemoveMapTabOf(const DesignPage& page) override;
    bool RunMapWindowCommand(CAPPKorvalinDoc& document, uikit::CommandId id) override;
    void OpenConfigurationWindow(CAPPKorvalinDoc& document) override;
    void CloseConfigurationWindows(CAPPKorvalinDoc& document) override;
    void CloseButtonSetupWindows(CAPPKorvalinDoc& document) override;
    bool ActivateMacroWindow(CAPPKorvalinDoc& document) override;
    void OpenMacroWindow(CAPPKorvalinDoc& document) override;
    void CloseMacroWindow(CAPPKorvalinDoc& document) override;
    void OpenControlPortWindow(CAPPKorvalinDoc& document, int tab) override;
    bool CanOpenControlPortWindow(CAPPKorvalinDoc& document) override;
    void CloseControlPortWindows(CAPPKorvalinDoc& document) override;

private:
    QPointer<QWidget> parent_;
    // The parent of the design's windows: the main window's MDI client area.
    QPointer<QWidget> client_;
};

}  // namespace korvalin::ui
