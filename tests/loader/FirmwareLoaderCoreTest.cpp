// The software loader's stepper over a distribution file: every sector the image reaches is
// erased once, in order, before its records go out from the header record on; images that
// touch the boot sectors or lie beyond the last erasable sector send nothing; only a load that
// ran to its end record counts as complete.
#include "loader/FirmwareLoaderCore.h"
#include "tests/loader/FirmwareImages.h"
#include "tests/loader/TestFolder.h"

#include <gtest/gtest.h>

namespace korvalin::testing {
namespace {

struct Sent {
    int kind;
    std::vector<std::uint8_t> packet;
    int percent;
};

struct CoreCase {
    const char* name;
    std::uint32_t base;
    std::size_t size;
    std::vector<int> erased; ///< sectors, in the order erased
    const char* lastStatus;  ///< the status the load ends with
};

class FirmwareLoaderCoreTest : public ::testing::TestWithParam<CoreCase> {
};

TEST_P(FirmwareLoaderCoreTest, ErasesWhatTheImageReachesThenSendsEveryRecord)
{
    const CoreCase& c = GetParam();
    TestFolder folder;
    const FirmwareImage image = MakeFirmware(c.base, c.size);
    WriteDistribution(folder.File("app.dis"), image, 4760, 147);

    std::vector<Sent> sent;
    std::vector<std::string> status;
    FirmwareLoaderCore core;
    bool more = core.LoaderStart(
        folder.File("app.dis"),
        [&](int kind, std::span<const std::uint8_t> packet, int percent) {
            sent.push_back({kind, {packet.begin(), packet.end()}, percent});
        },
        [&](const std::string& text) { status.push_back(text); });
    int steps = 0;
    while (more && ++steps < 10000)
        more = core.LoaderStep();
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.back(), c.lastStatus);

    std::vector<int> erased;
    std::size_t records = 0;
    for (const Sent& s : sent) {
        if (s.kind == FirmwareLoaderCore::kErasePacket) {
            EXPECT_EQ(records, 0u) << "an erase after a data packet";
            EXPECT_EQ(s.packet, (std::vector<std::uint8_t>{0xF0, 0x18, s.packet[2], 0xF7}));
            erased.push_back(s.packet[2]);
        } else {
            ASSERT_LT(records, image.records.size());
            std::vector<std::uint8_t> expected{0xF0, 0x1A};
            expected.insert(expected.end(), image.records[records].begin(), image.records[records].end());
            expected.push_back(0xF7);
            EXPECT_EQ(s.packet, expected) << "record " << records;
            ++records;
        }
    }
    EXPECT_EQ(erased, c.erased);
    const bool whole = !c.erased.empty();
    EXPECT_EQ(records, whole ? image.records.size() : 0u);
    EXPECT_EQ(core.Completed(), whole);
    if (whole) {
        EXPECT_EQ(sent.back().percent, 100);
    }
    EXPECT_EQ(core.GetState(), FirmwareLoaderCore::State::Prepare);
}

INSTANTIATE_TEST_SUITE_P(
    Images, FirmwareLoaderCoreTest,
    ::testing::Values(CoreCase{"OneSector", 0x10000, 0x300, {4}, "Initialising"},
                      CoreCase{"AcrossASectorEnd", 0x1FFF0, 0x40, {4, 5}, "Initialising"},
                      CoreCase{"BootSector", 0x6000, 0x100, {}, "Error, cannot write to boot sectors."},
                      CoreCase{
                          "BeyondTheLastErasableSector", 0x8FFF0, 0x40, {}, "Input file data is invalid"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FirmwareLoaderCore, AFileThatIsNoDistributionFileSendsNothing)
{
    TestFolder folder;
    folder.Write("junk.dis", std::string("QMX junk"));
    EXPECT_FALSE(FirmwareLoaderCore::GetDistributionFileInfo(folder.File("junk.dis")));
    int packets = 0;
    FirmwareLoaderCore core;
    EXPECT_FALSE(core.LoaderStart(folder.File("junk.dis"), [&](int, auto, int) { ++packets; }, {}));
    EXPECT_EQ(packets, 0);
    EXPECT_FALSE(core.Completed());
}

}  // namespace
}  // namespace korvalin::testing
