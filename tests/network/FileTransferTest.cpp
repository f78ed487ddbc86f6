// The device file transfer against our simulated devices: whole files both ways, the limits,
// every result text, and each fault a device shows on request.

#include "network/FileTransfer.h"
#include "platform/Profile.h"
#include "platform/WireBytes.h"
#include "tests/network/SimulatedDevices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <thread>

namespace korvalin::test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kDeviceA = 0x100001;
constexpr std::uint32_t kDeviceB = 0x200001;
constexpr const char* kIdA = "0102030405060708";
constexpr const char* kIdB = "1112131415161718";

std::vector<std::uint8_t> Pattern(std::size_t n)
{
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    return bytes;
}

class FileTransferTest : public ::testing::Test {
protected:
    void SetUp() override { platform::SetUi(&ui); }
    void TearDown() override
    {
        transfer.reset();
        devices.reset();
        platform::SetUi(nullptr);
    }

    /// Replies are awaited long enough that a loaded machine never makes a request go twice,
    /// unless a test expects the device to stay silent.
    void Make(const std::string& faultsOfA = {}, const platform::Profile* profile = nullptr,
              std::chrono::milliseconds replyWait = 2000ms)
    {
        devices = std::make_unique<SimulatedDevices>(DeviceText("4760", "A", kIdA, faultsOfA) +
                                                     DeviceText("4760", "B", kIdB));
        transfer = std::make_unique<CDEVFileTransfer>(*devices, profile);
        transfer->Waits().replyWait = replyWait;
        devices->dispatch = [this](const DeviceMessage& m) {
            transfer->OnReply(m.Source(), m.Type(), m.Payload());
        };
        devices->onRequest = [this](const DeviceMessage& m) { requests.push_back(m.Type()); };
        GiveHandle(0, kDeviceA);
        GiveHandle(1, kDeviceB);
        ui.RunPosted();
        requests.clear();
    }
    void GiveHandle(std::size_t device, std::uint32_t handle)
    {
        const auto& id = devices->Device(device).Settings().id;
        std::vector<std::uint8_t> payload(id.begin(), id.end());
        payload.resize(12);
        wire::PutBe32(payload.data() + 8, handle);
        devices->SendDeviceMessage(0xFFFFFFFFu, 1, payload);
    }
    int Count(std::uint32_t type) const { return static_cast<int>(std::count(requests.begin(), requests.end(), type)); }

    PumpingUi ui;
    std::unique_ptr<SimulatedDevices> devices;
    std::unique_ptr<CDEVFileTransfer> transfer;
    std::vector<std::uint32_t> requests;
};

TEST_F(FileTransferTest, TheLargestNamedFileGoesInFullPacketsAndOneByteMoreIsRefusedUnsent)
{
    Make();
    const auto file = Pattern(0xFC00);
    ASSERT_TRUE(transfer->SendFile(kDeviceA, file, "*Presets*", true, true));
    EXPECT_EQ(transfer->ResultText(), "");
    EXPECT_EQ(Count(41), 538);  // 537 of 120 bytes and one of 72
    EXPECT_EQ(requests.front(), 43u);
    ASSERT_NE(devices->Device(0).Files().File("*Presets*"), nullptr);
    EXPECT_EQ(*devices->Device(0).Files().File("*Presets*"), file);
    EXPECT_EQ(devices->Device(0).Files().FileCrc("*Presets*"), wire::Crc16Arc(file.data(), file.size()));
    EXPECT_EQ(devices->Device(1).Files().File("*Presets*"), nullptr);

    requests.clear();
    EXPECT_FALSE(transfer->SendFile(kDeviceA, Pattern(0xFC01), "*Big*", false, true));
    EXPECT_EQ(transfer->ResultText(), "Ftp Failed:Insufficient space");
    EXPECT_TRUE(requests.empty());
}

TEST_F(FileTransferTest, AnEmptyFileIsSizedOpenedAndClosed)
{
    Make();
    ASSERT_TRUE(transfer->SendFile(kDeviceA, {}, "*Pages*", false, true));
    EXPECT_EQ(requests, (std::vector<std::uint32_t>{34, 38, 39}));
    ASSERT_NE(devices->Device(0).Files().File("*Pages*"), nullptr);
    EXPECT_TRUE(devices->Device(0).Files().File("*Pages*")->empty());
}

TEST_F(FileTransferTest, TheParameterFileGoesAsSystemFileTwoAndReadsBackTheSame)
{
    Make();
    const auto file = Pattern(1000);
    ASSERT_TRUE(transfer->SendSystemFile(kDeviceA, file, 2, false, true));
    EXPECT_EQ(requests.front(), 52u);  // no size request for a system file
    EXPECT_EQ(devices->Device(0).Settings().parameterChecksum, wire::Crc16Arc(file.data(), file.size()));

    std::vector<std::uint8_t> read{1, 2, 3};
    std::string text = "old";
    ASSERT_TRUE(transfer->StartRead(kDeviceA, read, 2, text, false, true));
    EXPECT_EQ(read, file);
    EXPECT_EQ(text, "");

    EXPECT_FALSE(transfer->StartRead(kDeviceA, read, 7, text, true, true));
    EXPECT_EQ(text, "Ftp Failed:Unknown System File");
}

struct FaultCase {
    const char* keys;
    std::uint16_t code;
    const char* text;
    bool aborted;
};

// Test names show the device's fault keys, never the bytes (addresses) of the case.
void PrintTo(const FaultCase& fault, std::ostream* out)
{
    std::string keys = *fault.keys ? fault.keys : "no fault";
    std::replace(keys.begin(), keys.end(), '\n', ' ');
    *out << keys;
}

class FileTransferFaultTest : public FileTransferTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FileTransferFaultTest, EndsWithTheRightCodeAndText)
{
    const FaultCase& fault = GetParam();
    Make(fault.keys, nullptr, 150ms);  // a lost reply costs 150 ms here instead of two seconds
    const auto file = Pattern(300);
    const bool ok = transfer->SendFile(kDeviceA, file, "Default", false, true);
    EXPECT_EQ(ok, fault.code == kFtpOk);
    EXPECT_EQ(transfer->ResultCode(), fault.code);
    EXPECT_EQ(transfer->ResultText(), ok ? "" : fault.text);
    EXPECT_EQ(transfer->TransferResultText(), fault.text);
    EXPECT_EQ(Count(40) > 0, fault.aborted);
    if (ok) {
        EXPECT_EQ(*devices->Device(0).Files().File("Default"), file);  // a lost reply sends nothing twice
    }
    // The transfer stays usable: the other device takes the next file.
    EXPECT_TRUE(transfer->SendFile(kDeviceB, file, "Default", false, true));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FileTransferFaultTest,
    ::testing::Values(FaultCase{"", kFtpOk, "Ftp Ok", false},
                      FaultCase{"ftplost = 3\nftplostat = 2\n", kFtpOk, "Ftp Ok", false},   // lost packet replies
                      FaultCase{"ftplost = 5\nftplostat = 1\n", kFtpTimedOut, "Ftp Failed:Timed out", true},
                      FaultCase{"ftpbadpacket = 1\n", kFtpWrongPacket, "Ftp Failed:Wrong packet", true},
                      FaultCase{"ftpbusy = 1\n", kFtpFileIsOpen, "Ftp Failed:File is open", true},
                      FaultCase{"ftpleave = 3\n", kFtpTimedOut, "Ftp Failed:Timed out", true},
                      FaultCase{"capacity = 100\n", kFtpInsufficientSpace, "Ftp Failed:Insufficient space", true}));

TEST_F(FileTransferTest, AReadIsWaitedForWhileItMovesOnAndCancelledWhenItStops)
{
    // A reply is waited for half a second: twenty times what the slow device below takes, so
    // a loaded machine does not make it miss, and a third less than the stopped one takes.
    Make({}, nullptr, 500ms);
    transfer->Waits().tries = 1;
    transfer->Waits().stallGrace = 0ms;
    const auto file = Pattern(80 * CDEVFileTransfer::kPacketBytes);
    ASSERT_TRUE(transfer->SendSystemFile(kDeviceA, file, 2, false, true));

    // A slow device: each request takes 25 ms, the whole read (2 s) far longer than a request's
    // tries.
    devices->onRequest = [](const DeviceMessage&) { std::this_thread::sleep_for(25ms); };
    std::vector<std::uint8_t> read;
    std::string text;
    ASSERT_TRUE(transfer->StartRead(kDeviceA, read, 2, text, false, true));
    EXPECT_EQ(read, file);

    // A device that stops answering: the caller gets the failure, and its buffer is never
    // written once the call has returned, even when the late replies come in.
    devices->onRequest = [](const DeviceMessage&) { std::this_thread::sleep_for(750ms); };
    read.clear();
    EXPECT_FALSE(transfer->StartRead(kDeviceA, read, 2, text, false, true));
    EXPECT_EQ(text, FileTransferText(kFtpTimedOut));
    EXPECT_FALSE(transfer->IsBusy());
    ui.RunPosted();
    EXPECT_TRUE(read.empty());

    // The device may still be asleep over the request it stopped on: the next read gives it
    // tries enough to wake up, so this checks the transfer is usable, not how fast it wakes.
    devices->onRequest = nullptr;
    transfer->Waits().tries = 5;
    ASSERT_TRUE(transfer->StartRead(kDeviceA, read, 2, text, false, true));
    EXPECT_EQ(read, file);
}

TEST_F(FileTransferTest, RepliesOfAnotherDeviceOrTooShortAreNoAnswers)
{
    Make("ftplost = 100\n", nullptr, 150ms);  // device A answers nothing
    // Device B's replies and a truncated open reply must not move A's transfer on.
    devices->onRequest = [this](const DeviceMessage& m) {
        requests.push_back(m.Type());
        if (m.Type() == 34)
            platform::Ui().PostToUiThread([this] {
                const std::uint8_t sizeReply[2] = {0, 0};
                transfer->OnReply(kDeviceB, 35, sizeReply);
                transfer->OnReply(kDeviceA, 35, {});
            });
    };
    EXPECT_FALSE(transfer->SendFile(kDeviceA, Pattern(10), "X", false, true));
    EXPECT_EQ(Count(34), 5);  // the size request answered (by anybody) only once would stop at 1
    EXPECT_EQ(transfer->ResultText(), "Ftp Failed:Timed out");
}

TEST_F(FileTransferTest, ResultTextsOfEveryCode)
{
    const std::pair<std::uint16_t, const char*> table[] = {
        {0, "Ftp Ok"},
        {1, "Ftp Failed:No handles"},
        {2, "Ftp Failed:Failed to create file"},
        {3, "Ftp Failed:Failed to open file"},
        {0x8000, "Ftp Failed:Insufficient space"},
        {0x8001, "Ftp Failed:Timed out"},
        {0x8002, "Ftp Failed:Invalid handle"},
        {0x8003, "Ftp Failed:Wrong packet"},
        {0x8004, "Ftp Failed:Unsupported method"},
        {0x8005, "Ftp Failed:Unknown System File"},
        {0x8006, "Ftp Failed:File is open"},
        {4, "Ftp Failed:Unknown reason"},
        {0x8007, "Ftp Failed:Unknown reason"},
    };
    for (const auto& [code, text] : table)
        EXPECT_EQ(FileTransferText(code), text) << code;
}

TEST_F(FileTransferTest, AStartWhileATransferRunsIsRefusedAndAWaitingStartGetsItsOwnResult)
{
    Make("ftplost = 2\nftplostat = 1\n", nullptr, 150ms);
    ASSERT_TRUE(transfer->SendFile(kDeviceA, Pattern(500), "First", false, false));
    EXPECT_FALSE(transfer->SendFile(kDeviceA, Pattern(10), "Second", false, false));
    // A waiting caller waits for the running transfer, then sends its own file.
    EXPECT_TRUE(transfer->SendFile(kDeviceA, Pattern(20), "Third", false, true));
    EXPECT_EQ(devices->Device(0).Files().File("First")->size(), 500u);
    EXPECT_EQ(devices->Device(0).Files().File("Second"), nullptr);
    EXPECT_EQ(devices->Device(0).Files().File("Third")->size(), 20u);
}

TEST_F(FileTransferTest, TheMirrorCopyStaysInsideTheDevicesFolder)
{
    const auto root = std::filesystem::temp_directory_path() / ("korvalin-mirror-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    const std::string ini = (root / "designer.ini").string();
    {
        platform::Profile profile(ini);
        profile.WriteInt("Debug", "MirrorEnabled", 1);
        profile.WriteString("Debug", "MirrorPath", "\"" + (root / "m").string() + "/\"");
    }
    platform::Profile profile(ini);
    Make({}, &profile);
    std::filesystem::create_directories(root / "m");
    EXPECT_EQ(transfer->MirrorFilePath(0x2A, "*Presets*"), (root / "m/0000002a/@Presets@").string());
    EXPECT_EQ(transfer->MirrorFilePath(0x2A, "../../etc"), (root / "m/0000002a/.._.._etc").string());
    ASSERT_TRUE(transfer->SendFile(kDeviceA, Pattern(5), "*Presets*", true, true));
    EXPECT_TRUE(std::filesystem::exists(root / "m/00100001/@Presets@"));
    EXPECT_EQ(std::filesystem::file_size(root / "m/00100001/@Presets@"), 5u);
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace korvalin::test
