// A global preset recalled through the real `comms`: the values reach every device the preset
// includes, a device missing from the network is named to the user and the others still take
// it, and a preset a device recalls brings the design and everything showing it back.
#include "tests/presets/PresetFixture.h"
#include "OnlineRoadSupport.h"

#include "document/DocCommands.h"
#include "mapwin/scripts/DocumentScriptHost.h"
#include "network/NetworkDeviceEntry.h"
#include "tests/document/FakeWindows.h"
#include "values/ValueKinds.h"

#include <csignal>
#include <thread>

namespace korvalin::test {
namespace {

using namespace std::chrono_literals;
using namespace testing_presets;

const char kDescription[] = R"([device]
type = 4780
name = Stage
id = 4B56000000000001
version = 110
option1 = 1
option2 = 1
check = 0x55
reportms = 100

[device]
type = 4780
name = Foyer
id = 4B56000000000002
version = 110
option1 = 1
option2 = 1
check = 0x55
reportms = 100
)";

/// Counts the changes its value tells its holders of, as a control showing it would.
class ShowingControl : public Possessor {
public:
    explicit ShowingControl(ObjectRegistry& registry) : Possessor(&registry) {}
    bool OnNotify(Possession*, PossessionNotice& notice) override
    {
        changes += notice.kind == kNoticeValueChanged ? 1 : 0;
        return true;
    }
    int changes = 0;
};

class PresetRecallOnlineTest : public PresetTest {
protected:
    void SetUp() override
    {
        PresetTest::SetUp();
        doc = Design({"Stage", "Foyer", "Attic"});
        for (CDEVDeviceInstance* device : doc->Network()->GetDevices()) {
            device->NeedsLoad = 0;
            device->DataCheckWord = 0x55;
        }
        online = std::make_unique<OnlineSide>(link, *doc->Network());
        ASSERT_TRUE(online->session.StartComms());
        CDEVNetworkServices& services = online->services;
        services.BroadcastSearch();
        ASSERT_TRUE(services.PumpUntil([&] { return services.FoundDevices().size() >= 2; }, kOnlineWait));
        RefreshDeviceLists(*doc->Network(), services.FoundDevices(), true, true);
        ASSERT_TRUE(SetHandle(services, 1, Device(0).BaseHandle));
        ASSERT_TRUE(SetHandle(services, 2, Device(1).BaseHandle));
        doc->Network()->RecomputeValueHandles();
        doc->SetWindows(&windows);
    }
    void TearDown() override
    {
        doc->SetWindows(nullptr);
        online.reset();
        doc.reset();
        PresetTest::TearDown();
    }
    CDEVDeviceInstance& Device(std::size_t i) { return *doc->Network()->GetDevices()[i]; }
    /// Waits until the device's report of its level gives `real` back to the design, whose
    /// copy is disturbed first, so only the device can bring it.
    bool DeviceHolds(CDEVDeviceInstance& device, double real)
    {
        CCOMManagedContinuous& level = Level(device);
        online->services.SubscribeValue(level);
        level.law.SetValue(real == 0.0 ? -1.0 : 0.0);
        return online->services.PumpUntil([&] { return level.law.GetValue() == real; }, kOnlineWait);
    }

    SimulatedNetworkFile file{kDescription};
    OnlineLinkHost link{file.Folder()};
    std::unique_ptr<CAPPKorvalinDoc> doc;
    std::unique_ptr<OnlineSide> online;
    testing_doc::FakeWindows windows;
};

TEST_F(PresetRecallOnlineTest, ARecallReachesEveryIncludedDeviceAndNamesTheOnesMissing)
{
    ASSERT_EQ(Device(0).Live, 1);
    ASSERT_EQ(Device(2).Live, 0) << "the attic is not on the network";
    Level(Device(0)).law.SetValue(-6.0);
    Level(Device(1)).law.SetValue(-12.0);
    CCOMPreset& preset = AddPreset(*doc, "Show");
    preset.Store();
    Level(Device(0)).law.SetValue(0.0);
    Level(Device(1)).law.SetValue(0.0);

    windows.comboSelection[1] = 0;
    doc->RouteCommand(doc_cmd::kRecallPreset);
    EXPECT_EQ(doc->currentPresetName, "Show");
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, "Preset \"Show\" was not recalled on these devices:\n" + Device(2).Path.GetText());
    EXPECT_TRUE(DeviceHolds(Device(0), -6.0));
    EXPECT_TRUE(DeviceHolds(Device(1), -12.0));

    // Left out, the attic is not missed; a device that has left the network is.
    preset.BeginDeviceSelection();
    preset.excludedDevices.push_back(&Device(2));
    preset.ApplyDeviceSelection();
    Simulate(comms::kSimLeave, 2);
    ASSERT_TRUE(online->services.PumpUntil([&] { return Device(1).Live == 0; }, kOnlineWait));
    ui.Clear();
    doc->RecallPreset(0);
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, "Preset \"Show\" was not recalled on these devices:\n" + Device(1).Path.GetText() +
                                      "\n\nDevices that need loading take the preset once loaded: press Load All in the "
                                      "Network View.");
}

// comms stopped during the recall for longer than the link waits for a write to be read (a
// machine under load): each device's values are offered again until comms takes them, and
// every device on the network holds them once it goes on; only the one not there is named.
TEST_F(PresetRecallOnlineTest, ARecallWhileCommsIsStoppedReachesEveryDeviceOnceItGoesOn)
{
    CCOMPreset& preset = AddPreset(*doc, "Show");
    const pid_t comms = online->session.Client()->ProcessId();
    double level = 0.0;
    for (const auto pause : {1300ms, 2500ms}) {
        level -= 6.0;
        Level(Device(0)).law.SetValue(level);
        Level(Device(1)).law.SetValue(level - 1.0);
        preset.Store();
        Level(Device(0)).law.SetValue(0.0);
        Level(Device(1)).law.SetValue(0.0);
        ui.Clear();
        ASSERT_EQ(::kill(comms, SIGSTOP), 0);
        std::thread resume([comms, pause] {
            std::this_thread::sleep_for(pause);
            ::kill(comms, SIGCONT);
        });
        doc->RecallPreset(0);
        resume.join();
        ASSERT_EQ(ui.Boxes().size(), 1u) << pause.count() << " ms";
        EXPECT_EQ(ui.Boxes()[0].text, "Preset \"Show\" was not recalled on these devices:\n" + Device(2).Path.GetText());
        EXPECT_TRUE(DeviceHolds(Device(0), level)) << pause.count() << " ms";
        EXPECT_TRUE(DeviceHolds(Device(1), level - 1.0)) << pause.count() << " ms";
    }
}

TEST_F(PresetRecallOnlineTest, ARecallOnDevicesAStoreLeftNeedingALoadKeepsTheDesignsValuesAndNamesThem)
{
    CDEVNetworkServices& services = online->services;
    CCOMManagedContinuous& level = Level(Device(0));
    level.law.SetValue(0.0);
    ASSERT_TRUE(services.SendValue(level));
    level.law.SetValue(-6.0);
    AddPreset(*doc, "Show").Store();
    // The network window sorts the devices again: the stored preset is not in their data yet.
    RefreshDeviceLists(*doc->Network(), services.FoundDevices(), true, true);
    ASSERT_EQ(Device(0).Live, 0);
    ASSERT_EQ(Device(0).NeedsLoad, 1);
    // The designer hears the rack's values, as it does after a load; the level is moved away.
    services.SubscribeDevice(Device(0));
    level.law.SetValue(0.0);

    std::vector<std::uint32_t> unsubscribed;
    online->host.watch = [&](const DeviceMessage& message) {
        if (message.Type() == kMsgUnsubscribe)
            unsubscribed.push_back(message.Destination());
    };
    doc->RecallPreset(0);
    online->host.watch = nullptr;
    EXPECT_EQ(level.law.GetValue(), -6.0);
    // What the rack still holds would come back over the recalled values: it reports no more
    // until it is loaded.
    EXPECT_NE(std::find(unsubscribed.begin(), unsubscribed.end(), Device(0).BaseHandle), unsubscribed.end());
    ASSERT_EQ(ui.Boxes().size(), 1u);
    const std::string& text = ui.Boxes()[0].text;
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NE(text.find("\n" + Device(i).Path.GetText()), std::string::npos) << text;
    EXPECT_NE(text.find("Load All"), std::string::npos) << text;
    EXPECT_EQ(Device(0).MissedPreset, "Show");

    // Loaded and live again, the rack takes the next recall and leaves the network report; the
    // attic, still not on the network, stays in it.
    Device(0).SetNeedsLoad(false);
    RefreshDeviceLists(*doc->Network(), services.FoundDevices(), true, true);
    ASSERT_EQ(Device(0).Live, 1);
    doc->RecallPreset(0);
    EXPECT_EQ(Device(0).MissedPreset, "");
    EXPECT_EQ(Device(2).MissedPreset, "Show");
}

TEST_F(PresetRecallOnlineTest, APresetRecalledFromAControlReachesTheDevicesAndNamesTheOnesMissing)
{
    Level(Device(0)).law.SetValue(-9.0);
    Level(Device(1)).law.SetValue(-3.0);
    AddPreset(*doc, "Show").Store();
    Level(Device(0)).law.SetValue(0.0);
    Level(Device(1)).law.SetValue(0.0);

    // What a preset button, combo or script on a map window runs.
    mapwin::DocumentScriptHost host(*doc);
    ASSERT_TRUE(mapwin::RunActionScript("PRESET Show", host));
    EXPECT_EQ(doc->currentPresetName, "Show");
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, "Preset \"Show\" was not recalled on these devices:\n" + Device(2).Path.GetText());
    EXPECT_TRUE(DeviceHolds(Device(0), -9.0));
    EXPECT_TRUE(DeviceHolds(Device(1), -3.0));
}

TEST_F(PresetRecallOnlineTest, APresetRecalledOnADeviceBringsTheDesignAndItsControlsBack)
{
    Level(Device(0)).law.SetValue(-6.0);
    AddPreset(*doc, "Show").Store();
    AddPreset(*doc, "Dark");
    Level(Device(0)).law.SetValue(0.0);
    ShowingControl control(doc->Registry());
    doc->Registry().Lookup(Level(Device(0)), &control);
    online->services.onPresetRecalled = [&](std::uint16_t group, std::uint16_t index) {
        doc->OnPresetRecalledOnDevice(group, index);
    };

    // The device keeps the design preset 0 and recalls it: the design follows, nothing goes back.
    Simulate(comms::kSimStorePreset, 1, Words({0x00000000}));
    Simulate(comms::kSimRecallPreset, 1, Words({0x00000000}));
    ASSERT_TRUE(online->services.PumpUntil([&] { return Level(Device(0)).law.GetValue() == -6.0; }, kOnlineWait));
    EXPECT_GT(control.changes, 0);
    EXPECT_TRUE(ui.Boxes().empty());
    control.ReleaseAll();
}

}  // namespace
}  // namespace korvalin::test
