// Loading designed devices into our simulated devices: the sections in their order, the files
// the devices keep (byte for byte and by CRC), the acknowledgements, and every way a load can
// fail without leaving the device marked as loaded.

#include "comms/DeviceEventLog.h"
#include "config/CompileGraph.h"
#include "network/DeviceData.h"
#include "network/LoadDevice.h"
#include "panel/pages/PanelDeviceData.h"
#include "platform/WireBytes.h"
#include "values/ManagedValue.h"
#include "values/PresetStores.h"
#include "tests/network/NetworkFixture.h"
#include "tests/network/SimulatedDevices.h"

#include <gtest/gtest.h>

#include <thread>

namespace korvalin::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kIdA = "0a0b0c0d0e0f0001";
constexpr const char* kIdB = "0a0b0c0d0e0f0002";
constexpr const char* kIdPanel = "0a0b0c0d0e0f0003";

DeviceId IdOf(const comms::SimulatedDevice& device)
{
    return device.Settings().id;
}

class LoadDeviceTest : public NetworkTest {
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        platform::SetUi(&pumping);
    }
    void TearDown() override
    {
        loader.reset();
        transfer.reset();
        devices.reset();
        NetworkTest::TearDown();
    }

    void MakeNetwork(const std::string& faultsOfA = {})
    {
        devices = std::make_unique<SimulatedDevices>(DeviceText("4780", "A", kIdA, faultsOfA) +
                                                     DeviceText("4780", "B", kIdB) +
                                                     DeviceText("4730", "P", kIdPanel));
        transfer = std::make_unique<CDEVFileTransfer>(*devices, nullptr);
        // Waits long enough that a loaded machine never makes a request go twice; the tests
        // that expect silence shorten them.
        transfer->Waits().replyWait = 150ms;
        loader = std::make_unique<CDEVDeviceLoader>(*network, *devices, *transfer);
        loader->Waits().handleTry = 2000ms;
        loader->Waits().loadAckWait = 5000ms;
        devices->dispatch = [this](const DeviceMessage& m) { loader->Dispatch(m.Source(), m.Type(), m.Payload()); };
        devices->onRequest = [this](const DeviceMessage& m) {
            std::lock_guard lock(requestMutex);
            requests.push_back(m.Type());
        };
    }
    /// A 4760II with a gain object in each of its configurations, compiled.
    CDEVDeviceInstance* DesignDevice(const std::string& name, int configurations = 1)
    {
        CDEVDeviceInstance* device = network->CreateDevice(kProcessor, CAES24Path("Net", name, ""));
        for (int i = 1; i < configurations; ++i)
            device->AddConfiguration("Config" + std::to_string(i));
        for (auto& configuration : device->Configurations) {
            network->AddProcessingObject(kGain, configuration.get(), device);
            configuration->CompiledImage = {'D', 'V', 0, 0, 0, 2, static_cast<std::uint8_t>(device->BaseHandle >> 20), 1};
        }
        device->NeedsCompile = 0;
        return device;
    }
    int Count(std::uint32_t type)
    {
        std::lock_guard lock(requestMutex);
        return static_cast<int>(std::count(requests.begin(), requests.end(), type));
    }
    std::vector<std::string> SectionNames() const
    {
        std::vector<std::string> names;
        for (const auto& s : loader->SentSections())
            names.push_back(s.name + (s.erase ? "(erase)" : ""));
        return names;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : pumping.Boxes())
            texts.push_back(box.text);
        return texts;
    }
    int Load(CDEVDeviceInstance& device, const comms::SimulatedDevice& simulated)
    {
        int cancelled = -1;
        const int result = loader->LoadDevice(device, IdOf(simulated), cancelled);
        EXPECT_EQ(cancelled, 0);
        return result;
    }

    PumpingUi pumping;
    std::unique_ptr<SimulatedDevices> devices;
    std::unique_ptr<CDEVFileTransfer> transfer;
    std::unique_ptr<CDEVDeviceLoader> loader;
    std::mutex requestMutex;
    std::vector<std::uint32_t> requests;
};

TEST_F(LoadDeviceTest, ACompiledDesignLoadsIntoTwoDevicesWhoseFilesMatchByteForByteAndByCrc)
{
    MakeNetwork();
    CDEVDeviceInstance* first = DesignDevice("U1", 2);
    CDEVDeviceInstance* second = DesignDevice("U2");
    ASSERT_EQ(Load(*first, devices->Device(0)), 1);
    EXPECT_EQ(SectionNames(), (std::vector<std::string>{"Default(erase)", "Config1", "*Configs*", "*Presets*",
                                                        "*EventFilter*"}));
    ASSERT_EQ(Load(*second, devices->Device(1)), 1);
    EXPECT_TRUE(Texts().empty());

    DeviceDataSources none;
    for (auto [designed, index] : {std::pair{first, 0}, std::pair{second, 1}}) {
        const comms::SimulatedDevice& simulated = devices->Device(index);
        EXPECT_EQ(simulated.BaseHandle(), designed->BaseHandle);
        EXPECT_EQ(designed->NeedsLoad, 0);
        EXPECT_EQ(designed->DataCheckWord, simulated.Settings().dataCheckWord);
        EXPECT_NE(designed->DataCheckWord, 0);
        EXPECT_EQ(simulated.Files().LoadsAcknowledged(), 1);
        // The generated data is dropped after a load; built again it is what the device holds.
        GenerateDeviceData(*network, *designed, none);
        const CDEVDeviceData& data = DeviceDataOf(*designed);
        std::map<std::string, ByteBlock> expected = {{"*Configs*", *data.configurationNames},
                                                     {"*EventFilter*", *data.eventFilter},
                                                     {"*Presets*", BuildPresetsSection(*designed, none)}};
        for (auto& configuration : designed->Configurations)
            expected[configuration->Name] = configuration->DownloadImage;
        EXPECT_EQ(simulated.Files().Files(), expected);
        for (const auto& [name, bytes] : expected)
            EXPECT_EQ(simulated.Files().FileCrc(name), ComputeFileCrc16(bytes)) << name;
        DiscardDeviceData(*designed);
    }
}

TEST_F(LoadDeviceTest, ADeviceLogsOnlyTheEventsItsLoadedFilterTicks)
{
    MakeNetwork();
    // U1 logs its loads and input clips; U2, as a new design leaves it, logs nothing. The
    // filters run past the first chunk of 256 subtypes.
    CDEVDeviceInstance* ticked = DesignDevice("U1");
    CDEVDeviceInstance* fresh = DesignDevice("U2");
    for (CDEVDeviceInstance* device : {ticked, fresh})
        device->EventFilter.Resize(403, false, true);
    ticked->EventFilter.SetBit(200, true);
    ticked->EventFilter.SetBit(300, true);
    comms::SimulatedDevice& one = devices->Device(0);
    comms::SimulatedDevice& two = devices->Device(1);
    // Never loaded with a filter, a device logs what happens to it.
    EXPECT_TRUE(one.Raise(comms::SimulatedDevice::Happening::Fault, 1));
    ASSERT_EQ(Load(*ticked, one), 1);
    ASSERT_EQ(Load(*fresh, two), 1);

    using Happening = comms::SimulatedDevice::Happening;
    const std::size_t afterLoad = one.Files().Events().RecordCount();
    EXPECT_EQ(afterLoad, 2u) << "the fault before the load, and the load";
    EXPECT_TRUE(one.Raise(Happening::Clip, 3));
    EXPECT_FALSE(one.Raise(Happening::Fault, 2));
    EXPECT_FALSE(one.Raise(Happening::Restarted));
    EXPECT_EQ(one.Files().Events().RecordCount(), afterLoad + 1);
    for (Happening happening : {Happening::Clip, Happening::Fault, Happening::Restarted})
        EXPECT_FALSE(two.Raise(happening, 1));
    EXPECT_EQ(two.Files().Events().RecordCount(), 0u) << "not even its load";
    EXPECT_EQ(two.Files().Events().Lost(), 0u) << "filtered out is not lost";

    // Ticked afresh and loaded again, the device logs by its new filter.
    ticked->EventFilter.SetBit(300, false);
    ticked->EventFilter.SetBit(402, true);
    ticked->NeedsLoad = 1;
    ASSERT_EQ(Load(*ticked, one), 1);
    EXPECT_FALSE(one.Raise(Happening::Clip, 3));
    EXPECT_TRUE(one.Raise(Happening::Fault, 2));
}

TEST_F(LoadDeviceTest, AReloadedDeviceLogsByAFilterThroughoutAndAMissedFilterFailsTheLoad)
{
    MakeNetwork();
    using Happening = comms::SimulatedDevice::Happening;
    CDEVDeviceInstance* device = DesignDevice("U1");
    device->EventFilter.Resize(403, false, true);
    device->EventFilter.SetBit(300, true);
    comms::SimulatedDevice& simulated = devices->Device(0);
    ASSERT_EQ(Load(*device, simulated), 1);

    // Things happen to the device while a load is under way, after its first file erased the
    // device's files and before the new filter is whole; the second time the filter never
    // arrives whole.
    bool filterFails = false;
    std::vector<std::pair<bool, bool>> loggedDuringLoad;  // a clip, a fan failure
    devices->onRequest = [&, counted = devices->onRequest](const DeviceMessage& m) {
        counted(m);
        auto payload = m.Payload();
        const std::string name(payload.begin(), std::find(payload.begin(), payload.end(), std::uint8_t{0}));
        if (m.Type() != kFtpOpenByName || name != "*EventFilter*")
            return;
        loggedDuringLoad.emplace_back(simulated.Raise(Happening::Clip, 3), simulated.Raise(Happening::Fault, 1));
        if (filterFails)
            devices->dropped.insert(kFtpData);
    };
    device->EventFilter.SetBit(402, true);
    device->NeedsLoad = 1;
    ASSERT_EQ(Load(*device, simulated), 1);
    ASSERT_EQ(loggedDuringLoad.size(), 1u);
    EXPECT_EQ(loggedDuringLoad[0], std::pair(true, false)) << "the filter it had, not every event";
    EXPECT_TRUE(simulated.Raise(Happening::Fault, 2)) << "the new filter once loaded";

    device->EventFilter.SetBit(402, false);
    device->NeedsLoad = 0;
    filterFails = true;
    const int loadsBefore = Count(kLoadEnd);
    EXPECT_EQ(Load(*device, simulated), 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"The device has not loaded correctly."}));
    EXPECT_EQ(device->NeedsLoad, 1);
    EXPECT_EQ(Count(kLoadEnd), loadsBefore) << "a load without its filter is not ended";
    ASSERT_EQ(loggedDuringLoad.size(), 2u);
    EXPECT_EQ(loggedDuringLoad[1], std::pair(true, true));
    // The device logs by the filter it last took whole, and the design says it needs a load.
    EXPECT_TRUE(simulated.Raise(Happening::Fault, 2));
    EXPECT_TRUE(simulated.Raise(Happening::Clip, 4));
}

TEST_F(LoadDeviceTest, ALoadLeavesTheDeviceWithTheFilterOfTheDesignItLoadedAndNoneWhenItHasNone)
{
    MakeNetwork();
    using Happening = comms::SimulatedDevice::Happening;
    comms::SimulatedDevice& simulated = devices->Device(0);
    auto logged = [&] {
        std::vector<bool> out;
        for (Happening happening : {Happening::Restarted, Happening::Clip, Happening::Fault})
            out.push_back(simulated.Raise(happening, 1));
        return out;
    };
    // The first design's device logs restarts and input clips, one in each chunk of the filter.
    CDEVDeviceInstance* ticked = DesignDevice("U1");
    ticked->EventFilter.Resize(403, false, true);
    ticked->EventFilter.SetBit(100, true);
    ticked->EventFilter.SetBit(300, true);
    ASSERT_EQ(Load(*ticked, simulated), 1);
    EXPECT_EQ(logged(), (std::vector<bool>{true, true, false}));

    // The next design has no filter (no events are defined for its devices' type, as in a
    // design from before filters were kept): what the first design ticked goes with it.
    CDEVDeviceInstance* plain = DesignDevice("U2");
    ASSERT_EQ(plain->EventFilter.GetBitCount(), 0u);
    ASSERT_EQ(Load(*plain, simulated), 1);
    EXPECT_EQ(logged(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(simulated.Files().Events().Lost(), 0u) << "filtered out, not lost";

    // And a design with a filter again puts its own in place.
    ticked->EventFilter.SetBit(100, false);
    ticked->EventFilter.SetBit(402, true);
    ticked->NeedsLoad = 1;
    ASSERT_EQ(Load(*ticked, simulated), 1);
    EXPECT_EQ(logged(), (std::vector<bool>{false, true, true}));
}

TEST(DeviceEventFilterTest, AFilterSectionThatIsNotWholeLeavesTheFilterThere)
{
    const std::uint32_t capacity = 4096;
    comms::DeviceEventLog log(capacity);
    // "FI", its length, a zero word, one chunk (little-endian) of subtypes 0..255: 10 logged.
    std::vector<std::uint8_t> section = {'F', 'I', 0, 0, 0, 40, 0, 0, 0, 0, 1, 0, 0x21, 0x04};
    section.resize(section.size() + 32);
    section[12 + 2 + 1] = 0x04;
    ASSERT_TRUE(log.SetFilter(section));
    EXPECT_TRUE(log.Logs(10));
    EXPECT_FALSE(log.Logs(11));
    EXPECT_FALSE(log.Logs(300)) << "beyond the filter";
    auto damaged = [&](auto change) {
        std::vector<std::uint8_t> bad = section;
        change(bad);
        return bad;
    };
    const std::vector<std::vector<std::uint8_t>> broken = {
        damaged([](auto& b) { b.pop_back(); }),                      // a chunk cut short
        damaged([](auto& b) { b[10] = 2; }),                         // more chunks than there are
        damaged([](auto& b) { b[12] = 0x20; }),                      // not a chunk
        damaged([](auto& b) { b[0] = 'D'; }),                        // not a filter
        std::vector<std::uint8_t>{'F', 'I', 0, 0},                   // no count
    };
    for (const auto& bad : broken) {
        EXPECT_FALSE(log.SetFilter(bad));
        EXPECT_TRUE(log.Logs(10));
        EXPECT_FALSE(log.Logs(11));
    }
}

TEST_F(LoadDeviceTest, ALoadNumbersThePresetStoresAndStartsItsProgressAfresh)
{
    MakeNetwork();
    CDEVDeviceInstance* device = DesignDevice("U1");
    CDEVConfigurationInstance& configuration = *device->Configurations[0];
    const ByteBlock image = configuration.CompiledImage;
    CDEVProcessingObjectInstance* selector = network->AddProcessingObject(390, &configuration, device);
    ASSERT_NE(selector, nullptr);
    configuration.CompiledImage = image;
    device->NeedsCompile = 0;
    cLocalPresetStore* store = selector->GetPresetStore(0);
    ASSERT_NE(store, nullptr);
    store->storeId = 7;
    device->LoadProgress = 40;
    ASSERT_EQ(Load(*device, devices->Device(0)), 1);
    EXPECT_EQ(store->storeId, 1);
    EXPECT_EQ(device->LoadProgress, 0);
}

TEST_F(LoadDeviceTest, APanelGetsItsSectionsInOrder)
{
    MakeNetwork();
    CDEVDeviceInstance* panel = network->CreateDevice(kPanel, CAES24Path("Net", "P1", ""));
    ASSERT_EQ(Load(*panel, devices->Device(2)), 1);
    EXPECT_EQ(SectionNames(), (std::vector<std::string>{"*Pages*(erase)", "*Parameters*", "*TypeInformation*",
                                                        "*OptionList*", "*Presets*", "*EventFilter*"}));
    EXPECT_EQ(*devices->Device(2).Files().File("*TypeInformation*"),
              WriteBlock([](ByteOrderArchive& ar) { WriteTypeInformation(ar); }));
}

/// A panel whose pages are compiled by the installed page compiler: its first page puts a value
/// of a processor on the encoder and lists another, its second goes back to the first.
class PanelLoadTest : public LoadDeviceTest
{
  protected:
    void SetUp() override
    {
        LoadDeviceTest::SetUp();
        RegisterPanelPageCompiler();
        MakeNetwork();
        CDEVDeviceInstance* processor = DesignDevice("U1");
        panel = network->CreateDevice(kPanel, CAES24Path("Net", "P1", ""));
        const auto& methods = library.FindBox(kProcessor)->Methods;
        CDEVPage& first = *panel->Pages[0];
        for (std::size_t k : {0u, 3u}) {
            CDEVPageKey& key = first.Keys[k];
            key.Kind = k == 0 ? kPageKeyEncoder : kPageKeyDiscrete;
            key.Label = k == 0 ? "Level" : "Mode";
            CCOMManagedAES24Link* value =
                network->FindManagedValue(processor, methods[k == 0 ? 0 : 1]->MethodCode);
            ASSERT_NE(value, nullptr);
            key.TargetLink = value->GetIdentity();
            CDEVParameterRef reference;
            value->FillParameterRef(reference);
            std::copy(std::begin(reference.words), std::end(reference.words), key.ParameterRef.begin());
        }
        AppendPanelOption(first.Keys[3].OptionList, 0, "A");
        AppendPanelOption(first.Keys[3].OptionList, 1, "B");
        CDEVPage* second = panel->AddPage("Second", "Second");
        second->Keys[0].Kind = kPageKeyPage;
        second->Keys[0].TargetPage = "Main Menu";
    }
    void TearDown() override
    {
        SetPanelPagesCompiler({});
        LoadDeviceTest::TearDown();
    }
    CDEVDeviceInstance* panel = nullptr;
};

TEST_F(PanelLoadTest, APanelHoldsItsCompiledPagesAndTablesCheckedByCrc)
{
    ASSERT_EQ(Load(*panel, devices->Device(2)), 1);
    EXPECT_EQ(SectionNames(),
              (std::vector<std::string>{"0000(erase)", "0001", "*Pages*", "*Parameters*", "*TypeInformation*",
                                        "*OptionList*", "*Presets*", "*EventFilter*"}));
    EXPECT_TRUE(Texts().empty());
    PanelPagesData expected;
    std::string error;
    ASSERT_TRUE(CompileDevicePages(*network, *panel, expected, error)) << error;
    const std::map<std::string, ByteBlock> files = {{"0000", expected.pages[0]},
                                                    {"0001", expected.pages[1]},
                                                    {"*Pages*", {0, 2}},
                                                    {"*Parameters*", expected.parameters},
                                                    {"*OptionList*", expected.options}};
    const comms::DeviceFiles& held = devices->Device(2).Files();
    for (const auto& [name, bytes] : files) {
        ASSERT_NE(held.File(name), nullptr) << name;
        EXPECT_EQ(held.FileCrc(name), ComputeFileCrc16(bytes)) << name;
        EXPECT_EQ(*held.File(name), bytes) << name;
    }
    EXPECT_EQ(held.LoadsAcknowledged(), 1);
    EXPECT_EQ(panel->NeedsLoad, 0);
    EXPECT_FALSE(panel->Pages[0]->Image.has_value()); // the images went with the load
}

TEST_F(PanelLoadTest, PagesThatOverflowThePanelsMemoryAreRefusedBeforeAnythingIsSent)
{
    // One long list: its texts alone need more than the panel's 20,000 bytes.
    CDEVPageKey& list = panel->Pages[0]->Keys[3];
    list.OptionList.clear();
    for (std::int32_t i = 0; i < 1000; ++i)
        AppendPanelOption(list.OptionList, i, "Input channel " + std::to_string(i));
    list.ParameterRef[5] = 999;
    EXPECT_EQ(Load(*panel, devices->Device(2)), 0);
    EXPECT_EQ(devices->Sent(), 0);
    EXPECT_TRUE(loader->SentSections().empty());
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_NE(Texts()[0].find("bytes of the panel's parameter memory, which holds 20000."), std::string::npos)
        << Texts()[0];
    EXPECT_EQ(panel->NeedsLoad, 1);
    EXPECT_FALSE(panel->Pages[0]->Image.has_value());
}

TEST_F(LoadDeviceTest, ADeviceThatNeverTakesItsHandleIsNotRespondingAfterSixTries)
{
    MakeNetwork();
    loader->Waits().handleTry = 100ms;
    CDEVDeviceInstance* device = DesignDevice("U1");
    int cancelled = 0;
    const DeviceId unknown = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(loader->LoadDevice(*device, unknown, cancelled), 0);
    EXPECT_EQ(Count(kLoadSetHandle), 6);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Device is not responding."}));
    EXPECT_EQ(pumping.Boxes().back().style, platform::kMbIconWarning);
    EXPECT_EQ(device->NeedsLoad, 1);
    EXPECT_TRUE(loader->SentSections().empty());
    EXPECT_EQ(Count(kLoadEnd), 0);
}

TEST_F(LoadDeviceTest, AHandleAnsweredBehindAStreamOfMessagesIsAwaitedWhileTheyKeepComing)
{
    // As after a recall sent to a large network: the devices' reports of it still stream in,
    // and the answer to the handle comes only behind them, long after the tries' own time.
    MakeNetwork();
    loader->Waits().handleTry = 50ms;
    loader->Waits().handleTries = 2;
    loader->Waits().busyGap = 1000ms;  // far above the stream's gaps, however busy the machine
    devices->dropped.insert(kLoadSetHandle);
    constexpr std::uint32_t kHandle = 0x100000;
    auto stream = [this](int messages, bool answer) {
        return std::thread([this, messages, answer] {
            for (int i = 0; i < messages; ++i) {
                pumping.PostToUiThread([this] { loader->NoteArrival(); });
                WakeDeviceWaits();
                std::this_thread::sleep_for(10ms);
            }
            if (answer)
                pumping.PostToUiThread([this] { loader->Dispatch(kHandle, kLoadHandleAck, {}); });
            WakeDeviceWaits();
        });
    };
    std::thread link = stream(40, true);
    EXPECT_EQ(loader->SetDeviceHandle(IdOf(devices->Device(0)), kHandle), 1);
    link.join();
    EXPECT_TRUE(Texts().empty());

    // A device that never answers is still given up, once the stream has lasted the longest.
    loader->Waits().busyMost = 100ms;
    link = stream(40, false);
    EXPECT_EQ(loader->SetDeviceHandle(IdOf(devices->Device(0)), kHandle), 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Device is not responding."}));
    link.join();
    pumping.PumpPendingMessages();
}

TEST_F(LoadDeviceTest, ADeviceLeavingDuringTheLoadLeavesItUnloaded)
{
    MakeNetwork("ftpleave = 6\n");
    CDEVDeviceInstance* device = DesignDevice("U1");
    device->NeedsLoad = 0;  // loaded once before; a broken load must say it needs loading
    EXPECT_EQ(Load(*device, devices->Device(0)), 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"The device has not loaded correctly."}));
    EXPECT_EQ(device->NeedsLoad, 1);
    EXPECT_EQ(Count(kLoadEnd), 0);
    EXPECT_TRUE(devices->Device(0).Files().HasLeft());
    EXPECT_EQ(transfer->TransferResultText(), "Ftp Failed:Timed out");
    EXPECT_EQ(device->LoadData, nullptr);  // the generated data is dropped on failure too
}

TEST_F(LoadDeviceTest, AnotherDevicesAcknowledgementDoesNotEndTheLoad)
{
    MakeNetwork();
    CDEVDeviceInstance* device = DesignDevice("U1");
    loader->Waits().loadAckWait = 1000ms;
    devices->dropped.insert(kLoadEnd);  // device A never hears the end of its load
    devices->onRequest = [this](const DeviceMessage& m) {
        if (m.Type() == kLoadEnd)
            platform::Ui().PostToUiThread([this] {
                const std::uint8_t word[2] = {0x12, 0x34};
                loader->Dispatch(0x200001, kLoadAck, word);  // device B's, not A's
                loader->Dispatch(0x100001, kLoadAck, {});   // A's, too short to carry its word
            });
    };
    EXPECT_EQ(Load(*device, devices->Device(0)), 0);
    EXPECT_EQ(device->NeedsLoad, 1);
    EXPECT_NE(device->DataCheckWord, 0x1234);
    EXPECT_TRUE(Texts().empty());  // a load that is not acknowledged fails silently
}

TEST_F(LoadDeviceTest, PresetsAboveTheLimitAreRefusedBeforeTheHandleIsSet)
{
    MakeNetwork();
    CDEVDeviceInstance* device = DesignDevice("U1");
    // A preset of 8100 values: 34 bytes of headers and 8 per value, above 64512 bytes.
    const std::size_t items = 8100;
    loader->SetSources([&](CDEVDeviceInstance&) {
        DeviceDataSources sources;
        sources.designPresets.resize(1);
        sources.designPresets[0].values.emplace();
        for (std::size_t i = 0; i < items; ++i) {
            auto packet = std::make_unique<CWordValuePacket>();
            packet->Group = 1;
            packet->Code = static_cast<std::uint32_t>(i);
            sources.designPresets[0].values->push_back(std::move(packet));
        }
        return sources;
    });
    EXPECT_EQ(Load(*device, devices->Device(0)), 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "Preset data is too large for device, try reducing the number\nor size of your presets."}));
    EXPECT_EQ(Count(kLoadSetHandle), 0);
    EXPECT_EQ(device->NeedsLoad, 1);
}

TEST_F(LoadDeviceTest, AConfigurationWithoutACompiledImageStopsTheLoadBeforeAnythingIsSent)
{
    MakeNetwork();
    CDEVDeviceInstance* device = DesignDevice("U1", 2);
    device->Configurations[1]->CompiledImage.clear();
    EXPECT_EQ(Load(*device, devices->Device(0)), 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Internal error"}));
    EXPECT_EQ(devices->Sent(), 0);
    EXPECT_EQ(device->NeedsLoad, 1);
}

TEST_F(LoadDeviceTest, NamesUpToThirtyOneCharactersAreSent)
{
    MakeNetwork();
    const std::string name31(31, 'n');
    EXPECT_EQ(loader->SetDeviceName(IdOf(devices->Device(1)), name31), 1);
    EXPECT_EQ(devices->Device(1).Settings().name, std::string(21, 'n'));  // what its announcement holds
    EXPECT_EQ(loader->SetDeviceName(IdOf(devices->Device(1)), name31 + "n"), 0);
    EXPECT_EQ(Count(kLoadSetName), 1);
    EXPECT_TRUE(Texts().empty()) << "a name too long is refused without a word";
    // An answer from another handle than the one expected does not count.
    loader->Waits().handleTry = 100ms;
    EXPECT_EQ(loader->SetDeviceName(IdOf(devices->Device(1)), "x", 0x12345), 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Device is not responding."}));
}

TEST_F(LoadDeviceTest, TheParameterFileSentAsSystemFileTwoGivesTheDeviceTheSameChecksum)
{
    MakeNetwork();
    CDEVDeviceInstance* device = DesignDevice("U1");
    ASSERT_EQ(loader->SetDeviceHandle(IdOf(devices->Device(0)), device->BaseHandle), 1);
    EXPECT_FALSE(device->LoadData && device->LoadData->parameterValues);  // no file built yet
    DeviceDataSources none;
    UpdateParameterChecksum(*network, *device, none);
    EXPECT_NE(device->ParameterChecksum, 0);
    ASSERT_TRUE(device->LoadData && device->LoadData->parameterValues);
    std::string text;
    ASSERT_TRUE(transfer->SendSystemFile(device->BaseHandle, CDEVDeviceData::kParameterFile,
                                         *device->LoadData->parameterValues, text));
    EXPECT_EQ(devices->Device(0).Settings().parameterChecksum, device->ParameterChecksum);
    EXPECT_EQ(*devices->Device(0).Files().SystemFile(2), *device->LoadData->parameterValues);
}

TEST_F(LoadDeviceTest, CompilingOutOfDateDevicesLeavesOnlyFailuresMarked)
{
    MakeNetwork();
    CDEVDeviceInstance* device = DesignDevice("U1");
    CDEVDeviceInstance* panel = network->CreateDevice(kPanel, CAES24Path("Net", "P1", ""));
    device->NeedsCompile = 1;
    panel->NeedsCompile = 1;  // a device without a program is never compiled
    EXPECT_TRUE(IsOutOfDate(*device));
    EXPECT_FALSE(IsOutOfDate(*panel));
    CompileErrorRecord error;
    const bool compiled = CompileOutOfDateDevices(*network, &error);
    EXPECT_EQ(device->NeedsCompile, compiled ? 0 : 1);
    EXPECT_EQ(error.HasError != 0, !compiled);
    EXPECT_EQ(panel->NeedsCompile, 1);
    // What going online asks to compile is what the compile compiles: after a compile that
    // succeeded nothing is left to ask about, though the panel is still marked.
    EXPECT_EQ(IsOutOfDate(*device), !compiled);
    EXPECT_FALSE(IsOutOfDate(*panel));
}

TEST_F(LoadDeviceTest, OfflineLoadsNothing)
{
    MakeNetwork();
    loader->SetOnline([] { return false; });
    CDEVDeviceInstance* device = DesignDevice("U1");
    EXPECT_EQ(Load(*device, devices->Device(0)), 0);
    EXPECT_EQ(devices->Sent(), 0);
    EXPECT_TRUE(Texts().empty());
}

}  // namespace
}  // namespace korvalin::test
