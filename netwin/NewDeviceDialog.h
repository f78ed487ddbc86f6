#pragma once

#include "uikit/Dialog.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace korvalin {

class BoxDescriptorRecord;
class CDEVInfo;
class NameCounter;
class OptionDescriptorRecord;
class StringTable;

/// @brief "Create a new device of type...": every device type of the class library, the
/// options of the chosen type with their settings, and the new device's name.
///
/// The settings chosen are written into the type's option descriptors (their initial value),
/// from which the new device takes its settings, when the dialog ends with OK: a cancelled
/// dialog leaves every type's settings as they were. An empty name passes: the caller then gives
/// the device the next default name.
class CNewDeviceDialog : public uikit::Dialog {
public:
    static constexpr int kTemplateId = 155;
    static constexpr int kTypeList = 1004;
    static constexpr int kOptionList = 1168;
    static constexpr int kSettingList = 1006;
    static constexpr int kNameEdit = 1011;

    /// `types` are not owned and stay in the caller's order; `names` proposes default device
    /// names (peeked, advanced only past names the design already uses).
    CNewDeviceDialog(std::vector<const BoxDescriptorRecord*> types, const StringTable& strings, const CDEVInfo& network,
                     NameCounter& names);

    static uikit::DialogTemplate Layout();

    /// The type selected, -1 for none; may be preset before the dialog runs.
    int selectedType = -1;
    int SelectedOption() const { return selectedOption_; }
    const BoxDescriptorRecord* SelectedType() const;
    const std::string& Name() const { return name_; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(uikit::DataExchange& dx) override;
    void OnOK() override;
    void OnControlChanged(int id) override;
    void OnDoubleClicked(int id) override;

private:
    void OnSelectType();
    void OnSelectOption();
    /// The settings list's selection becomes the option's setting chosen here.
    void StoreSetting();
    /// The settings chosen here become their options' current settings.
    void ApplySettings();
    void FillSettings();

    std::vector<const BoxDescriptorRecord*> types_;
    const StringTable& strings_;
    const CDEVInfo& network_;
    NameCounter& names_;
    int selectedOption_ = -1;
    std::string name_;
    /// The settings chosen while the dialog is open, by option of any type looked at.
    std::map<OptionDescriptorRecord*, std::uint16_t> chosen_;
};

}  // namespace korvalin
