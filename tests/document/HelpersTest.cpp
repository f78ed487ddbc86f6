/*
 * Checks the stored forms of texts, character codes, user records and map window records, and the
 * waits of the login throttle. Stored runs a serializing call against an archive in memory and
 * returns its bytes; Load feeds bytes, in places altered or cut short, to such a call under a
 * chosen file version. Comparing exact bytes as well as values read back catches a layout change
 * that writing and reading would still agree on.
 */
#include "document/MapWindowRecord.h"
#include "document/User.h"
#include "model/ArchiveText.h"
#include "model/TextHelpers.h"
#include "platform/File.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace korvalin {
namespace {

struct Version : platform::ArchiveDocument {
    explicit Version(int v) : v(v) {}
    int GetFileVersion() const override { return v; }
    int v;
};

template <class Fn>
std::vector<std::uint8_t> Stored(Fn fn)
{
    platform::MemFile file;
    platform::Archive out(file, platform::Archive::Mode::Store);
    fn(out);
    // The archive is closed before the bytes are taken, so that nothing it may still hold is
    // missing from the result.
    out.Close();
    return file.Data();
}

template <class Fn>
void Load(const std::vector<std::uint8_t>& bytes, Fn fn, int version = 46)
{
    platform::MemFile file(bytes);
    // Declared before the archive, which is given its address, and so destroyed after it. An
    // exception from fn passes through to the caller, which the EXPECT_THROW checks rely on.
    Version doc(version);
    platform::Archive in(file, platform::Archive::Mode::Load, 4096, &doc);
    fn(in);
}

TEST(TextHelpers, TransformedStringFrameAndRoundTrip)
{
    // The three cases are an empty text, plain letters, and a text with a byte above 0x7F.
    for (std::string text : {std::string(), std::string("KRVL"), std::string("p\xe4ss w0rd")}) {
        std::string copy = text;
        auto transformed = Stored([&](platform::Archive& a) { SerializeTransformedString(a, copy); });
        auto counted = Stored([&](platform::Archive& a) { SerializeCountedString(a, copy); });
        ASSERT_EQ(transformed.size(), counted.size());
        EXPECT_TRUE(std::equal(transformed.begin(), transformed.begin() + 4, counted.begin())) << "length word as is";
        if (!text.empty()) {
            EXPECT_NE(transformed, counted);
            // The last stored byte stands for the terminator, and a 0 that comes out as the key
            // shows that it went through the transformation.
            EXPECT_EQ(transformed.back(), kTransformKey) << "the NUL is transformed too";
        } else {
            EXPECT_EQ(transformed, (std::vector<std::uint8_t>{0, 0, 0, 0}));
        }
        // Starts non-empty, so that loading an empty text must really clear it.
        std::string back = "old";
        Load(transformed, [&](platform::Archive& a) { SerializeTransformedString(a, back); });
        EXPECT_EQ(back, text);
    }
    // A length of -1 is an empty text and reads nothing further.
    std::string back = "old";
    Load({0xFF, 0xFF, 0xFF, 0xFF}, [&](platform::Archive& a) { SerializeTransformedString(a, back); });
    EXPECT_EQ(back, "");
    // A length beyond the file is refused before anything is allocated.
    EXPECT_THROW(Load({0xFF, 0xFF, 0xFF, 0x7F, 1}, [&](platform::Archive& a) { SerializeTransformedString(a, back); }),
                 platform::ArchiveException);
}

TEST(TextHelpers, FourCharCodeDecimalTextAndHighBits)
{
    FourCharCode code(std::string("KRVL"));
    auto bytes = Stored([&](platform::Archive& a) { a << code.Value(); });
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'K', 'R', 'V', 'L'}));
    EXPECT_EQ(code, FourCharCode(code.Value()));
    // The first character takes the lowest byte: 'A' is 0x41, 'B' is 0x42 one byte higher, and the
    // two unused bytes stay 0.
    EXPECT_EQ(FourCharCode(std::string("AB")).Value(), 0x4241u);

    // Read from a stream four bytes at a time; a short tail leaves the code as it was.
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    // Six bytes give one full code, and the two left over make the second Read fail.
    std::fputs("KRVLab", stream);
    std::rewind(stream);
    FourCharCode read;
    EXPECT_TRUE(read.Read(stream));
    EXPECT_EQ(read, code);
    EXPECT_FALSE(read.Read(stream));
    EXPECT_EQ(read, code);
    std::fclose(stream);

    std::string text = "a\x80\xff";
    ClearHighBits(text);
    // 0x80 loses its top bit and becomes 0, 0xFF becomes 0x7F. The length 3 is given because the
    // embedded NUL would otherwise end the expected text after "a".
    EXPECT_EQ(text, std::string("a\x00\x7f", 3));
}

TEST(Users, RecordRoundTripsWithOffsetLevel)
{
    cSECUser user("Mia", "s3cret", 3);
    user.StartMap = "Lobby";
    auto bytes = Stored([&](platform::Archive& a) { user.Serialize(a); });
    // Stored level word is the level plus the length-based offset.
    std::int32_t stored = 0;
    // The level is the last word of the record, so it is taken from the end whatever the lengths
    // of the texts before it.
    std::memcpy(&stored, bytes.data() + bytes.size() - 4, 4);
    // Level 3, plus the 3 characters of "Mia" and the 6 of "s3cret", each count times its own
    // factor. Loading must take the same offset off again to return 3.
    EXPECT_EQ(stored, 3 + 3 * kLevelNameFactor + 6 * kLevelPasswordFactor);
    // Neither the name nor the password appears as plain bytes.
    std::string raw(bytes.begin(), bytes.end());
    EXPECT_EQ(raw.find("s3cret"), std::string::npos);
    EXPECT_EQ(raw.find("Mia"), std::string::npos);
    cSECUser back;
    Load(bytes, [&](platform::Archive& a) { back.Serialize(a); });
    EXPECT_EQ(back.Name, "Mia");
    EXPECT_EQ(back.Password, "s3cret");
    EXPECT_EQ(back.StartMap, "Lobby");
    EXPECT_EQ(back.Level, 3);
}

TEST(Users, LoginDelayGrowsAfterFailuresAndResets)
{
    std::vector<long long> slept;
    // The throttle waits through this callback, so the test records the delays instead of
    // sleeping.
    LoginThrottle throttle([&](std::chrono::milliseconds d) { slept.push_back(d.count()); });
    throttle.Wait();
    EXPECT_TRUE(slept.empty());
    for (int i = 0; i < 8; ++i) {
        throttle.Failed();
        throttle.Wait();
    }
    // The delay doubles from one second with each failure; the sixth would be 32000 and is held at
    // 30000.
    EXPECT_EQ(slept, (std::vector<long long>{1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000}));
    throttle.Succeeded();
    EXPECT_EQ(throttle.NextDelay().count(), 0);
}

// The least a page needs here: a number to be stored and found by, and a size for the extent.
struct Page : DesignPage {
    Page(int n, int w, int h) : n(n), w(w), h(h) {}
    std::int32_t GetNumber() const override { return n; }
    std::string GetTypeName() const override { return "Map Window"; }
    std::pair<std::int32_t, std::int32_t> GetPlacementSize() const override { return {w, h}; }
    int n, w, h;
};

TEST(MapWindowRecords, StoredFormResolutionAndExtent)
{
    CMapWindowRecord fresh;
    auto bytes = Stored([&](platform::Archive& a) { fresh.Serialize(a); });
    // The 52 bytes of a record that was never filled in. The last four are 0 because it has no
    // pages.
    const std::vector<std::uint8_t> golden = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0,
                                              0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0,
                                              0xFF, 0xFF, 0xFF, 0xFF, 0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0,
                                              0,    0,    0,    0};
    EXPECT_EQ(bytes, golden);

    Page two(2, 100, 50), five(5, 40, 300);
    CMapWindowRecord record;
    record.AddPage(&two);
    record.AddPage(&five);
    // Adding a page a second time changes nothing, so the size stays 2.
    record.AddPage(&two);
    EXPECT_EQ(record.pages.size(), 2u);
    // Width and height are maximised separately: 100 comes from the first page and 300 from the
    // second, though neither page measures 100 by 300.
    EXPECT_EQ(record.GetMaxPageExtent(), (std::pair<std::int32_t, std::int32_t>{100, 300}));
    record.pages.push_back({9, nullptr});  // a page that no longer exists
    bytes = Stored([&](platform::Archive& a) { record.Serialize(a); });
    CMapWindowRecord back;
    Load(bytes, [&](platform::Archive& a) { back.Serialize(a); });
    // Pages come back from the archive as numbers and get their pointers here. Number 9 finds
    // nothing, yet its entry stays with a null page, so three entries remain.
    back.ResolvePages([&](const char*, std::int32_t n) -> DesignPage* { return n == 2 ? &two : n == 5 ? &five : nullptr; });
    ASSERT_EQ(back.pages.size(), 3u);
    EXPECT_EQ(back.pages[0].page, &two);
    EXPECT_EQ(back.pages[1].page, &five);
    EXPECT_EQ(back.pages[2].page, nullptr);
    back.RemovePage(&two);
    EXPECT_FALSE(back.HasPage(&two));

    // A page count beyond the file is refused.
    auto bad = golden;
    // Sets the two low bytes of the page count, with no page data following it.
    bad[48] = 0xFF;
    bad[49] = 0xFF;
    EXPECT_THROW(Load(bad, [&](platform::Archive& a) { back.Serialize(a); }), platform::ArchiveException);
}

TEST(MapWindowRecords, DataSetStatusActivateSinceVersion36)
{
    CCOMDataSetStatus status;
    status.kind = 3;
    status.name = "Map Window";
    status.number = 4;
    status.activate = 1;
    auto bytes = Stored([&](platform::Archive& a) { status.Serialize(a); });
    CCOMDataSetStatus at36;
    Load(bytes, [&](platform::Archive& a) { at36.Serialize(a); }, 36);
    EXPECT_EQ(at36.activate, 1);
    EXPECT_EQ(at36.name, "Map Window");
    EXPECT_EQ(at36.number, 4);
    CCOMDataSetStatus at35;
    // The activate word is the last four bytes, so cutting them off gives the form a version 35
    // file has. A load that still asked for the word would run out of data.
    Load(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 4), [&](platform::Archive& a) { at35.Serialize(a); }, 35);
    EXPECT_EQ(at35.activate, 0);
    EXPECT_EQ(at35.kind, 3);
}

}  // namespace
}  // namespace korvalin
