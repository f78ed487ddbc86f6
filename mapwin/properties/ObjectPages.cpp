/*
 * Lets the user edit a device's name, comment, options and event filter through property pages.
 * ShowDeviceProperties fills the device and option pages from the device, runs them in one sheet
 * and, on OK, takes over the results. The option page works on a copy of the values and writes it
 * back in OnApply, while the event page writes ticks into the filter whenever another class is
 * shown or the page is left. Lists and their backing vectors are matched by index, so they must be
 * filled in the same order.
 */
#include "mapwin/properties/ObjectPages.h"

#include "classlib/BoxDescriptorRecord.h"
#include "classlib/CAES24Path.h"
#include "classlib/OptionDescriptorRecord.h"
#include "classlib/OptionSettings.h"
#include "classlib/PRSInfo.h"
#include "mapwin/properties/cPRPPropSheet.h"
#include "network/DeviceInstance.h"
#include "network/EventFilterBits.h"
#include "network/NetworkInfo.h"
#include "platform/UiServices.h"
#include "uikit/DataExchange.h"

#include <cstdio>

namespace korvalin::mapwin {

using uikit::ControlKind;

// The number holds the version times 100: 305 with texts "A" and "B" gives "3.05 A B". The
// two-digit padding keeps 3.05 apart from 3.5.
std::string SoftwareVersionText(std::uint16_t version, const std::string& first, const std::string& second)
{
    // A device not on the network carries 0xFFFF: its top bit says the version is unknown.
    if ((version & 0x8000u) != 0)
        return "Unknown";
    char text[64];
    std::snprintf(text, sizeof text, "%d.%02d ", static_cast<int>(version / 100), static_cast<int>(version % 100));
    return text + first + " " + second;
}

// Only a missing value is unknown; a hardware number of 0 is shown as "0".
std::string HardwareVersionText(std::optional<std::int32_t> hardware)
{
    return hardware ? std::to_string(*hardware) : std::string("Unknown");
}

// -------------------------------------------------------------------------------- Device

uikit::DialogTemplate cPRPPropPageDevice::Layout()
{
    return {267,
            "Device",
            220,
            150,
            {{0, ControlKind::GroupBox, "Name", 7, 5, 206, 28},
             {kNameId, ControlKind::Edit, "", 14, 16, 192, 12},
             {0, ControlKind::GroupBox, "Comments", 7, 37, 206, 56},
             {kCommentId, ControlKind::Edit, "", 14, 48, 192, 38, uikit::kStyleMultiline},
             {0, ControlKind::GroupBox, "Version Information", 7, 97, 206, 46},
             {0, ControlKind::Static, "Software :", 14, 110, 45, 8},
             {kSoftwareId, ControlKind::Edit, "", 62, 108, 144, 12, uikit::kStyleReadOnly},
             {0, ControlKind::Static, "Hardware :", 14, 126, 45, 8},
             {kHardwareId, ControlKind::Edit, "", 62, 124, 144, 12, uikit::kStyleReadOnly}}};
}

cPRPPropPageDevice::cPRPPropPageDevice(NameIsFree nameIsFree) : PropertyPage(Layout()), nameIsFree_(std::move(nameIsFree))
{
    SetCaption("Device");
}

// This takes whatever is typed, so name can hold a refused text until CheckName has dealt with it.
void cPRPPropPageDevice::DoDataExchange(uikit::DataExchange& dx)
{
    dx.Text(kNameId, name);
    dx.Text(kCommentId, comment);
    dx.Text(kSoftwareId, software);
    dx.Text(kHardwareId, hardware);
}

bool cPRPPropPageDevice::OnInitDialog()
{
    PropertyPage::OnInitDialog();
    // The name the page opens with counts as accepted, so leaving it unchanged raises no message.
    lastAccepted_ = name;
    return true;
}

bool cPRPPropPageDevice::OnKillActive()
{
    CheckName();
    return valid_;
}

void cPRPPropPageDevice::OnKillFocus(int id)
{
    if (id == kNameId)
        CheckName();
}

// Cancel puts the last accepted name back and makes the page valid again; any other answer keeps
// the typed text, returns to the edit and blocks leaving. Writing all fields back does not lose a
// typed comment, because CheckName has already read it into its member.
void cPRPPropPageDevice::Refuse(const char* message)
{
    if (platform::Ui().MessageBox(message, platform::kMbOkCancel | platform::kMbIconWarning) ==
        platform::MessageBoxResult::Cancel) {
        name = lastAccepted_;
        UpdateData(false);
        valid_ = true;
        return;
    }
    GotoControl(kNameId);
    valid_ = false;
}

void cPRPPropPageDevice::CheckName()
{
    UpdateData(true);
    // Both tests are needed: after a refusal valid_ is false, so typing the accepted name again
    // must go on to the code below that clears the refusal.
    if (name == lastAccepted_ && valid_)
        return;
    if (name.empty())
        return Refuse(kDeviceNameMissing);
    // The size is in bytes of the string: 21 pass, 22 are refused.
    if (name.size() > kLongestDeviceName)
        return Refuse(kDeviceNameTooLong);
    if (name == lastAccepted_) {
        valid_ = true;
        return;
    }
    // Without a check function, any name that passed the length tests is accepted.
    if (!nameIsFree_ || nameIsFree_(name)) {
        lastAccepted_ = name;
        valid_ = true;
        return;
    }
    Refuse(kDeviceNameTaken);
}

// The returned function keeps a reference to the device, so it must not outlive it. The network is
// looked up at each call, and with no network every name passes.
cPRPPropPageDevice::NameIsFree DeviceNameCheck(const CDEVDeviceInstance& device)
{
    return [&device](const std::string& candidate) {
        const CDEVInfo* network = CDEVInfo::Find(device.GetRegistry());
        return network == nullptr || network->IsDevicePathUnique(CAES24Path({}, candidate, {}));
    };
}

void FillDevicePage(cPRPPropPageDevice& page, const CDEVDeviceInstance& device)
{
    page.name = device.Path.GetDeviceName();
    page.comment = device.Description;
    page.software = SoftwareVersionText(device.SoftwareVersion, device.NetworkInformation.versionText1,
                                        device.NetworkInformation.versionText2);
    // The hardware word is used only while network information is present; otherwise an empty
    // optional makes the text "Unknown".
    page.hardware = HardwareVersionText(device.NetworkInformation.present
                                            ? std::optional<std::int32_t>(device.HardwareWord)
                                            : std::nullopt);
}

// The pointers are borrowed from the device's type, which must outlive their use. A device without
// a type gives an empty list.
std::vector<const OptionDescriptorRecord*> DeviceOptionDescriptors(const CDEVDeviceInstance& device)
{
    std::vector<const OptionDescriptorRecord*> options;
    if (device.GetType() != nullptr)
        for (const auto& option : device.GetType()->Options)
            options.push_back(option.get());
    return options;
}

std::vector<std::uint16_t> OptionValues(const OptionSettings& settings)
{
    std::vector<std::uint16_t> values;
    for (const auto& setting : settings.Settings)
        values.push_back(setting->Value);
    return values;
}

bool ShowDeviceProperties(CDEVDeviceInstance& device, const PRSInfo& library)
{
    cPRPPropPageDevice devicePage(DeviceNameCheck(device));
    FillDevicePage(devicePage, device);
    CPRPPropPageOptions optionsPage(device, &device, library, DeviceOptionDescriptors(device));
    // Taken before the sheet runs, because the options page writes into the device itself on OK
    // and the old values would be gone afterwards.
    const std::vector<std::uint16_t> optionsBefore = OptionValues(device);
    cPRPPropSheet sheet;
    sheet.AddPage(devicePage);
    sheet.AddPage(optionsPage);
    if (sheet.DoModal() != uikit::kIdOk)
        return false;
    // The options go to the device with its load.
    if (OptionValues(device) != optionsBefore)
        device.SetNeedsLoad(true);
    device.Description = devicePage.comment;
    // An unchanged name skips the rename. Without a network the rename is skipped too, but the
    // description and options stay changed and the result is still true.
    if (devicePage.name != device.Path.GetDeviceName())
        if (CDEVInfo* network = CDEVInfo::Find(device.GetRegistry())) {
            CAES24Path renamed;
            renamed.SetDeviceName(devicePage.name);
            network->RenameDevice(&device, renamed);
        }
    return true;
}

// ------------------------------------------------------------------------------- Options

uikit::DialogTemplate CPRPPropPageOptions::Layout()
{
    return {240,
            "Options",
            240,
            140,
            {{0, ControlKind::GroupBox, "Option", 7, 5, 110, 128},
             {kOptionsId, ControlKind::Custom, "", 13, 16, 98, 110},
             {0, ControlKind::GroupBox, "Setting", 123, 5, 110, 128},
             {kSettingsId, ControlKind::ListBox, "", 129, 16, 98, 110}}};
}

// The base class moves the selection, so it is compared before and after: a click on the option
// already selected does not refill the settings.
void CPRPPropPageOptions::OptionList::OnLButtonDown(unsigned flags, gfx::Point p)
{
    const int before = CurSel();
    HoverTipListBox::OnLButtonDown(flags, p);
    if (CurSel() != before && onSelect)
        onSelect();
}

CPRPPropPageOptions::CPRPPropPageOptions(OptionSettings& owner, CDEVDeviceInstance* device, const PRSInfo& library,
                                         std::vector<const OptionDescriptorRecord*> options)
    : PropertyPage(Layout()), owner_(owner), device_(device), library_(library), options_(std::move(options))
{
    SetCaption("Options");
    optionList_.onSelect = [this] { ShowOption(); };
}

CPRPPropPageOptions::~CPRPPropPageOptions() = default;

uikit::Window* CPRPPropPageOptions::CustomControl(int id)
{
    return id == kOptionsId ? &optionList_ : nullptr;
}

// Row i of the list, options_[i] and chosen_[i] all mean the same option. The values are copied
// here so that choices stay out of the owner until OnApply.
bool CPRPPropPageOptions::OnInitDialog()
{
    chosen_.clear();
    optionList_.ResetContent();
    for (const OptionDescriptorRecord* option : options_) {
        chosen_.push_back(owner_.GetOptionValueFor(*option));
        optionList_.AddString(library_.GetString(option->NameId));
    }
    if (!options_.empty())
        optionList_.SetCurSel(0);
    // Selecting in code does not pass through OnLButtonDown, so the first option's settings must
    // be shown explicitly.
    ShowOption();
    return true;
}

void CPRPPropPageOptions::ShowOption()
{
    const int option = optionList_.CurSel();
    if (options_.empty() || option < 0)
        return;
    ResetContent(kSettingsId);
    for (std::uint16_t text : options_[static_cast<std::size_t>(option)]->ValueNames)
        AddString(kSettingsId, library_.GetString(text));
    // A setting's value is its row in ValueNames, so the stored value selects the row directly.
    SetCurSel(kSettingsId, chosen_[static_cast<std::size_t>(option)]);
}

void CPRPPropPageOptions::OnControlChanged(int id)
{
    const int option = optionList_.CurSel();
    const int setting = CurSel(kSettingsId);
    // The test for a negative setting matters: with nothing selected, -1 would be stored as 65535.
    if (id == kSettingsId && option >= 0 && setting >= 0)
        chosen_[static_cast<std::size_t>(option)] = static_cast<std::uint16_t>(setting);
}

void CPRPPropPageOptions::OnApply()
{
    bool changed = false;
    // The bound on chosen_ covers a page that was never opened: its vector is empty, so nothing is
    // written. Equal values are skipped, so OK without a change keeps the compiled images.
    for (std::size_t i = 0; i < options_.size() && i < chosen_.size(); ++i)
        if (chosen_[i] != owner_.GetOptionValueFor(*options_[i])) {
            owner_.SetOptionValueFor(*options_[i], chosen_[i]);
            changed = true;
        }
    if (changed && device_ != nullptr)
        device_->InvalidateImages();
}

// ------------------------------------------------------------------------ Chronik Filters

uikit::DialogTemplate CPRPPropPageEventFilter::Layout()
{
    return {341,
            "Chronik Filters",
            250,
            150,
            {{0, ControlKind::Static, "Event classes", 7, 7, 100, 10},
             {kClassListId, ControlKind::ListBox, "", 7, 19, 100, 124},
             {0, ControlKind::Static, "Events", 115, 7, 100, 10},
             {kEventListId, ControlKind::Custom, "", 115, 19, 128, 124}}};
}

CPRPPropPageEventFilter::CPRPPropPageEventFilter(CEventFilterBits& filter, std::vector<EventClassEntry> classes)
    : PropertyPage(Layout()), filter_(filter), classes_(std::move(classes))
{
    SetCaption("Chronik Filters");
}

CPRPPropPageEventFilter::~CPRPPropPageEventFilter() = default;

uikit::Window* CPRPPropPageEventFilter::CustomControl(int id)
{
    return id == kEventListId ? &events_ : nullptr;
}

bool CPRPPropPageEventFilter::OnInitDialog()
{
    ResetContent(kClassListId);
    for (const EventClassEntry& c : classes_)
        AddString(kClassListId, c.name);
    if (!classes_.empty()) {
        SetCurSel(kClassListId, 0);
        ShowClass(0);
    }
    return true;
}

void CPRPPropPageEventFilter::OnControlChanged(int id)
{
    if (id == kClassListId)
        ShowClass(CurSel(kClassListId));
}

// The ticks of the class shown so far are written back first, since states_ is about to be
// refilled. An index outside the list, such as -1 for no selection, stops after that and leaves
// the shown class in place.
void CPRPPropPageEventFilter::ShowClass(int index)
{
    WriteBack();
    if (index < 0 || index >= static_cast<int>(classes_.size()))
        return;
    shownClass_ = index;
    states_.clear();
    events_.ResetContent();
    // Events the device's filter does not define are not listed.
    for (const EventClassEntry::Event& e : classes_[static_cast<std::size_t>(index)].events)
        if (filter_.IsDefined(e.subtype)) {
            events_.AddString(e.name);
            states_.push_back(filter_.GetBit(e.subtype) ? 1 : 0);
        }
    // The list box is given the address of states_, so the vector is handed over only once it has
    // one entry for each listed row.
    events_.SetStates(&states_, static_cast<int>(states_.size()));
}

// Walks the events with the same IsDefined test as ShowClass, so that ticks meet their events.
// With subtypes 3, 5 and 7 where 5 is undefined, states_[0] goes to 3 and states_[1] to 7.
// Changing the test in one place only would shift the ticks. Before a class is shown, shownClass_
// is -1 and nothing is written.
void CPRPPropPageEventFilter::WriteBack()
{
    if (shownClass_ < 0 || shownClass_ >= static_cast<int>(classes_.size()))
        return;
    std::size_t listed = 0;
    for (const EventClassEntry::Event& e : classes_[static_cast<std::size_t>(shownClass_)].events)
        if (filter_.IsDefined(e.subtype) && listed < states_.size())
            filter_.SetBit(e.subtype, states_[listed++] != 0);
}

bool CPRPPropPageEventFilter::OnKillActive()
{
    WriteBack();
    return true;
}

}  // namespace korvalin::mapwin
