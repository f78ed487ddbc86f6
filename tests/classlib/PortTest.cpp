// Guards ports and network paths: a port expanded wrongly gives objects the wrong terminals,
// and a path built wrongly makes the design lose track of its devices.
#include "RecordReader.h"

#include "classlib/CAES24Path.h"
#include "classlib/ClassDescriptor.h"
#include "classlib/ClassLibClasses.h"
#include "classlib/PortDescriptorRecord.h"

#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <type_traits>

namespace korvalin {
namespace {

using testing::ErrorOf;
using testing::ReadBack;

TEST(PathTest, FullTextRules)
{
    struct Case {
        CAES24Path path;
        const char* text;
    };
    const Case cases[] = {
        {{"N", "D", "P"}, "//N/D/P"}, {{"", "D", "P"}, "D/P"}, {{"", "D", ""}, "D"}, {{"N", "", "P"}, ""},
        {{"N", "D", ""}, "//N/D"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.path.GetText(), c.text);

    CAES24Path path("N", "D", "P");
    path.SetDeviceName("E");
    EXPECT_EQ(path.GetText(), "//N/E/P");
    path.SetObjectName("");
    EXPECT_EQ(path.GetText(), "//N/E");
    EXPECT_FALSE(CAES24Path("", "D", "P").IsSameAs(CAES24Path("", "d", "P")));
    CAES24Path other;
    other.SetNetworkAndDevice(CAES24Path("M", "X", "Q"));
    other.SetObjectName("O");
    EXPECT_EQ(other.GetText(), "//M/X/O");

    // Without a device there is no text, yet the other parts are kept for when it comes back;
    // a separator inside a part does not move the boundaries between parts.
    CAES24Path deviceless("N/x", "", "P/q");
    EXPECT_EQ(deviceless.GetNetworkName(), "N/x");
    EXPECT_EQ(deviceless.GetObjectName(), "P/q");
    deviceless.SetDeviceName("D");
    EXPECT_EQ(deviceless.GetText(), "//N/x/D/P/q");
    EXPECT_EQ(deviceless.GetDeviceName(), "D");
    EXPECT_EQ(deviceless.GetObjectName(), "P/q");
}

TEST(PathTest, StoredFormRebuildsTheText)
{
    RegisterClassLibraryClasses();
    CAES24Path path("", "Stage", "P3");
    platform::MemFile file;
    {
        platform::Archive out(file, platform::Archive::Mode::Store);
        path.Serialize(out);
        out.Close();
    }
    EXPECT_EQ(file.Data().size(), 4u + 4 + 6 + 4 + 3);  // empty network: a 32-bit 0 alone
    file.SeekToBegin();
    platform::Archive in(file, platform::Archive::Mode::Load);
    CAES24Path back;
    back.Serialize(in);
    EXPECT_EQ(back.GetText(), "Stage/P3");
    EXPECT_EQ(back.GetSeparator(), '/');
}

TEST(PathTest, PackedPathStoresWhatThePathStores)
{
    auto store = [](auto& path) {
        platform::MemFile file;
        platform::Archive out(file, platform::Archive::Mode::Store);
        path.Serialize(out);
        out.Close();
        return file.Data();
    };
    // Object parts ending in numbers the packed path keeps apart, and endings that only look
    // like one (leading zeros, too large, too long), which it must keep as text.
    const CAES24Path cases[] = {
        {"", "", ""}, {"N", "D", "P"}, {"", "Stage", ""}, {"N/x", "", "P/q"}, {"", "", "Gain"},
        {"Network", std::string(300, 'd'), "Object 12 Level"}, {"Net", "U1", "P7"}, {"", "", "0"},
        {"Net", "U1", "EQ 14294967295"}, {"Net", "U1", "EQ 4294967296"}, {"Net", "U1", "P007"},
        {"Net", "U1", "123456789012"}, {"", "U2", "00"}, {"Net", "", "12"},
    };
    for (CAES24Path path : cases) {
        SCOPED_TRACE(path.GetNetworkName() + "|" + path.GetDeviceName() + "|" + path.GetObjectName());
        PackedAES24Path packed(path);
        const CAES24Path unpacked = packed.Unpack();
        EXPECT_EQ(unpacked.GetNetworkName(), path.GetNetworkName());
        EXPECT_EQ(unpacked.GetDeviceName(), path.GetDeviceName());
        EXPECT_EQ(unpacked.GetObjectName(), path.GetObjectName());
        const auto bytes = store(packed);
        EXPECT_EQ(bytes, store(path));

        // Read back, with and without a name that ends the object part.
        for (std::string_view ending : {std::string_view(), std::string_view("7"), std::string_view("2")}) {
            platform::MemFile file(bytes);
            platform::Archive in(file, platform::Archive::Mode::Load);
            PackedAES24Path back(CAES24Path("Old", "Old", "Old"));
            back.Serialize(in, ending);
            EXPECT_EQ(store(back), bytes);
        }
        // Read with a number for the name, as a value named by its number reads its path.
        for (std::uint32_t number : {0u, 2u, 7u, 12u, 4294967295u}) {
            platform::MemFile file(bytes);
            platform::Archive in(file, platform::Archive::Mode::Load);
            PackedAES24Path back(CAES24Path("Old", "Old", "Old"));
            back.LoadEndingWithNumber(in, number);
            EXPECT_EQ(store(back), bytes) << number;
            EXPECT_EQ(back.Unpack().GetText(), path.GetText()) << number;
        }
    }
}

TEST(PathTest, PackedPathsOfOneOwnerShareTheirBlock)
{
    auto object = [](const PackedAES24Path& path) { return path.Unpack().GetObjectName(); };
    // A value's path is its owner's with its name appended: values bound one after another
    // to one owner share the owner's part, whatever their numbers.
    const CAES24Path owner("Net", "U1", "EQ 1");
    auto first = std::make_unique<PackedAES24Path>(owner, "3735928559");
    PackedAES24Path second(owner, "42");
    EXPECT_TRUE(second.SharesBlockWith(*first));
    EXPECT_EQ(object(*first), "EQ 13735928559");
    EXPECT_EQ(object(second), "EQ 142");
    // A name that is not a number as it prints is kept as text, in a block of its own.
    const PackedAES24Path named(owner, "042");
    EXPECT_FALSE(named.SharesBlockWith(second));
    EXPECT_EQ(object(named), "EQ 1042");
    const PackedAES24Path other(CAES24Path("Net", "U1", "EQ 2"), "42");
    EXPECT_FALSE(other.SharesBlockWith(second));
    PackedAES24Path third(owner, "42");
    EXPECT_FALSE(third.SharesBlockWith(second)) << "another path came between";
    first.reset();
    EXPECT_EQ(object(second), "EQ 142");
    third = second;
    EXPECT_TRUE(third.SharesBlockWith(second));

    // Read with their names, the values of one owner share again.
    auto stored = [](const CAES24Path& path) {
        platform::MemFile file;
        platform::Archive out(file, platform::Archive::Mode::Store);
        CAES24Path copy = path;
        copy.Serialize(out);
        out.Close();
        return file.Data();
    };
    // With the value's name, or its number for a value named by its number.
    auto read = [](const auto& bytes, auto name) {
        platform::MemFile file(bytes);
        platform::Archive in(file, platform::Archive::Mode::Load);
        PackedAES24Path path;
        if constexpr (std::is_integral_v<decltype(name)>)
            path.LoadEndingWithNumber(in, name);
        else
            path.Serialize(in, name);
        return path;
    };
    const PackedAES24Path a = read(stored(CAES24Path("Net", "U1", "EQ 1917")), std::string_view("917"));
    const PackedAES24Path b = read(stored(CAES24Path("Net", "U1", "EQ 18")), std::string_view("8"));
    EXPECT_TRUE(a.SharesBlockWith(b));
    EXPECT_EQ(object(a), "EQ 1917");
    EXPECT_EQ(object(b), "EQ 18");
    // And so with their numbers, where the path ends with them.
    const PackedAES24Path c = read(stored(CAES24Path("Net", "U1", "EQ 1917")), 917u);
    const PackedAES24Path d = read(stored(CAES24Path("Net", "U1", "EQ 18")), 8u);
    EXPECT_TRUE(c.SharesBlockWith(d));
    EXPECT_EQ(object(c), "EQ 1917");
    EXPECT_EQ(object(d), "EQ 18");
    const PackedAES24Path e = read(stored(CAES24Path("Net", "U1", "EQ 18")), 18u);
    EXPECT_FALSE(e.SharesBlockWith(d)) << "split before the whole number";
    EXPECT_EQ(object(e), "EQ 18");
}

TEST(PathTest, PackedPathsReadAlikeWhereverTheArchiveBufferEnds)
{
    // Paths one after another, read through buffers of every small size, so that a path's
    // parts lie now whole in the buffer, now across its end; then the file cut short.
    const CAES24Path paths[] = {{"Net", "U1", "EQ 3"}, {"Net", "U1", "EQ 4"}, {"", "Stage", ""}, {"Net", "U2", "Gain"}};
    platform::MemFile file;
    {
        platform::Archive out(file, platform::Archive::Mode::Store);
        for (CAES24Path path : paths)
            path.Serialize(out);
        out.Close();
    }
    const std::vector<std::uint8_t> bytes = file.Data();
    for (std::size_t bufferSize = 1; bufferSize <= bytes.size() + 1; ++bufferSize) {
        SCOPED_TRACE(bufferSize);
        platform::MemFile in(bytes);
        platform::Archive ar(in, platform::Archive::Mode::Load, bufferSize);
        for (const CAES24Path& path : paths) {
            PackedAES24Path back;
            back.Serialize(ar);
            EXPECT_EQ(back.Unpack().GetText(), path.GetText());
        }
        EXPECT_EQ(ar.BytesRemaining(), 0u);

        platform::MemFile cut(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 2));
        platform::Archive cutArchive(cut, platform::Archive::Mode::Load, bufferSize);
        PackedAES24Path back;
        for (std::size_t i = 0; i + 1 < std::size(paths); ++i)
            back.Serialize(cutArchive);
        EXPECT_THROW(back.Serialize(cutArchive), platform::ArchiveException);
    }
}

TEST(PortTest, RangedPortsExpandAndPlainPortsStayOne)
{
    ClassDescriptor cls;
    auto plain = std::make_unique<PortDescriptorRecord>();
    plain->NameId = 200;
    plain->IsOutput = 1;
    auto ranged = std::make_unique<RangedPortDescriptorRecord>(OptionCondition{4, 1});
    ranged->NameId = 200;
    ranged->FirstIndex.Tokens = {{0, 1}};
    ranged->LastIndex.Tokens = {{0, 3}};
    auto empty = std::make_unique<RangedPortDescriptorRecord>();
    empty->FirstIndex.Tokens = {{0, 2}};
    empty->LastIndex.Tokens = {{0, 1}};
    cls.Ports.push_back(std::move(plain));
    cls.Ports.push_back(std::move(ranged));
    cls.Ports.push_back(std::move(empty));
    auto ports = cls.GetPorts();
    ASSERT_EQ(ports.size(), 4u);
    EXPECT_EQ(ports[0]->NameId, 200);
    EXPECT_EQ(ports[0]->IsOutput, 1);
    EXPECT_EQ(ports[1]->NameId, 201);
    EXPECT_EQ(ports[3]->NameId, 203);
    EXPECT_EQ(ports[3]->Condition, (OptionCondition{4, 1}));
    EXPECT_EQ(ports[3]->GetRecordKind(), PortDescriptorRecord::kPortKind);
}

TEST(PortTest, MacroFilePortIsFramedByItsCondition)
{
    PortDescriptorRecord port(OptionCondition{3, 2});
    port.NameId = 9;
    port.PortType = 769;
    auto bytes = testing::BuildFile([&](ClassLibWriter& out) { port.Write(out); });
    std::vector<std::uint8_t> expected = {0, 22, 0, 4, 0, 3, 0, 2,                 // condition start
                                          0, 8,  0, 8, 0, 9, 0, 0, 3, 1, 0, 0,     // the port
                                          0, 23, 0, 0};                            // condition end
    EXPECT_EQ(bytes, expected);
}

TEST(PortTest, DevicePortSplitsChannelNames)
{
    DevicePortDescriptorRecord port;
    port.NameId = 5;
    port.PortType = 771;
    port.InputCount = 2;
    port.OutputCount = 1;
    port.InputNames = {10, 11};
    port.OutputNames = {12};
    DevicePortDescriptorRecord back;
    ReadBack([&](ClassLibWriter& out) { port.WriteBody(out); }, [&](ClassLibReader& in) { back.Read(in); });
    EXPECT_EQ(back.InputNames, (std::vector<std::uint16_t>{10, 11}));
    EXPECT_EQ(back.OutputNames, (std::vector<std::uint16_t>{12}));
    EXPECT_EQ(back.PortType, 771);

    std::string module;
    EXPECT_EQ(ErrorOf(
                  [](ClassLibWriter& out) {
                      out.WriteU16(5), out.WriteI32(771), out.WriteU16(1), out.WriteU16(0), out.WriteU16(0),
                          out.WriteU16(0), out.WriteI16(1);
                      out.BeginRecord(5);
                      out.WriteU16(1);
                      out.EndRecord();
                  },
                  [](ClassLibReader& in) { DevicePortDescriptorRecord().Read(in); }, &module),
              kPrsUnrecognisedBlock);
    EXPECT_EQ(module, "PortDescriptor");
}

}  // namespace
}  // namespace korvalin
