#pragma once

// The presets window's form and the "Devices to include" dialog, as window-free dialog logic.

#include "widgets/CheckListBox.h"
#include "uikit/Dialog.h"

#include <cstdint>
#include <vector>

namespace korvalin {

class CAPPKorvalinDoc;
class CCOMPreset;

/// @brief The presets window's form (206): the design's global presets, their commands and
/// their two security levels. A user acts on a preset when the user's level is not above the
/// preset's level for that action (level 1 is the most privileged).
class CCOMPresetView : public uikit::Dialog {
public:
    static constexpr int kTemplateId = 206;
    static constexpr int kList = 1004;
    static constexpr int kStore = 2;
    static constexpr int kDelete = 3;
    static constexpr int kNew = 4;
    static constexpr int kRecall = 6;
    static constexpr int kDevices = 206;
    static constexpr int kEditLevel = 1151;
    static constexpr int kRecallLevel = 1152;
    static constexpr int kLevels = 10;

    explicit CCOMPresetView(CAPPKorvalinDoc& document);
    static uikit::DialogTemplate Layout();

    /// Lists the design's presets again and selects the first.
    void OnInitialUpdate();
    /// The selected preset's position in the design's list, -1 for none.
    int CurrentIndex() const { return currentIndex_; }
    static constexpr const char* kNoAccess = "You do not have access to this preset.";

protected:
    bool OnInitDialog() override;
    void OnControlChanged(int id) override;
    /// The form has no Cancel: its id 2 is "Store".
    void OnCancel() override { OnStore(); }
    void OnOK() override {}

private:
    CCOMPreset* Current() const;
    bool MayEdit(const CCOMPreset& preset) const;
    bool MayRecall(const CCOMPreset& preset) const;
    /// Shows the access refusal and answers false when the user may not edit the preset.
    bool CheckEditAccess(const CCOMPreset& preset) const;
    void OnSelectionChanged();
    void OnLevelChanged(int combo);
    void OnNew();
    void OnStore();
    void OnDelete();
    void OnRecallCommand();
    void OnDevices();

    CAPPKorvalinDoc& document_;
    int currentIndex_ = -1;
};

/// @brief "Devices to include" (313): the design's devices with a tick for each one the preset
/// includes; OK leaves the unticked ones out of the preset.
class DevicesToIncludeDialog : public uikit::Dialog {
public:
    static constexpr int kTemplateId = 313;
    static constexpr int kList = 1004;

    DevicesToIncludeDialog(CCOMPreset& preset, CAPPKorvalinDoc& document);
    static uikit::DialogTemplate Layout();
    uikit::Window* CustomControl(int id) override { return id == kList ? &list_ : nullptr; }
    CheckListBox& List() { return list_; }
    std::vector<std::uint8_t>& Ticks() { return ticks_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    CCOMPreset& preset_;
    CAPPKorvalinDoc& document_;
    CheckListBox list_;
    std::vector<std::uint8_t> ticks_;
};

}  // namespace korvalin
