#pragma once

#include "controls/cCVSScriptButton.h"
#include "document/MapWindowRecord.h"

#include <memory>
#include <string>
#include <vector>

namespace korvalin {
class DesignPreset;
}

namespace korvalin::controls {

/// The context-menu command by which a preset button captures the open map windows.
inline constexpr int kCmdCapture = 32843;
/// The preset button's context menu.
inline constexpr int kMenuPresetButton = 202;

/// @brief A one-state button that recalls one global preset by name ("PRESET <name>") and then
/// brings back the map windows captured with it. The name is the only link to the preset: a
/// renamed or deleted preset leaves the button reporting the name it has.
class cCVSPresetButton : public cCVSScriptButton {
public:
    /// The file version from which the reserved field is stored.
    static constexpr int kFirstVersionWithReserved = 9;

    cCVSPresetButton() = default;
    /// Copies the preset and deep copies of the captured windows.
    cCVSPresetButton(cCVSPresetButton& source);

    /// The control part, the look, the captured windows (count, then each as an archived
    /// object), the preset's name, the reserved int32 (read from version 9).
    void Serialize(platform::Archive& ar) override;
    int GetKind() const override { return mapwin::kMapPresetButton; }
    diagram::CDiagramItem* Duplicate() override { return new cCVSPresetButton(*this); }
    /// Finds the preset of its name and makes script 0 from the name.
    void AttachView(uikit::ScrollView* v) override;
    int GetContextMenuId() const override { return kMenuPresetButton; }
    std::uint32_t GetPropertyPageMask() const override { return cCVSScriptButton::GetPropertyPageMask() | 0x400; }
    /// Recalls the preset, then restores the captured windows.
    void RunScript(int state) override;
    bool OnControlCommand(int command) override;
    bool UpdateControlCommand(int command, bool& enabled) override;

    void LoadAttributes(mapwin::ControlPages& pages) const override;
    void StoreAttributes(const mapwin::ControlPages& pages) override;

    /// Captures the open map windows of the design (only on a view).
    void OnCapture();

    std::vector<std::unique_ptr<CCOMDataSetStatus>> windowStates;
    DesignPreset* preset = nullptr;
    std::string presetName;
    std::int32_t pageIndex = -1;
    std::int32_t reserved = -1;
};

}  // namespace korvalin::controls
