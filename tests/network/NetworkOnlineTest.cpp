// The network online through the real `comms`: a search reconciled with the design, handles
// acknowledged only by the device asked, values moved in the design coming back as the
// device's reports, values the device changes followed by the design, periodic reports, and
// each fault a device can show (lost reply, busy, leaving, error report, network change).
#include "NetworkFixture.h"
#include "OnlineRoadSupport.h"

#include "comms/DeviceValues.h"
#include "network/DeviceData.h"
#include "network/NetworkDeviceEntry.h"
#include "values/ValueKinds.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace korvalin::test {
namespace {

using namespace std::chrono_literals;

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

[device]
type = 4780
name = Attic
id = 4B56000000000003
version = 110
)";

class CountingHolder : public Possessor {
public:
    explicit CountingHolder(ObjectRegistry& registry) : Possessor(&registry) {}
    bool OnNotify(Possession*, PossessionNotice& notice) override
    {
        if (notice.kind == kNoticeValueChanged)
            ++changes;
        return true;
    }
    int changes = 0;
};

class NetworkOnlineTest : public NetworkTest {
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        session = std::make_unique<CommsSession>(linkHost);
        networkHost = std::make_unique<CDEVSessionHost>(*session);
        services = std::make_unique<CDEVNetworkServices>(*network, *networkHost);
        networkHost->Attach(services.get());
        linkHost.networkHost = networkHost.get();
        stage = network->CreateDevice(kProcessor, CAES24Path("", "Stage", ""));
        foyer = network->CreateDevice(kProcessor, CAES24Path("", "Foyer", ""));
        lobby = network->CreateDevice(kPanel, CAES24Path("", "Lobby", ""));
        for (CDEVDeviceInstance* d : {stage, foyer, lobby}) {
            d->NeedsLoad = 0;
            d->DataCheckWord = 0x55;
        }
        ASSERT_TRUE(session->StartComms()) << (ui.Boxes().empty() ? "" : ui.Boxes().back().text);
    }
    void TearDown() override
    {
        session->StopComms();
        services.reset();
        networkHost.reset();
        session.reset();
        NetworkTest::TearDown();
    }

    bool Search(std::size_t count)
    {
        services->ClearFoundDevices();
        services->BroadcastSearch();
        return services->PumpUntil([&] { return services->FoundDevices().size() >= count; }, kOnlineWait);
    }
    CCOMManagedContinuous* MasterLevel(CDEVDeviceInstance* device)
    {
        for (CCOMManagedAES24Link* v : network->GetValues())
            if (v->GetDevice() == device && (v->methodCode & 0xFFFF) == 1)
                return dynamic_cast<CCOMManagedContinuous*>(v);
        return nullptr;
    }
    void Move(CCOMManagedContinuous& value, double real)
    {
        // As a fader does: the law takes the value, then everyone hears it changed.
        value.law.SetValue(real);
        PossessionValueNotice changed(kNoticeValueChanged, 0);
        changed.isReal = 1;
        changed.realValue = real;
        value.Notify(changed, nullptr, true);
    }
    /// Reconciles and gives every matched device its handle.
    void GoOnline()
    {
        ASSERT_TRUE(Search(3));
        RefreshDeviceLists(*network, services->FoundDevices(), true, true);
        ASSERT_EQ(stage->Live, 1);
        ASSERT_TRUE(SetHandle(*services, 1, stage->BaseHandle));
        ASSERT_TRUE(SetHandle(*services, 2, foyer->BaseHandle));
        // A load gives the values of a device with a program their handles.
        network->RecomputeValueHandles();
    }

    SimulatedNetworkFile file{kDescription};
    OnlineLinkHost linkHost{file.Folder()};
    std::unique_ptr<CommsSession> session;
    std::unique_ptr<CDEVSessionHost> networkHost;
    std::unique_ptr<CDEVNetworkServices> services;
    CDEVDeviceInstance* stage = nullptr;
    CDEVDeviceInstance* foyer = nullptr;
    CDEVDeviceInstance* lobby = nullptr;
};

TEST_F(NetworkOnlineTest, ASearchIsReconciledWithARenamedAMissingAndAnExtraDevice)
{
    // Rename the foyer at the device, then search.
    auto id = SimulatedId(2);
    std::vector<std::uint8_t> rename(id.begin(), id.end());
    rename.resize(8 + 32, 0);
    std::memcpy(rename.data() + 8, "Foyer West", 10);
    services->ExpectAck(CDEVNetworkServices::AckKind::Handle, 0xFFFFFFFFu);
    CommsEndpoint::Route(CommsEndpoint::kLinkId,
                         DeviceMessage(kBroadcastHandle, 0, kMsgSetName, rename.data(), rename.size()));
    ASSERT_TRUE(services->WaitForAck(CDEVNetworkServices::AckKind::Handle, 5s));
    ASSERT_TRUE(Search(3));

    DeviceLists lists = RefreshDeviceLists(*network, services->FoundDevices(), true, true);
    auto names = [&](std::int32_t state) {
        std::vector<std::string> out;
        for (const NetworkDeviceEntry* e : lists.InState(state))
            out.push_back(e->path.GetText());
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(names(NetworkDeviceEntry::kMatched), (std::vector<std::string>{"Stage"}));
    EXPECT_EQ(names(NetworkDeviceEntry::kNotOnNetwork), (std::vector<std::string>{"Foyer", "Lobby"}));
    EXPECT_EQ(names(NetworkDeviceEntry::kNotInDesign), (std::vector<std::string>{"Attic", "Foyer West"}));
    EXPECT_EQ(stage->Live, 1);
    EXPECT_EQ(stage->NetworkInformation.deviceId, SimulatedId(1));
    EXPECT_EQ(foyer->NetworkInformation.present, 0);
}

TEST_F(NetworkOnlineTest, ValuesTravelBothWays)
{
    GoOnline();
    CCOMManagedContinuous* level = MasterLevel(stage);
    ASSERT_NE(level, nullptr);
    CountingHolder holder(registry);
    registry.Lookup(*level, &holder);
    services->SubscribeValue(*level);

    // Moved in the design: the device takes it and its report comes back. The design's copy
    // is disturbed quietly afterwards, so only the device's report can bring -6 back.
    Move(*level, -6.0);
    const int moved = holder.changes;
    level->law.SetValue(0.0);
    ASSERT_TRUE(services->PumpUntil([&] { return level->law.GetValue() == -6.0; }, kOnlineWait));
    EXPECT_GT(holder.changes, moved);

    // Changed at the device: the design follows.
    auto set = Words({static_cast<std::uint32_t>(level->parameterAddress), level->GetValueKey()});
    set.insert(set.end(), {0xFD, 0x00});
    Simulate(comms::kSimSetValue, 1, set);
    ASSERT_TRUE(services->PumpUntil([&] { return level->law.GetValue() == -3.0; }, kOnlineWait));

    // While subscribed the device keeps reporting.
    const int before = holder.changes;
    EXPECT_TRUE(services->PumpUntil([&] { return holder.changes >= before + 3; }, kOnlineWait));
    holder.ReleaseAll();
}

TEST_F(NetworkOnlineTest, ADesignCompiledAndLoadedThroughTheServicesHoldsItsFilesAndMovesItsValues)
{
    ASSERT_TRUE(Search(3));
    RefreshDeviceLists(*network, services->FoundDevices(), true, true);
    ASSERT_EQ(stage->Live, 1);
    ASSERT_EQ(foyer->Live, 1);
    // A small design: a gain object in each processor, not compiled yet.
    for (CDEVDeviceInstance* device : {stage, foyer})
        network->AddProcessingObject(kGain, device->Configurations.front().get(), device);

    // Compiled, then loaded through the services: every acknowledgement and transfer reply
    // reaches the loader through the services' dispatcher.
    services->Loader().Waits().loadAckWait = 20s;
    std::string error;
    ASSERT_TRUE(services->LoadDevices({stage, foyer}, error)) << error;
    for (CDEVDeviceInstance* device : {stage, foyer}) {
        SCOPED_TRACE(device->Path.GetText());
        EXPECT_EQ(device->NeedsCompile, 0);
        EXPECT_EQ(device->NeedsLoad, 0);
        ASSERT_FALSE(device->Configurations.front()->CompiledImage.empty());
        // Built again from the design, the files give the word its load acknowledgement reported.
        EXPECT_EQ(device->DataCheckWord, ExpectedDataCheckWord(*network, *device));
    }

    // A value moved in the design comes back as the loaded device's report.
    CCOMManagedContinuous* level = MasterLevel(foyer);
    ASSERT_NE(level, nullptr);
    services->SubscribeValue(*level);
    Move(*level, -9.0);
    level->law.SetValue(0.0);
    EXPECT_TRUE(services->PumpUntil([&] { return level->law.GetValue() == -9.0; }, kOnlineWait));
}

TEST_F(NetworkOnlineTest, ALostOrLateAcknowledgementIsWaitedForWithinItsBound)
{
    GoOnline();
    // The next handle acknowledgement is lost: the wait ends at its bound, then a retry succeeds.
    Simulate(comms::kSimLoseReplies, 1, Words({kMsgHandleAck, 1}));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(SetHandle(*services, 1, stage->BaseHandle, 300ms));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_TRUE(SetHandle(*services, 1, stage->BaseHandle));

    // A busy device answers late: a short wait fails, a long one sees it. Late by far more than
    // a loaded machine may hold the designer off between its send and its first look.
    Simulate(comms::kSimBusy, 1, Words({3000}));
    EXPECT_FALSE(SetHandle(*services, 1, stage->BaseHandle, 50ms));
    services->ExpectAck(CDEVNetworkServices::AckKind::Handle, stage->BaseHandle);
    EXPECT_TRUE(services->WaitForAck(CDEVNetworkServices::AckKind::Handle, kOnlineWait));
    Simulate(comms::kSimBusy, 1, Words({0}));

    // Another device's acknowledgement does not complete a wait for this one.
    services->ExpectAck(CDEVNetworkServices::AckKind::Handle, stage->BaseHandle);
    auto id = SimulatedId(2);
    std::vector<std::uint8_t> payload(id.begin(), id.end());
    auto word = Words({foyer->BaseHandle});
    payload.insert(payload.end(), word.begin(), word.end());
    CommsEndpoint::Route(CommsEndpoint::kLinkId,
                         DeviceMessage(kBroadcastHandle, 0, kMsgSetHandle, payload.data(), payload.size()));
    EXPECT_FALSE(services->WaitForAck(CDEVNetworkServices::AckKind::Handle, 500ms));
}

TEST_F(NetworkOnlineTest, ADeviceLeavesReportsAnErrorRecallsAPresetAndTheNetworkChanges)
{
    GoOnline();
    Simulate(comms::kSimLeave, 1);
    ASSERT_TRUE(services->PumpUntil([&] { return stage->NetworkInformation.notResponding == 1; }, kOnlineWait));
    // Gone: it answers nothing.
    EXPECT_FALSE(SetHandle(*services, 1, stage->BaseHandle, 300ms));
    Simulate(comms::kSimRejoin, 1);
    ASSERT_TRUE(services->PumpUntil([&] { return stage->NetworkInformation.notResponding == 0; }, kOnlineWait));

    auto error = std::vector<std::uint8_t>{0x00, 0x82};
    auto words = Words({0x12345678, 42});
    error.insert(error.end(), words.begin(), words.end());
    Simulate(comms::kSimError, 1, error);
    ASSERT_TRUE(services->PumpUntil([&] { return !services->DeviceErrors().empty(); }, kOnlineWait));
    EXPECT_EQ(services->LastDeviceError(), "Failed to allocate memory <Stage>\n12345678.0000002a\n");

    std::vector<std::pair<int, int>> recalled;
    services->onPresetRecalled = [&](std::uint16_t g, std::uint16_t i) { recalled.emplace_back(g, i); };
    Simulate(comms::kSimStorePreset, 2, Words({0x00020005}));
    Simulate(comms::kSimRecallPreset, 2, Words({0x00020005}));
    ASSERT_TRUE(services->PumpUntil([&] { return !recalled.empty(); }, kOnlineWait));
    EXPECT_EQ(recalled.front(), std::make_pair(2, 5));

    // The network changed: the link stops and the user is asked; Cancel stays offline.
    ui.QueueAnswer(platform::MessageBoxResult::Cancel);
    Simulate(comms::kSimNetworkChanged, 3);
    ASSERT_TRUE(services->PumpUntil([&] { return !session->IsOnline(); }, kOnlineWait));
    EXPECT_EQ(ui.Boxes().back().text, "Korvalin has detected a change on the network. \n\nClick 'Ok' to go back online.");
}

}  // namespace
}  // namespace korvalin::test

namespace korvalin::test {
namespace {

/// The file-transfer engine as the services see it, answering from a simulated device's values.
class DeviceFilesFromValues : public CDEVDeviceFiles {
public:
    explicit DeviceFilesFromValues(const comms::DeviceValues& values) : values_(values) {}
    bool ReadSystemFile(std::uint32_t handle, std::uint16_t number, std::vector<std::uint8_t>& out,
                        std::string& text) override
    {
        reads.emplace_back(handle, number);
        text = fail ? "Ftp Failed:Timed out" : "Ftp Ok";
        if (!fail)
            out = values_.ParameterValueBlock();
        return !fail;
    }
    bool SendSystemFile(std::uint32_t handle, std::uint16_t number, std::span<const std::uint8_t> bytes,
                        std::string& text) override
    {
        sent.emplace_back(handle, number);
        sentBytes.assign(bytes.begin(), bytes.end());
        text = "Ftp Ok";
        return true;
    }
    void PollCompletion() override { ++polls; }
    std::vector<std::pair<std::uint32_t, std::uint16_t>> reads, sent;
    std::vector<std::uint8_t> sentBytes;
    int polls = 0;
    bool fail = false;

private:
    const comms::DeviceValues& values_;
};

class RecordingPoller : public CDEVLogPolling {
public:
    void SetActive(bool active) override { states.push_back(active); }
    bool Tick() override { return ++ticks == 2; }
    std::vector<bool> states;
    int ticks = 0;
};

TEST_F(NetworkOnlineTest, TheDevicesValuesReadBackAsItsParameterFile)
{
    GoOnline();
    CCOMManagedContinuous* level = MasterLevel(stage);
    CCOMManagedAES24Link* mute = nullptr;
    for (CCOMManagedAES24Link* v : network->GetValues())
        if (v->GetDevice() == stage && v->methodCode == 2)
            mute = v;
    ASSERT_TRUE(level && mute);

    // The device's values as it keeps them: a level, a mute and one the design lacks.
    comms::DeviceValues device;
    const auto handle = static_cast<std::uint32_t>(level->parameterAddress);
    device.Set(handle, level->GetValueKey(), std::vector<std::uint8_t>{0xF4, 0x00});
    device.Set(handle, mute->GetValueKey(), std::vector<std::uint8_t>{0x00, 0x01});
    device.Set(0x0ABCDE, 0x01000001, std::vector<std::uint8_t>{0x00, 0x07});
    auto block = device.ParameterValueBlock();
    std::vector<std::uint8_t> start(block.begin(), block.begin() + 12);
    EXPECT_EQ(start, (std::vector<std::uint8_t>{'D', 'F', 0, 0, 0, 0x2A, 0xFF, 0xFF, 0xFF, 0xFF, 0, 2}));
    EXPECT_EQ(std::vector<std::uint8_t>(block.end() - 6, block.end()),
              (std::vector<std::uint8_t>{'*', '*', 0, 0, 0, 0}));

    DeviceFilesFromValues files(device);
    RecordingPoller poller;
    services->SetDeviceFiles(&files);
    services->SetLogPolling(&poller);
    std::string why;
    ASSERT_TRUE(services->ReadDeviceValues(*stage, why));
    EXPECT_DOUBLE_EQ(level->law.GetValue(), -12.0);
    EXPECT_EQ(mute->intValue, 1);
    EXPECT_EQ(files.reads, (std::vector<std::pair<std::uint32_t, std::uint16_t>>{{stage->BaseHandle, 2}}));
    EXPECT_EQ(poller.states, (std::vector<bool>{false, true}));  // paused while reading

    // A failed read applies nothing and still resumes polling.
    files.fail = true;
    level->law.SetValue(0.0);
    EXPECT_FALSE(services->ReadDeviceValues(*stage, why));
    EXPECT_DOUBLE_EQ(level->law.GetValue(), 0.0);
    EXPECT_EQ(poller.states.back(), true);
    EXPECT_EQ(ui.WaitCursorDepth(), 0);

    // The parameter file goes out as system file 2, polling paused; the tick polls both.
    std::string text;
    EXPECT_TRUE(services->SendParameterFile(stage->BaseHandle, block, text));
    EXPECT_EQ(files.sent.back(), std::make_pair(stage->BaseHandle, std::uint16_t{2}));
    EXPECT_EQ(files.sentBytes, block);
    EXPECT_FALSE(services->OnTimerTick());
    EXPECT_TRUE(services->OnTimerTick());  // the poller found new events
    EXPECT_EQ(files.polls, 2);
    services->SetDeviceFiles(nullptr);
    services->SetLogPolling(nullptr);
}

TEST_F(NetworkOnlineTest, APresetRecalledFromTheDesignReachesTheDeviceAndItsValuesComeBack)
{
    GoOnline();
    CCOMManagedContinuous* level = MasterLevel(stage);
    services->SubscribeValue(*level);
    const auto handle = static_cast<std::uint32_t>(level->parameterAddress);
    auto set = [&](std::uint8_t high) {
        auto args = Words({handle, level->GetValueKey()});
        args.insert(args.end(), {high, 0x00});
        Simulate(comms::kSimSetValue, 1, args);
    };
    set(0xF8);  // -8 dB at the device, kept as design preset 4
    ASSERT_TRUE(services->PumpUntil([&] { return level->law.GetValue() == -8.0; }, kOnlineWait));
    Simulate(comms::kSimStorePreset, 1, Words({4}));
    set(0x02);
    ASSERT_TRUE(services->PumpUntil([&] { return level->law.GetValue() == 2.0; }, kOnlineWait));
    services->SendPresetRecall(4);
    EXPECT_TRUE(services->PumpUntil([&] { return level->law.GetValue() == -8.0; }, kOnlineWait));
}

}  // namespace
}  // namespace korvalin::test
