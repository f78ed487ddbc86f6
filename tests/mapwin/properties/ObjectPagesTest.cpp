// The object pages: a device renamed to nothing, to a name too long for the device, or to
// another device's name, or an event-log filter that forgets a class's ticks, would reach the
// network as the operator never meant it.
#include "SheetFixture.h"

#include "mapwin/properties/ObjectPages.h"
#include "network/EventFilterBits.h"

namespace korvalin::mapwin::test {
namespace {

class DevicePageTest : public SheetTest {
protected:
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
    EXPECT_EQ(SoftwareVersionText(205, "DSP", "Rev B"), "2.05 DSP Rev B");
    EXPECT_EQ(SoftwareVersionText(0x80000000u, "DSP", "Rev B"), "Unknown");
    EXPECT_EQ(HardwareVersionText(3), "3");
    EXPECT_EQ(HardwareVersionText(std::nullopt), "Unknown");
}

TEST_F(SheetTest, FilterPageListsDefinedEventsAndKeepsEachClassesTicks)
{
    CEventFilterBits filter;
    filter.Resize(6, false, true);
    const std::vector<std::uint8_t> mask{0x3B};  // event 2 is not defined for this model
    filter.ShareMask(&mask, 6);
    filter.SetBit(1, true);
    std::vector<EventClassEntry> classes{{"Power", {{"On", 0}, {"Off", 1}, {"Fan", 2}}},
                                         {"Audio", {{"Clip", 3}, {"Mute", 4}, {"Loss", 5}}}};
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
        page.UserSelects(CPRPPropPageEventFilter::kClassListId, 0);
        EXPECT_EQ(page.Events().State(0), 1);
        s.PressCancel();
    });
    EXPECT_EQ(sheet.DoModal(), uikit::kIdCancel);
    EXPECT_TRUE(filter.GetBit(0));
    EXPECT_TRUE(filter.GetBit(4));
    filter.CancelEdit();  // the caller's Cancel
    EXPECT_EQ((std::vector{filter.GetBit(0), filter.GetBit(1), filter.GetBit(4)}), (std::vector{false, true, false}));
}

}  // namespace
}  // namespace korvalin::mapwin::test
