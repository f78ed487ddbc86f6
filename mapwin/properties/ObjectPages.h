#pragma once

#include "widgets/CheckListBox.h"
#include "widgets/HoverTipListBox.h"
#include "shell/Preferences.h"
#include "uikit/PropertySheet.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvalin {
class CDEVDeviceInstance;
class CEventFilterBits;
class OptionDescriptorRecord;
class OptionSettings;
class PRSInfo;
}  // namespace korvalin

namespace korvalin::mapwin {

// Pages that edit a model object itself rather than control attributes. Callers make them,
// fill them and add them to the sheet ahead of any control pages.

/// The name check's messages.
inline constexpr const char* kDeviceNameMissing = "Please specify a name for this device.";
inline constexpr const char* kDeviceNameTooLong = "This name is too long. Please specify a new name.";
inline constexpr const char* kDeviceNameTaken = "There is already a device with that name. Please specify another.";
inline constexpr std::size_t kLongestDeviceName = 21;

/// "%d.%02d %s %s" of a software version number and two texts of the device; "Unknown" when
/// the number's top bit is set.
std::string SoftwareVersionText(std::uint16_t version, const std::string& first, const std::string& second);
/// The hardware number, or "Unknown" when the device has none.
std::string HardwareVersionText(std::optional<std::int32_t> hardware);

/// @brief "Device" (267): a device's name and comment, and its version texts. A name is
/// accepted with 1 to 21 characters when no other device of the design has it; otherwise the
/// page keeps itself (and the sheet) open, or takes the last accepted name back on Cancel.
class cPRPPropPageDevice : public uikit::PropertyPage {
public:
    static constexpr int kNameId = 1107, kCommentId = 1188, kSoftwareId = 1110, kHardwareId = 1111;
    /// Whether a device name is free in the design (the device's own current name is not asked).
    using NameIsFree = std::function<bool(const std::string&)>;
    explicit cPRPPropPageDevice(NameIsFree nameIsFree);
    static uikit::DialogTemplate Layout();

    bool OnKillActive() override;
    bool IsValid() const { return valid_; }

    std::string name;
    std::string comment;
    std::string software;
    std::string hardware;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(uikit::DataExchange& dx) override;
    /// Leaving the name edit checks the name at once, not only when the page is left.
    void OnKillFocus(int id) override;

private:
    void CheckName();
    void Refuse(const char* message);
    NameIsFree nameIsFree_;
    std::string lastAccepted_;
    bool valid_ = true;
};

/// A device's check for the page: unique as a device path of its network.
cPRPPropPageDevice::NameIsFree DeviceNameCheck(const CDEVDeviceInstance& device);
/// The page's fields from the device: name, description, and its versions as the network
/// last reported them ("Unknown" for a device not on the network).
void FillDevicePage(cPRPPropPageDevice& page, const CDEVDeviceInstance& device);
/// The options of the device's type, which its Options page lists, and the device's settings.
std::vector<const OptionDescriptorRecord*> DeviceOptionDescriptors(const CDEVDeviceInstance& device);
std::vector<std::uint16_t> OptionValues(const OptionSettings& settings);
/// The device's own "Object Properties" (Device and Options), as the network window shows it.
/// On OK the description is taken over, the device renamed when its name changed, and marked
/// for loading when its options did. True on OK.
bool ShowDeviceProperties(CDEVDeviceInstance& device, const PRSInfo& library);

/// @brief "Options" (240): the option settings of a device or a processing object, one list of
/// options and one of the selected option's settings. OK sets what changed; a device whose
/// settings changed drops its compiled images.
class CPRPPropPageOptions : public uikit::PropertyPage {
public:
    static constexpr int kOptionsId = 1176, kSettingsId = 1005;
    /// `device` is the owner when it is a device (null for a processing object).
    CPRPPropPageOptions(OptionSettings& owner, CDEVDeviceInstance* device, const PRSInfo& library,
                        std::vector<const OptionDescriptorRecord*> options);
    ~CPRPPropPageOptions() override;
    static uikit::DialogTemplate Layout();
    uikit::Window* CustomControl(int id) override;
    void OnApply() override;

    /// The options list (a hover-tip list box); choosing in it shows the option's settings.
    class OptionList : public HoverTipListBox {
    public:
        std::function<void()> onSelect;
        void OnLButtonDown(unsigned flags, gfx::Point p) override;
    };
    OptionList& Options() { return optionList_; }
    const std::vector<std::uint16_t>& Chosen() const { return chosen_; }

protected:
    bool OnInitDialog() override;
    void OnControlChanged(int id) override;

private:
    void ShowOption();
    OptionSettings& owner_;
    CDEVDeviceInstance* device_;
    const PRSInfo& library_;
    std::vector<const OptionDescriptorRecord*> options_;
    std::vector<std::uint16_t> chosen_;
    OptionList optionList_;
};

/// @brief "Chronik Filters" (341): which events of a device go to the event log, class by
/// class. It changes the device's filter in place; the caller backs it up before the sheet
/// (BeginEdit) and restores it on Cancel (CancelEdit).
class CPRPPropPageEventFilter : public uikit::PropertyPage {
public:
    static constexpr int kClassListId = 1238, kEventListId = 1239;
    CPRPPropPageEventFilter(CEventFilterBits& filter, std::vector<EventClassEntry> classes);
    ~CPRPPropPageEventFilter() override;
    static uikit::DialogTemplate Layout();
    uikit::Window* CustomControl(int id) override;
    bool OnKillActive() override;
    void OnApply() override { WriteBack(); }
    CheckListBox& Events() { return events_; }

protected:
    bool OnInitDialog() override;
    void OnControlChanged(int id) override;

private:
    void ShowClass(int index);
    void WriteBack();
    CEventFilterBits& filter_;
    std::vector<EventClassEntry> classes_;
    int shownClass_ = -1;
    std::vector<std::uint8_t> states_;
    CheckListBox events_;
};

}  // namespace korvalin::mapwin
