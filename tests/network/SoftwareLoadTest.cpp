// The software loader's worker against simulated devices: the image goes to every selected
// device in messages of at most 99 bytes of packets, a chosen device that cannot take part
// makes the load report failure without wrecking the others' load, a device that stops
// answering ends the load after three waits, a damaged message is sent again, and a stop wakes
// the worker out of its wait.
#include "network/SoftwareLoad.h"
#include "platform/Threading.h"
#include "platform/WireBytes.h"
#include "tests/loader/FirmwareImages.h"
#include "tests/loader/TestFolder.h"
#include "tests/network/SimulatedDevices.h"

#include <gtest/gtest.h>

#include <thread>

namespace korvalin::test {
namespace {

using namespace std::chrono_literals;
using testing::FirmwareImage;

constexpr std::uint32_t kBase = 0x10000;

/// The link over the simulated devices; the selection's answer arrives on the test's thread.
class DevicesLink : public SoftwareLoadLink {
public:
    explicit DevicesLink(SimulatedDevices& devices) : devices_(devices) {}
    bool Broadcast(std::uint32_t type, std::uint32_t, std::span<const std::uint8_t> payload) override
    {
        devices_.SendDeviceMessage(0xFFFFFFFFu, type, payload);
        return true;
    }
    bool Select(const SoftwareLoadDevice& device, bool take, std::chrono::milliseconds wait) override
    {
        answered_.Reset();
        std::vector<std::uint8_t> payload(device.id.begin(), device.id.end());
        payload.push_back(take ? 1 : 0);
        Broadcast(kMsgLoaderSelect, 0, payload);
        return answered_.Wait(wait);
    }
    void Answered() { answered_.Set(); }

private:
    SimulatedDevices& devices_;
    platform::Event answered_{true, false};
};

class SoftwareLoadTest : public ::testing::Test {
protected:
    void SetUp() override { platform::SetUi(&ui); }
    void TearDown() override
    {
        load.reset();
        platform::SetUi(nullptr);
    }

    /// Devices 1 to 3 (ids 4B56...01 to 03) with the extra keys given.
    void MakeNetwork(const std::string& first, const std::string& second = {}, const std::string& third = {})
    {
        devices = std::make_unique<SimulatedDevices>(DeviceText("4760", "A", "4B56000000000001", first) +
                                                     DeviceText("4760", "B", "4B56000000000002", second) +
                                                     DeviceText("4760", "C", "4B56000000000003", third));
        link = std::make_unique<DevicesLink>(*devices);
        load = std::make_unique<CDEVSoftwareLoad>(*link, 0);
        devices->dispatch = [this](const DeviceMessage& m) {
            if (m.Type() == kMsgHandleAck)
                link->Answered();
            else if (m.Type() == kMsgLoaderAck)
                load->OnLoaderAck(m.Payload());
        };
        devices->onRequest = [this](const DeviceMessage& m) {
            std::lock_guard lock(mutex);
            const auto p = m.Payload();
            if (m.Type() == kMsgLoaderData)
                data.emplace_back(p.begin(), p.end());
            else if (m.Type() == kMsgLoaderSelect && p.size() == 9)
                selections.push_back({p[7], p[8]});
        };
        image = testing::MakeFirmware(kBase, 300, 30);
        testing::WriteDistribution(folder.File("app.dis"), image, 4760, 147);
    }
    static SoftwareLoadDevice Device(std::uint8_t n, bool tooOld = false)
    {
        return {{0x4B, 0x56, 0, 0, 0, 0, 0, n}, tooOld, CDEVDeviceLoader::kAnySource};
    }
    /// Plays the user-interface thread until the worker says it is done.
    void RunToEnd()
    {
        const auto deadline = std::chrono::steady_clock::now() + 120s;
        while (!load->Done() && std::chrono::steady_clock::now() < deadline) {
            ui.RunPosted();
            std::this_thread::sleep_for(1ms);
        }
        ui.RunPosted();
        ASSERT_TRUE(load->Done());
        load->Join();
    }
    bool HoldsImage(std::size_t device) const
    {
        const auto& flash = devices->Device(device).LoaderSide().Flash();
        return std::equal(image.bytes.begin(), image.bytes.end(), flash.begin() + kBase);
    }
    std::size_t SentTimes(const std::vector<std::uint8_t>& message) const
    {
        return static_cast<std::size_t>(std::count(data.begin(), data.end(), message));
    }

    PumpingUi ui;
    testing::TestFolder folder;
    FirmwareImage image;
    std::unique_ptr<SimulatedDevices> devices;
    std::unique_ptr<DevicesLink> link;
    std::unique_ptr<CDEVSoftwareLoad> load;
    std::mutex mutex;
    std::vector<std::vector<std::uint8_t>> data;
    /// (device number, take part) of every selection sent.
    std::vector<std::pair<int, int>> selections;
};

TEST_F(SoftwareLoadTest, TwoDevicesTakeTheImageInMessagesOfAtMost99BytesOfPackets)
{
    MakeNetwork("", "");
    ASSERT_TRUE(load->Start(folder.File("app.dis"), 4760, {Device(1), Device(2)}, {Device(3)}));
    RunToEnd();
    EXPECT_TRUE(load->Succeeded());
    EXPECT_TRUE(HoldsImage(0));
    EXPECT_TRUE(HoldsImage(1));
    EXPECT_FALSE(HoldsImage(2));
    EXPECT_EQ(selections, (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 0}}));
    // The erase alone, then the header and data packets of 40 bytes, two to a message once the
    // header has gone; the end record rides with the last two.
    std::vector<int> counts;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const auto& m = data[i];
        int records = m[6];
        counts.push_back(records);
        std::size_t bytes = 0;
        for (std::size_t at = 7; at < m.size() - 2; at += 1 + m[at])
            bytes += 1 + m[at];
        EXPECT_EQ(m.size(), bytes + 9);
        EXPECT_EQ(wire::GetBe32(m.data()) & 0x7FFFFFFF, i + 1);
    }
    EXPECT_EQ(counts, (std::vector<int>{1, 3, 2, 2, 2, 3}));
    EXPECT_EQ(load->MessagesResent(), 0);
}

TEST_F(SoftwareLoadTest, AChosenDeviceTooOldToTakePartMakesTheLoadFailWithoutStoppingTheOthers)
{
    MakeNetwork("", "");
    ASSERT_TRUE(load->Start(folder.File("app.dis"), 4760, {Device(1), Device(2, true)}, {Device(3)}));
    RunToEnd();
    // The device that cannot take part is sent nothing and not waited for: the other one
    // still takes the whole image, and the load does not say that every device was loaded.
    EXPECT_EQ(selections, (std::vector<std::pair<int, int>>{{1, 1}, {3, 0}}));
    EXPECT_TRUE(HoldsImage(0));
    EXPECT_FALSE(HoldsImage(1));
    EXPECT_FALSE(load->Succeeded());
}

struct FaultCase {
    const char* name;
    const char* faultsOfB;
    bool succeeds;
    /// Whether the load got as far as the end of the image before it stopped.
    bool imageSent;
};

class SoftwareLoadFaultTest : public SoftwareLoadTest, public ::testing::WithParamInterface<FaultCase> {
};

TEST_P(SoftwareLoadFaultTest, AnUnansweredMessageGoesThreeTimesAtMost)
{
    const FaultCase& c = GetParam();
    MakeNetwork("", c.faultsOfB);
    load->Waits().ackWait = 300ms;
    ASSERT_TRUE(load->Start(folder.File("app.dis"), 4760, {Device(1), Device(2)}, {}));
    RunToEnd();
    EXPECT_EQ(load->Succeeded(), c.succeeds);
    EXPECT_EQ(HoldsImage(0), c.imageSent);
    EXPECT_EQ(HoldsImage(1), c.succeeds);
    EXPECT_GT(load->MessagesResent(), 0);
    // No message went more often than its first time and two resends.
    for (const auto& m : data)
        EXPECT_LE(SentTimes(m), 3u);
    if (!c.succeeds) {
        EXPECT_EQ(SentTimes(data.back()), 3u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SoftwareLoadFaultTest,
    ::testing::Values(FaultCase{"DamagedMessageIsSentAgain", "swdamaged = 3\n", true, true},
                      FaultCase{"StopsAnsweringMidLoad", "swstopat = 4\n", false, true},
                      FaultCase{"LosesEveryAcknowledgement", "lose = 12 0xFFFFFFFF\n", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoftwareLoadTest, AStopWakesTheWorkerOutOfItsWait)
{
    MakeNetwork("lose = 12 0xFFFFFFFF\n");
    load->Waits().ackWait = std::chrono::hours(1);
    ASSERT_TRUE(load->Start(folder.File("app.dis"), 4760, {Device(1)}, {}));
    for (;;) {
        ui.RunPosted();
        std::lock_guard lock(mutex);
        if (!data.empty())
            break;
    }
    load->Stop();
    RunToEnd();
    EXPECT_FALSE(load->Succeeded());
    EXPECT_EQ(load->MessagesSent(), 1);
}

TEST(SoftwareLoadMessages, TheRebootCarriesTheUnitTypeAndItsSum)
{
    EXPECT_EQ(SoftwareRebootPayload(0x12A3),
              (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0x12, 0xA3, 0x04, 0xB1}));
    EXPECT_EQ(PackSoftwareMessage(2, true, 4760, {{0xF0, 0x18, 4, 0xF7}}),
              (std::vector<std::uint8_t>{0x80, 0, 0, 2, 0x12, 0x98, 1, 4, 0xF0, 0x18, 4, 0xF7, 0x03, 0x34}));
}

}  // namespace
}  // namespace korvalin::test
