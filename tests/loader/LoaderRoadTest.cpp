// Guards the loader's whole road against our own comms process: devices found and given the
// handles their names state, a distribution file made by loader_encoder from srec_cat output
// downloaded through the link into a simulated device whose flash must then hold exactly the
// image, and every fault a device can be told to show ending with its own status text.
#include "loader/DistributionFile.h"
#include "loader/LoaderSession.h"
#include "loader/SRecord.h"
#include "tests/loader/LoaderImages.h"
#include "tests/loader/CommsStaller.h"
#include "tests/loader/LoaderRoadSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <sstream>
#include <thread>

namespace korvalin {
namespace {

using testing::RoadFixture;
using testing::TestRunStandIn;
using testing::Device;
using testing::Image;
using testing::MakeImage;
using testing::ReadFlash;

TEST(LoaderRoad, DiscoveryNamesDevicesAndTheyAdoptTheirHandles)
{
    RoadFixture road(Device("U3", "4B56000000000003", "answer = 0x300 256 33\n") +
                     Device("Test harness", "4B56000000000009", "answer = 0x300 256 99\n", 4730) +
                     Device("Amp", "4B5600000000000A", "answer = 0x300 256 10\n") +
                     Device("Short", "4B5600000000000B", "idbytes = 30\n"));
    cParamList params;
    TestRunStandIn run(params);
    params.SetDataList(&road.hub.Values());
    road.hub.RegisterTestRun(true, &run);

    cSerial* serial = road.hub.OpenConnection();
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(serial->CommandLineText(), "comms  38400 1");
    const BoxRecord* harness = road.hub.RequestIds();
    ASSERT_NE(harness, nullptr);
    EXPECT_EQ(harness->boxType, 4730);
    // The device whose ID reply stops short of its fields is not listed.
    ASSERT_EQ(serial->FoundDevices().size(), 3u);

    road.hub.SetHandles(5, 9);
    serial->NameDevices();
    EXPECT_EQ(road.installed.ui.TextsTitled("Test error"),
              std::vector<std::string>{"Device is supposed to be named\nU* where * is the device handle\nAuto allocating a handle"});
    EXPECT_TRUE(road.installed.ui.TextsTitled("Korvalin Designer").empty()) << "a device did not acknowledge its handle";

    // Each device now answers at the handle of its number: 3, 9 (harness) and 5 (auto).
    const std::pair<std::uint16_t, std::uint8_t> expected[] = {{3, 33}, {9, 99}, {5, 10}};
    for (const auto& [number, value] : expected) {
        cParam* param = params.Append();
        ASSERT_EQ(param->Parse("receive param1 byte"), 0);
        params.RemoveDuplicates(param);
        const std::uint8_t payload = 1;
        ASSERT_EQ(road.hub.SendToDevice(number, 0x300, &payload, 1), 1);
        ASSERT_TRUE(serial->PumpUntil(cSerial::Clock::now() + std::chrono::seconds(10), [&] { return !params.AnyPending(); }))
            << "device " << number;
        std::int32_t got = 0;
        ASSERT_EQ(params.GetValue(got, 1, 0), 1);
        EXPECT_EQ(got, value) << "device " << number;
    }
    // Device number 15 addresses every device: each answers (the replies wait in the queue
    // beyond the one a receive line took).
    params.RemoveAll();
    ASSERT_EQ(params.Append()->Parse("receive param1 byte"), 0);
    const std::uint8_t payload = 1;
    ASSERT_EQ(road.hub.SendToDevice(15, 0x300, &payload, 1), 1);
    EXPECT_TRUE(serial->PumpUntil(cSerial::Clock::now() + std::chrono::seconds(10),
                                  [&] { return !params.AnyPending() && road.hub.Values().GetCount() == 2; }));

    road.hub.RegisterTestRun(false, &run);
    road.hub.EndConnection();
    EXPECT_EQ(road.hub.Connection(), nullptr);
}

/// Number of packets an image's download sends (every record but the record count).
int PacketCount(const std::string& distribution)
{
    auto records = ExtractToRecordFile(distribution);
    platform::DiskFile in(records->Path(), platform::DiskFile::Mode::Read);
    std::uint8_t record[kMaxBinaryRecord];
    int length = 0, packets = 0;
    while (in.GetPosition() < in.GetLength() && ReadSRecord(in, record, length) == 0)
        packets += record[1] != '5';
    return packets;
}

struct Download {
    bool loaded = false;
    std::vector<std::string> status;
};

Download RunDownload(RoadFixture& road, const Image& image, std::chrono::milliseconds receiveWait = std::chrono::seconds(10))
{
    LoaderSession session(road.hub, road.LoaderIni());
    session.receiveWait = receiveWait;
    session.Open();
    EXPECT_EQ(session.DeviceLines(false).size(), 1u);
    EXPECT_TRUE(session.ChooseFile(image.distribution));
    Download result;
    result.loaded = session.Transfer({1});
    result.status = session.StatusLines();
    session.Close();
    return result;
}

TEST(LoaderRoad, DownloadProgramsTheImageByteForByte)
{
    testing::TestFolder images;
    // 20000 bytes from 0x1C000: sectors 4 and 5.
    Image image = MakeImage(images, 0x1C000, 20000);
    RoadFixture road(Device("Stage", "4B5600000000A1B2", "image = " + images.File("flash.bin") + "\n"));
    road.LoaderIni().WriteString("Misc", "Clear mem", "Yes");

    LoaderSession session(road.hub, road.LoaderIni());
    session.Open();
    EXPECT_TRUE(session.ClearMemory());
    EXPECT_EQ(session.DeviceLines(true),
              (std::vector<std::string>{"Stage", "Type: 4760", "S/W ver: 1.46", "ID: 00000000A1B2"}));
    ASSERT_TRUE(session.ChooseFile(image.distribution));
    EXPECT_EQ(session.FileVersionText(), "1.23");
    EXPECT_EQ(session.FileUnitText(), "4760");
    ASSERT_TRUE(session.Transfer({1}));
    EXPECT_EQ(session.StatusLines(),
              (std::vector<std::string>{"Processing program data", "Clearing device memory", "Initialising",
                                        "Searching for device", "Found Device", "Serial Number: 00000000A1B2",
                                        "Erasing flash", "Flash Erased", "Sending new program",
                                        "Loading complete. No errors"}));
    EXPECT_EQ(road.installed.ui.TextsTitled("RESTART DEVICES"),
              std::vector<std::string>{"Device load has finished\nRESTART all devices now"});
    session.Close();

    std::vector<std::uint8_t> flash = ReadFlash(images.File("flash.bin"));
    ASSERT_EQ(flash.size(), 0x100000u);
    for (std::size_t i = 0; i < image.bytes.size(); ++i)
        ASSERT_EQ(flash[image.base + i], image.bytes[i]) << std::hex << image.base + i;
    EXPECT_TRUE(std::all_of(flash.begin(), flash.begin() + 0x10000, [](std::uint8_t b) { return b == 0; }))
        << "the boot sectors were touched";
    EXPECT_EQ(flash[0x10000], 0xFF);  // sector 4 erased
    EXPECT_EQ(flash[0x2FFFF], 0xFF);  // sector 5 erased
    EXPECT_EQ(flash[0x30000], 0x00);  // sector 6 left alone
}

TEST(LoaderRoad, ImagesTheFlashCannotTakeAreRefusedBeforeAnythingIsSent)
{
    testing::TestFolder images;
    RoadFixture road(Device("Stage", "4B56000000000001"));
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0x8000, "Error 37."},                    // boot sectors
        {0x95000, "Input file data is invalid"},  // sector 12: never erased
    };
    for (const auto& [base, text] : cases) {
        SCOPED_TRACE(text);
        Image image = MakeImage(images, base, 300);
        Download download = RunDownload(road, image);
        EXPECT_FALSE(download.loaded);
        EXPECT_EQ(download.status, (std::vector<std::string>{"Processing program data", "Initialising", text}));
    }
}

struct Fault {
    const char* name;
    const char* keys;  ///< "LAST" stands for the number of the image's last packet
    const char* line;  ///< a status line the download shows
    bool loaded;
    int receiveWaitMs;
};

const Fault kFaults[] = {
    {"Silent", "silent = 1\n", "Device not responding, check connections, then try again", false, 1000},
    {"WrongUnit", "unit = 4700\n", "Device not recognised!", false, 10000},
    {"ProgrammingRefused", "progerror = 1\n", "Received Error", false, 10000},
    {"EraseRefused", "eraseerror = 1\n", "Device not Erased, restart", false, 10000},
    {"Incomplete", "nak = 2\nat = 3\n", "Device received incomplete data. Trying packet again", true, 10000},
    {"BadChecksumThrice", "nak = 3\nat = 3\ntimes = 3\n", "Device received a bad checksum. Trying packet again", false,
     10000},
    {"FlashError", "nak = 4\nat = 3\n", "Device found error in programming flash memory. Trying data packet again", true,
     10000},
    {"FirstAfterStart", "nak = 5\nat = 1\n", "Device received first packet after programming started. Continuing", true,
     10000},
    // Answered 5 on the end record: the image may not be whole, and the download says so.
    {"FirstAfterStartAtEnd", "nak = 5\nat = LAST\n", "Loading not complete", false, 10000},
    // Asked to restart on the end record: the image goes again, from the start.
    {"RestartAtEnd", "nak = 1\nat = LAST\n", "Loading complete. No errors", true, 10000},
    {"RestartForEver", "nak = 1\nat = 2\ntimes = 100\n", "Device keeps asking to restart the download", false, 10000},
    {"DelayedAck", "delay = 300\nat = 3\n", "Loading complete. No errors", true, 10000},
    // Later than the wait, but well within the tries however slow the machine.
    {"AckTooLate", "delay = 3000\nat = 3\n", "No response. Trying packet again", true, 2000},
    // A 0xF7 inside the serial number does not cut the reply short.
    {"F7InSerial", "", "Serial Number: F7F7F7F70001", true, 10000},
};

// Test names show the fault by its name, never by the bytes (addresses) of the case.
void PrintTo(const Fault& fault, std::ostream* out)
{
    *out << fault.name;
}

class DeviceFault : public ::testing::TestWithParam<Fault> {};

TEST_P(DeviceFault, GivesItsStatusText)
{
    const Fault& fault = GetParam();
    testing::TestFolder images;
    Image image = MakeImage(images, 0x20000, 2000);
    std::string keys = fault.keys;
    if (auto at = keys.find("LAST"); at != std::string::npos)
        keys.replace(at, 4, std::to_string(PacketCount(image.distribution)));
    const std::string id = keys.empty() ? "4B56F7F7F7F70001" : "4B56000000000001";
    RoadFixture road(Device("Stage", id, keys + "image = " + images.File("flash.bin") + "\n"));
    Download download = RunDownload(road, image, std::chrono::milliseconds(fault.receiveWaitMs));
    EXPECT_EQ(download.loaded, fault.loaded);
    EXPECT_NE(std::find(download.status.begin(), download.status.end(), fault.line), download.status.end())
        << ::testing::PrintToString(download.status);
    if (!fault.loaded) {
        EXPECT_EQ(std::count(download.status.begin(), download.status.end(), "Loading complete. No errors"), 0);
        EXPECT_EQ(road.installed.ui.TextsTitled("Loader message"), std::vector<std::string>{"Device load FAILED\n"});
        return;
    }
    std::vector<std::uint8_t> flash = ReadFlash(images.File("flash.bin"));
    ASSERT_EQ(flash.size(), 0x100000u);
    EXPECT_TRUE(std::equal(image.bytes.begin(), image.bytes.end(), flash.begin() + image.base));
}

INSTANTIATE_TEST_SUITE_P(LoaderRoad, DeviceFault, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

/// `comms` frozen while the image goes, as on a busy machine: a late acknowledgement must not
/// pass for the next packet's, and a packet the link could not deliver must go again, so a
/// download never says "No errors" unless the flash holds the image.
struct Stall {
    const char* name;
    const char* keys;
    int pauseMs;
    int periodMs;  ///< 0: one pause
    const char* from;  ///< the status line after which comms stalls
};

const Stall kStalls[] = {
    {"Every400ms", "", 150, 400, "Sending new program"},
    {"Every400msWithAckTooLate", "delay = 1500\nat = 3\n", 150, 400, "Sending new program"},
    {"OnceFor1500ms", "", 1500, 0, "Sending new program"},
    // The pause comes once the late acknowledgement is on its way.
    {"OnceFor1500msWithAckTooLate", "delay = 1500\nat = 3\n", 1500, 0, "No response. Trying packet again"},
};

void PrintTo(const Stall& stall, std::ostream* out)
{
    *out << stall.name;
}

class StalledComms : public ::testing::TestWithParam<Stall> {};

TEST_P(StalledComms, NeverPassesAnImageItDidNotDeliver)
{
    const Stall& stall = GetParam();
    testing::TestFolder images;
    Image image = MakeImage(images, 0x20000, 8000);
    RoadFixture road(Device("Stage", "4B56000000000001", std::string(stall.keys) + "image = " + images.File("flash.bin") + "\n"));
    LoaderSession session(road.hub, road.LoaderIni());
    // The test's waits are short, so that the stalls make replies come late.
    session.receiveWait = std::chrono::milliseconds(1000);
    session.Open();
    ASSERT_EQ(session.DeviceLines(false).size(), 1u);
    ASSERT_TRUE(session.ChooseFile(image.distribution));
    std::unique_ptr<testing::CommsStaller> staller;
    road.installed.ui.onPump = [&] {
        const auto& lines = session.StatusLines();
        if (!staller && std::find(lines.begin(), lines.end(), stall.from) != lines.end())
            staller = std::make_unique<testing::CommsStaller>(road.hub.Connection()->CommsProcessId(),
                                                              std::chrono::milliseconds(stall.pauseMs),
                                                              std::chrono::milliseconds(stall.periodMs));
    };
    const bool loaded = session.Transfer({1});
    road.installed.ui.onPump = nullptr;
    ASSERT_NE(staller, nullptr);
    EXPECT_GT(staller->Pauses(), 0);
    staller.reset();
    const std::vector<std::string> status = session.StatusLines();
    session.Close();
    const bool noErrors = std::find(status.begin(), status.end(), "Loading complete. No errors") != status.end();
    EXPECT_EQ(noErrors, loaded) << ::testing::PrintToString(status);
    EXPECT_TRUE(loaded) << "a stall is outlived within the tries: " << ::testing::PrintToString(status);
    if (!loaded)
        return;
    std::vector<std::uint8_t> flash = ReadFlash(images.File("flash.bin"));
    ASSERT_EQ(flash.size(), 0x100000u);
    EXPECT_TRUE(std::equal(image.bytes.begin(), image.bytes.end(), flash.begin() + image.base))
        << "the flash holds another image than the one said loaded: " << ::testing::PrintToString(status);
}

INSTANTIATE_TEST_SUITE_P(LoaderRoad, StalledComms, ::testing::ValuesIn(kStalls),
                         [](const ::testing::TestParamInfo<Stall>& info) { return std::string(info.param.name); });

TEST(LoaderRoad, TransferWithoutFileOrDeviceSaysSo)
{
    RoadFixture road(Device("Stage", "4B56000000000001"));
    testing::TestFolder images;
    Image image = MakeImage(images, 0x20000, 100);
    LoaderSession session(road.hub, road.LoaderIni());
    session.Open();
    EXPECT_FALSE(session.Transfer({1}));
    EXPECT_FALSE(session.ChooseFile(images.Write("bad.dis", "not a distribution file")));
    ASSERT_TRUE(session.ChooseFile(image.distribution));
    EXPECT_FALSE(session.Transfer({}));
    EXPECT_EQ(road.installed.ui.TextsTitled("Loader message"),
              (std::vector<std::string>{"Please select a distribution file first", "Select a device to load\n"}));
    EXPECT_EQ(road.installed.ui.TextsTitled("Loader Error"),
              std::vector<std::string>{"Error reading info from distribution file"});
    session.Close();
}

}  // namespace
}  // namespace korvalin
