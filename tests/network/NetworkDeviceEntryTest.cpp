// The designed and found devices side by side: how they are compared, sorted into the
// window's four lists, and what the network's report writes back into the design; and the
// hand-over of background resource checks to the configurations they belong to.
#include "NetworkFixture.h"

#include "network/NetworkDeviceEntry.h"
#include "network/NetworkServices.h"

#include <cstring>

namespace korvalin::test {
namespace {

constexpr std::uint16_t kAnnounced4780 = 4780;  // the 4760II (773) as the network names it
constexpr std::uint16_t kAnnouncedPanel = 4730;

FoundDeviceRecord Found(const std::string& name, std::uint16_t typeCode, std::uint8_t id, std::uint16_t check = 0x55,
                        std::uint16_t option1 = 1, std::uint16_t option2 = 1)
{
    FoundDeviceRecord r;
    std::memcpy(r.name.data(), name.data(), std::min<std::size_t>(name.size(), 21));
    r.typeCode = typeCode;
    r.id[7] = id;
    r.applicationVersion = 146;
    r.secondVersion = 115;
    r.firstText = "Main";
    r.dataCheckWord = check;
    r.firstOption = option1;
    r.secondOption = option2;
    r.loadCounter = 9;
    r.hardware = 0x10;
    return r;
}

class ReconcileTest : public NetworkTest {
protected:
    CDEVDeviceInstance* Device(std::uint32_t type, const std::string& name)
    {
        CDEVDeviceInstance* d = network->CreateDevice(type, CAES24Path("", name, ""));
        EXPECT_NE(d, nullptr);
        d->NeedsLoad = 0;
        d->DataCheckWord = 0x55;
        return d;
    }
    static std::vector<std::string> Names(const DeviceLists& lists, std::int32_t state)
    {
        std::vector<std::string> names;
        for (const NetworkDeviceEntry* e : lists.InState(state))
            names.push_back(e->path.GetText());
        return names;
    }
};

TEST_F(ReconcileTest, TheTypeCodeMapAndTheOptionsOfFoundEntries)
{
    struct Case {
        std::uint16_t code;
        std::int32_t type;
        std::size_t options;
    };
    const Case cases[] = {{4700, 0x303, 1}, {4730, 0x304, 0}, {4760, 0x300, 2},     {4780, 0x305, 2},
                          {0x305, 0x305, 2}, {0xA000, 0x400, 0}, {0xA005, 0x405, 0}, {0xA014, 0x406, 0},
                          {0xA015, 0x407, 0}, {0xA006, -1, 0},   {1234, -1, 0}};
    for (const Case& c : cases) {
        NetworkDeviceEntry e = NetworkDeviceEntry::FromFound(Found("X", c.code, 1));
        EXPECT_EQ(e.deviceType, c.type) << c.code;
        EXPECT_EQ(e.options.size(), c.options) << c.code;
    }
    // The 4700's one option is bit 0 of its hardware word, which is then cleared.
    FoundDeviceRecord small = Found("S", 4700, 2);
    small.hardware = 0x0103;
    NetworkDeviceEntry e = NetworkDeviceEntry::FromFound(small);
    ASSERT_EQ(e.options.size(), 1u);
    EXPECT_EQ(e.options[0].value, 1);
    EXPECT_EQ(e.hardwareWord, 0x0102u);
    EXPECT_EQ(e.path.GetText(), "S");
    EXPECT_EQ(e.state, NetworkDeviceEntry::kUnmatched);
}

TEST_F(ReconcileTest, CompareRules)
{
    NetworkDeviceEntry d, f;
    d.path.SetDeviceName("A");
    f.path.SetDeviceName("B");
    EXPECT_EQ(Compare(d, f), 3);
    f.path.SetDeviceName("A");
    d.deviceType = 0x305;
    f.deviceType = 0x300;
    EXPECT_EQ(Compare(d, f), 2);
    f.deviceType = 0x305;
    d.AddOption(2, 0);
    EXPECT_EQ(Compare(d, f), 4);
    f.AddOption(3, 0);
    EXPECT_EQ(Compare(d, f), 4);  // unequal without the flag
    d.options[0].flags = NetworkDeviceEntry::kOptionMayExceed;
    EXPECT_EQ(Compare(d, f), 0);  // the network offers more: fine (no device: no configuration)
    f.options[0].value = 1;
    EXPECT_EQ(Compare(d, f), 4);  // less than the design asks

    // With a device that has a configuration class: the check words decide.
    CDEVDeviceInstance* device = Device(kProcessor, "A");
    NetworkDeviceEntry designed = NetworkDeviceEntry::FromDesign(*device);
    NetworkDeviceEntry found = NetworkDeviceEntry::FromFound(Found("A", kAnnounced4780, 1));
    ASSERT_EQ(designed.options.size(), found.options.size());
    EXPECT_EQ(Compare(designed, found), 0);
    found.dataCheckWord = 0x56;
    EXPECT_EQ(Compare(designed, found), 1);
    found.dataCheckWord = designed.dataCheckWord = 0;
    EXPECT_EQ(Compare(designed, found), 1);
    device->NeedsLoad = 1;
    EXPECT_EQ(Compare(designed, found), 1);
    EXPECT_EQ(designed.loadCount, 9u);
    EXPECT_EQ(device->LoadCounter, 9);

    // A device without a configuration class: its check words do not count.
    CDEVDeviceInstance* panel = Device(kPanel, "P");
    panel->ConfigurationClass = nullptr;
    panel->DataCheckWord = 0;
    NetworkDeviceEntry panelEntry = NetworkDeviceEntry::FromDesign(*panel);
    EXPECT_EQ(Compare(panelEntry, NetworkDeviceEntry::FromFound(Found("P", kAnnouncedPanel, 3, 0))), 0);
}

TEST_F(ReconcileTest, ARenamedAMissingAndAnExtraDevice)
{
    CDEVDeviceInstance* stage = Device(kProcessor, "Stage");
    CDEVDeviceInstance* foyer = Device(kProcessor, "Foyer");
    CDEVDeviceInstance* lobby = Device(kPanel, "Lobby");
    CDEVDeviceInstance* studio = Device(kProcessor, "Studio");
    studio->NeedsLoad = 1;
    CDEVDeviceInstance* odd = Device(kProcessor, "Odd");
    foyer->SoftwareVersion = 140;
    std::vector<FoundDeviceRecord> found = {
        Found("Stage", kAnnounced4780, 1),
        Found("Foyer Renamed", kAnnounced4780, 2),  // renamed at the device
        Found("Attic", kAnnounced4780, 3),          // not in the design
        Found("Studio", kAnnounced4780, 4),
        Found("Odd", 1234, 5),                      // a type the table lacks
        Found("Stage", kAnnounced4780, 6),          // a second device of the same name
    };
    DeviceLists lists = RefreshDeviceLists(*network, found, true, true);

    EXPECT_EQ(Names(lists, NetworkDeviceEntry::kMatched), (std::vector<std::string>{"Stage"}));
    EXPECT_EQ(Names(lists, NetworkDeviceEntry::kNeedsLoad), (std::vector<std::string>{"Studio"}));
    EXPECT_EQ(Names(lists, NetworkDeviceEntry::kNotOnNetwork), (std::vector<std::string>{"Foyer", "Lobby", "Odd"}));
    EXPECT_EQ(Names(lists, NetworkDeviceEntry::kNotInDesign),
              (std::vector<std::string>{"Foyer Renamed", "Attic", "Odd", "Stage"}));
    EXPECT_TRUE(lists.loadAllEnabled);
    EXPECT_STREQ(DeviceListTitle(NetworkDeviceEntry::kNotOnNetwork), "Not Found in Network:");
    EXPECT_STREQ(DeviceListTitle(NetworkDeviceEntry::kNeedsLoad), "Needs loading:");

    // The matched device took the network's information and is live; the first "Stage" won.
    EXPECT_EQ(stage->Live, 1);
    EXPECT_EQ(stage->NetworkInformation.present, 1);
    EXPECT_EQ(stage->NetworkInformation.deviceId[7], 1);
    EXPECT_EQ(stage->SoftwareVersion, 146);
    EXPECT_EQ(stage->NetworkInformation.requiredDesignerVersion, 115);
    EXPECT_EQ(stage->NetworkInformation.versionText1, "Main");
    const NetworkDeviceEntry* matched = lists.InState(NetworkDeviceEntry::kMatched)[0];
    EXPECT_EQ(matched->device, stage);
    EXPECT_EQ(matched->networkChecksum, 0u);
    // The one that needs loading took the network's load counter and is not live.
    EXPECT_EQ(studio->Live, 0);
    EXPECT_EQ(studio->LoadCounter, 9);
    EXPECT_EQ(studio->NetworkInformation.present, 1);
    // Those not on the network are marked so.
    for (CDEVDeviceInstance* d : {foyer, lobby, odd}) {
        EXPECT_EQ(d->NetworkInformation.present, 0);
        EXPECT_EQ(d->SoftwareVersion, 0xFFFF);
        EXPECT_EQ(d->Live, 0);
    }

    // Offline, or nothing to load: "Load All" is not offered. No devices found: all missing.
    EXPECT_FALSE(RefreshDeviceLists(*network, found, false, false).loadAllEnabled);
    DeviceLists none = RefreshDeviceLists(*network, {}, false, true);
    EXPECT_EQ(none.InState(NetworkDeviceEntry::kNotOnNetwork).size(), 5u);
    EXPECT_FALSE(none.loadAllEnabled);
    EXPECT_EQ(stage->NetworkInformation.present, 0);
}

TEST_F(ReconcileTest, DifferentOptionsListTheDeviceAsDiffering)
{
    CDEVDeviceInstance* stage = Device(kProcessor, "Stage");
    stage->Live = 1;
    DeviceLists lists = RefreshDeviceLists(*network, {Found("Stage", kAnnounced4780, 1, 0x55, 0, 0)}, true, true);
    EXPECT_EQ(Names(lists, NetworkDeviceEntry::kDiffers), (std::vector<std::string>{"Stage"}));
    // The found device is taken by the design's, so it is not listed a second time.
    EXPECT_TRUE(lists.InState(NetworkDeviceEntry::kNotInDesign).empty());
    EXPECT_EQ(stage->Live, 0);
}

TEST_F(ReconcileTest, OnlyTheLaterOfTwoChecksReachesItsConfiguration)
{
    CDEVDeviceInstance* stage = Device(kProcessor, "Stage");
    ASSERT_FALSE(stage->Configurations.empty());
    CDEVConfigurationInstance& configuration = *stage->Configurations[0];
    std::vector<std::string> shown;
    {
        CDEVBackgroundCompile checks(*network, [&](CDEVConfigurationInstance& c, const ResourceCheckResult& r) {
            shown.push_back(c.Name + "@" + r.DevicePath);
        });
        EXPECT_FALSE(checks.CompleteBackgroundCompile());
        // An edit queues the check; a second queued before the first ends gives one result.
        configuration.QueueResourceCheck();
        configuration.QueueResourceCheck();
        checks.WaitForChecks();
        // The finished checks ask the event loop for their completion: no idle step, no mouse.
        ui.RunPosted();
        EXPECT_EQ(shown, (std::vector<std::string>{"Default@Stage"}));
        EXPECT_FALSE(checks.CompleteBackgroundCompile()) << "handed over already";
        // A result whose device is gone is dropped.
        configuration.QueueResourceCheck();
        checks.WaitForChecks();
        network->RenameDevice(stage, CAES24Path("", "Elsewhere", ""));
        ui.RunPosted();
        EXPECT_FALSE(checks.CompleteBackgroundCompile());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Default@Stage"}));
}

}  // namespace
}  // namespace korvalin::test
