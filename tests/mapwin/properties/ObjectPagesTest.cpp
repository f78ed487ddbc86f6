// The object pages: a device renamed to nothing, to a name too long for the device, or to
// another device's name, or an event-log filter that forgets a class's ticks, would reach the
// network as the operator never meant it.
#include "SheetFixture.h"

#include "mapwin/properties/ObjectPages.h"
#include "classlib/OptionSettings.h"
#include "classlib/PRSInfo.h"
#include "network/DeviceInstance.h"
#include "network/EventFilterBits.h"
#include "tests/support/RecordingWindowHost.h"

namespace korvalin::mapwin::test {
namespace {

// Makes the Device page on its own, with no sheet around it, so a test can type into it and call
// OnKillActive itself; the scripted services come from SheetTest.
class DevicePageTest : public SheetTest {
protected:
    // The checker answers true for a name that is free, so "Stage Left" is the one name taken. The
    // current name is set before Initialise because the page starts from it, and it is what Cancel
    // puts back.
    void Open(const std::string& current)
    {
        page = std::make_unique<cPRPPropPageDevice>([](const std::string& n) { return n != "Stage Left"; });
        page->name = current;
        page->Initialise();
    }
    std::unique_ptr<cPRPPropPageDevice> page;
};

TEST_F(DevicePageTest, NamesAreCheckedWhenThePageIsLeft)
{
    using platform::MessageBoxResult;
    const struct {
        std::string typed;
        MessageBoxResult answer;
        const char* message;
        bool leaves;
        std::string name;
    } cases[] = {
        {std::string(21, 'x'), MessageBoxResult::Ok, nullptr, true, std::string(21, 'x')},
        {std::string(22, 'x'), MessageBoxResult::Ok, kDeviceNameTooLong, false, std::string(22, 'x')},
        {"", MessageBoxResult::Ok, kDeviceNameMissing, false, ""},
        {"", MessageBoxResult::Cancel, kDeviceNameMissing, true, "Main"},
        {"Stage Left", MessageBoxResult::Ok, kDeviceNameTaken, false, "Stage Left"},
        {"Stage Left", MessageBoxResult::Cancel, kDeviceNameTaken, true, "Main"},
        {"Main", MessageBoxResult::Ok, nullptr, true, "Main"},  // its own name is not asked about
    };
    // Each case starts from a fresh page named "Main" and an empty record of boxes, so neither a
    // name taken nor a box shown for an earlier row counts in a later one.
    for (const auto& c : cases) {
        ui.Clear();
        ui.QueueAnswer(c.answer);
        Open("Main");
        page->UserTypes(cPRPPropPageDevice::kNameId, c.typed);
        EXPECT_EQ(page->OnKillActive(), c.leaves) << c.typed;
        EXPECT_EQ(page->ItemText(cPRPPropPageDevice::kNameId), c.name) << c.typed;
        if (c.message) {
            ASSERT_EQ(ui.Boxes().size(), 1u) << c.typed;
            EXPECT_EQ(ui.Boxes()[0].text, c.message);
        } else {
            EXPECT_TRUE(ui.Boxes().empty()) << c.typed;
        }
    }
}

TEST_F(DevicePageTest, ARefusedNameKeepsTheSheetOpen)
{
    Open("Main");
    cPRPPropSheet sheet;
    sheet.AddPage(*page);
    // The script runs inside DoModal, so it is queued first. The first PressOk is refused and the
    // sheet stays up, which lets the same script type a good name and press again.
    host.QueueSheet([&](uikit::PropertySheet& s) {
        s.Page(0).UserTypes(cPRPPropPageDevice::kNameId, "");
        EXPECT_FALSE(s.PressOk());
        s.Page(0).UserTypes(cPRPPropPageDevice::kNameId, "Desk");
        EXPECT_TRUE(s.PressOk());
    });
    EXPECT_EQ(sheet.DoModal(), uikit::kIdOk);
    EXPECT_EQ(page->name, "Desk");
}

TEST(VersionTextTest, SoftwareAndHardware)
{
    // The number counts hundredths: 205 gives 2 and a two-digit 05, and 146 below gives 1.46.
    EXPECT_EQ(SoftwareVersionText(205, "DSP", "Rev B"), "2.05 DSP Rev B");
    // What a device not found on the network carries.
    EXPECT_EQ(SoftwareVersionText(0xFFFF, "DSP", "Rev B"), "Unknown");
    EXPECT_EQ(HardwareVersionText(3), "3");
    EXPECT_EQ(HardwareVersionText(std::nullopt), "Unknown");

    // A device's page: unknown off the network, its versions and hardware as found on it.
    CDEVDeviceInstance device;
    cPRPPropPageDevice page(nullptr);
    FillDevicePage(page, device);
    EXPECT_EQ(page.software, "Unknown");
    EXPECT_EQ(page.hardware, "Unknown");
    // Version, presence and hardware word change together, so the second fill shows a found device
    // as a whole, not which field alone lifts "Unknown".
    device.SoftwareVersion = 146;
    device.NetworkInformation.versionText1 = "DSP";
    device.NetworkInformation.versionText2 = "Rev C";
    device.NetworkInformation.present = 1;
    device.HardwareWord = 3;
    FillDevicePage(page, device);
    EXPECT_EQ(page.software, "1.46 DSP Rev C");
    EXPECT_EQ(page.hardware, "3");
}

TEST_F(SheetTest, FilterPageListsDefinedEventsAndKeepsEachClassesTicks)
{
    CEventFilterBits filter;
    filter.Resize(6, false, true);
    // 0x3B is 111011 in binary: bits 0, 1, 3, 4 and 5 are set and bit 2 is clear, so "Fan" must be
    // missing from the list.
    const std::vector<std::uint8_t> mask{0x3B};  // event 2 is not defined for this model
    filter.ShareMask(&mask, 6);
    filter.SetBit(1, true);
    // Each event pairs its text with its bit in the whole filter, not in its class: "Mute" is row
    // 1 of "Audio" but bit 4.
    std::vector<EventClassEntry> classes{{"Power", {{"On", 0}, {"Off", 1}, {"Fan", 2}}},
                                         {"Audio", {{"Clip", 3}, {"Mute", 4}, {"Loss", 5}}}};
    // Bit 1 is set before the edit begins, so it belongs to the state CancelEdit must bring back;
    // the ticks made in the sheet do not.
    filter.BeginEdit();
    CPRPPropPageEventFilter page(filter, classes);
    cPRPPropSheet sheet;
    sheet.AddPage(page);
    host.QueueSheet([&](uikit::PropertySheet& s) {
        EXPECT_EQ(page.Events().Items(), (std::vector<std::string>{"On", "Off"}));
        uikit::RecordingWindowHost listHost(page.Events(), {200, 100});
        page.Events().OnLButtonDown(0, {2, 2});  // ticks "On"
        page.UserSelects(CPRPPropPageEventFilter::kClassListId, 1);
        page.Events().OnLButtonDown(0, {2, 18});  // ticks "Mute"
        // Coming back to "Power" fills the list anew, so State(0) shows that the tick on "On"
        // outlived the change of class.
        page.UserSelects(CPRPPropPageEventFilter::kClassListId, 0);
        EXPECT_EQ(page.Events().State(0), 1);
        s.PressCancel();
    });
    EXPECT_EQ(sheet.DoModal(), uikit::kIdCancel);
    // The sheet was cancelled, yet both bits are set: the ticks go into the filter without waiting
    // for OK, and undoing them is left to the caller that began the edit.
    EXPECT_TRUE(filter.GetBit(0));
    EXPECT_TRUE(filter.GetBit(4));
    filter.CancelEdit();  // the caller's Cancel
    EXPECT_EQ((std::vector{filter.GetBit(0), filter.GetBit(1), filter.GetBit(4)}), (std::vector{false, true, false}));
}

}  // namespace
}  // namespace korvalin::mapwin::test

namespace korvalin::mapwin::test {
namespace {

/// A processing object's options as the page sees them.
struct Instance : OptionSettings {
    // The option is the NameId of its descriptor and the value a position in ValueNames: Add(20,
    // 1) sets "Filter" to "On". Nothing looks for an earlier setting of the same option, so add
    // each one once.
    void Add(std::uint16_t option, std::uint16_t value)
    {
        auto s = std::make_unique<CDEVOptionSetting>();
        s->Id = option;
        s->Value = value;
        Settings.push_back(std::move(s));
    }
};

TEST_F(SheetTest, OptionsPageShowsEachOptionsSettingsAndSetsOnlyWhatChanged)
{
    PRSInfo library;
    library.Strings.Add(10, "Channels");
    library.Strings.Add(11, "Mono");
    library.Strings.Add(12, "Stereo");
    library.Strings.Add(20, "Filter");
    library.Strings.Add(21, "Off");
    library.Strings.Add(22, "On");
    OptionDescriptorRecord channels, filter;
    channels.NameId = 10;
    channels.ValueNames = {11, 12};
    filter.NameId = 20;
    filter.ValueNames = {21, 22};
    Instance owner;
    owner.Add(10, 0);
    owner.Add(20, 1);

    CPRPPropPageOptions page(owner, nullptr, library, {&channels, &filter});
    uikit::RecordingWindowHost listHost(page.Options(), {200, 100});
    page.Initialise();
    EXPECT_EQ(page.Options().Items(), (std::vector<std::string>{"Channels", "Filter"}));
    EXPECT_EQ(page.Items(CPRPPropPageOptions::kSettingsId), (std::vector<std::string>{"Mono", "Stereo"}));
    EXPECT_EQ(page.CurSel(CPRPPropPageOptions::kSettingsId), 0);
    page.UserSelects(CPRPPropPageOptions::kSettingsId, 1);  // Stereo
    // Lands two pixels into the second row, "Filter". The settings list now holds that option's
    // values, so the page itself has to remember "Stereo" until OnApply.
    page.Options().OnLButtonDown(0, {2, HoverTipListBox::kItemHeight + 2});
    EXPECT_EQ(page.Items(CPRPPropPageOptions::kSettingsId), (std::vector<std::string>{"Off", "On"}));
    EXPECT_EQ(page.CurSel(CPRPPropPageOptions::kSettingsId), 1);
    EXPECT_EQ(owner.GetOptionValue(10), 0);  // nothing changes before OK
    page.OnApply();
    EXPECT_EQ(owner.GetOptionValue(10), 1);
    EXPECT_EQ(owner.GetOptionValue(20), 1);
}

}  // namespace
}  // namespace korvalin::mapwin::test
