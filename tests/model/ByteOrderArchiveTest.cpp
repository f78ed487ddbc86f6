// Guards the big-endian archive forms: swapped numbers, back-patched lengths and counts (the
// 16-bit truncation included), markers closed once, and memory blocks that never trust a size.
#include "model/ByteOrderArchive.h"
#include "model/ByteRoutines.h"
#include "model/MemoryBlocks.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace korvalin;
using platform::Archive;
using platform::ArchiveException;
using platform::MemFile;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs a writer against an in-memory file and returns the raw bytes, which the tests compare with
// literals, while the reading tests feed literals to a loading archive. The byte order is chosen
// with SetSwap before the first number passes. Length and count markers share one pattern: Begin
// leaves room for a field at the current position, and End or the destructor fills it in and lets
// writing go on after the body. On the reading side, a record end holds a position worked out from
// the stored length and moves the archive there.
template <class F>
Bytes StoreSwapped(F&& write, bool swap = true)
{
    MemFile file;
    {
        ByteOrderArchive ar(file, Archive::Mode::Store);
        ar.SetSwap(swap);
        write(ar);
        // Buffered bytes must reach the file before Detach takes its contents. Markers that are
        // local to the writer have already closed by now, so their patched fields are included.
        ar.Close();
    }
    return file.Detach();
}

TEST(ByteOrderArchive, SwapFlagSetsTheByteOrder)
{
    EXPECT_EQ(StoreSwapped([](auto& ar) { ar.WriteShort(0x1234).WriteLong(0x01020304); }),
              (Bytes{0x12, 0x34, 0x01, 0x02, 0x03, 0x04}));
    EXPECT_EQ(StoreSwapped([](auto& ar) { ar.WriteShort(0x1234); }, false), (Bytes{0x34, 0x12}));

    // Twelve bytes hold a word, a long, a word and a long. The pattern FF FF FF FE is read once as
    // signed, giving -2, and once as unsigned, giving 0xFFFFFFFE; the fifth read then finds
    // nothing left.
    MemFile file(Bytes{0x12, 0x34, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFE});
    ByteOrderArchive ar(file, Archive::Mode::Load);
    ar.SetSwap(true);
    std::uint16_t w = 0;
    std::int32_t l = 0;
    std::int16_t signedWord = 0;
    std::uint32_t unsignedLong = 0;
    ar.ReadWord(w).ReadLong(l).ReadWord(signedWord).ReadLong(unsignedLong);
    EXPECT_EQ(w, 0x1234);
    EXPECT_EQ(l, -2);
    EXPECT_EQ(signedWord, -2);
    EXPECT_EQ(unsignedLong, 0xFFFFFFFEu);
    EXPECT_THROW(ar.ReadWord(w), ArchiveException) << "reading past the end";
}

TEST(ByteOrderArchive, MarkerRecordsBackPatch)
{
    struct Case {
        const char* name;
        std::size_t body;
        Bytes expectedField;
        bool section;
    };
    // 70000 is 0x11170. The 16-bit field keeps only 0x1170 (4464), while the section's 32-bit
    // field holds the whole number.
    const Case cases[] = {
        {"empty record", 0, {0x00, 0x00}, false},
        {"five bytes", 5, {0x00, 0x05}, false},
        {"16-bit record keeps the low bits", 70000, {0x11, 0x70}, false},
        {"section of 70000", 70000, {0x00, 0x01, 0x11, 0x70}, true},
    };
    for (const auto& c : cases) {
        Bytes bytes = StoreSwapped([&](ByteOrderArchive& ar) {
            ar << std::uint8_t{'T'} << std::uint8_t{'G'};  // a tag before Begin is not counted
            Bytes body(c.body, 0xAA);
            if (c.section) {
                ArchiveSection s;
                s.Begin(ar);
                ar.Write(body.data(), body.size());
                s.End();
            } else {
                RecordLength16 r;
                r.Begin(ar);
                ar.Write(body.data(), body.size());
            }  // the record closes when it goes out of scope
            ar << std::uint8_t{0x55};
        });
        // Two tag bytes, the field, the body and the closing 0x55: for "five bytes" that is 2 + 2
        // + 5 + 1 = 10. The field therefore starts at offset 2.
        ASSERT_EQ(bytes.size(), 2 + c.expectedField.size() + c.body + 1) << c.name;
        EXPECT_TRUE(std::equal(c.expectedField.begin(), c.expectedField.end(), bytes.begin() + 2)) << c.name;
        EXPECT_EQ(bytes.back(), 0x55) << c.name << ": writing resumes after the body";
    }
}

TEST(ByteOrderArchive, CountAndDoubleCloseWriteOnce)
{
    Bytes bytes = StoreSwapped([](ByteOrderArchive& ar) {
        std::uint16_t count = 0;
        ArchiveCount counter;
        // The marker follows the variable itself: count is still 0 here, yet the 12 it reaches by
        // End() is what gets written.
        counter.Begin(ar, count);
        for (int i = 0; i < 12; ++i, ++count)
            ar.WriteShort(static_cast<std::uint16_t>(i));
        counter.End();
        count = 99;  // a second close (the destructor) must not write again
    });
    // A 2-byte count and twelve 2-byte numbers make 26; a second close would have put 99 in the
    // count.
    ASSERT_EQ(bytes.size(), 26u);
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[1], 12);
}

TEST(ByteOrderArchive, RecordEndSkipsUnreadTrailingBytes)
{
    MemFile file(Bytes{0x00, 0x07, 0x00, 0x04, 0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x09});
    ByteOrderArchive ar(file, Archive::Mode::Load);
    ar.SetSwap(true);
    std::uint16_t tag = 0, length = 0, first = 0, next = 0;
    ar.ReadWord(tag).ReadWord(length);
    {
        // The position is 4 after the tag and length, so the end is 4 + 4 = 8. Reading one word
        // leaves the archive at 6, and the destructor moves it to 8, past BE EF, where the next
        // record's 9 begins.
        ArchiveRecordEnd end(ar, static_cast<std::uint32_t>(ar.GetPosition() + length));
        ar.ReadWord(first);  // a reader that knows only the first field
    }
    ar.ReadWord(next);
    EXPECT_EQ(first, 0xDEAD);
    EXPECT_EQ(next, 9);

    // Sought to by hand, the end is reached once: the archive is let go, and the end's own
    // going does not move the reader again.
    MemFile second(Bytes{0x00, 0x07, 0x00, 0x04, 0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x09});
    ByteOrderArchive again(second, Archive::Mode::Load);
    again.SetSwap(true);
    again.ReadWord(tag).ReadWord(length);
    {
        ArchiveRecordEnd end(again, static_cast<std::uint32_t>(again.GetPosition() + length));
        end.SeekToEnd();
        // The null pointer marks the end as already reached, which turns later seeks and the
        // destructor into no-ops.
        EXPECT_EQ(end.archive, nullptr);
        again.ReadWord(next);
        EXPECT_EQ(next, 9);
        // The archive now stands at 10, the file's end. Were this call or the destructor to seek
        // again, it would return to 8 and the read below would yield 9 instead of throwing.
        end.SeekToEnd();
    }
    EXPECT_THROW(again.ReadWord(next), ArchiveException) << "still at the file's end";
}

TEST(ByteRoutines, Swaps)
{
    EXPECT_EQ(SwapBytes16(0x1234), 0x3412);
    EXPECT_EQ(SwapBytes32(0x11223344u), 0x44332211u);
}

TEST(MemoryBlocks, RoundTripAndRefuseOversizedBlocks)
{
    MemFile file;
    {
        Archive ar(file, Archive::Mode::Store);
        WriteGlobalBlock(ar, GlobalBlock{1, 2, 3});
    }
    file.SeekToBegin();
    {
        Archive ar(file, Archive::Mode::Load);
        EXPECT_EQ(ReadGlobalBlock(ar), (GlobalBlock{1, 2, 3}));
    }
    // A size of 4 GB in a 6-byte file is a format error, not an allocation.
    MemFile bad(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00});
    Archive ar(bad, Archive::Mode::Load);
    EXPECT_THROW(ReadGlobalBlock(ar), ArchiveException);
}

TEST(MemoryBlocks, SavesMemoryFiles)
{
    MemFile mem(Bytes(3000, 0x42));
    // The process id keeps test runs going on at the same time from sharing a file.
    auto path = std::filesystem::temp_directory_path() / ("kv_mem_" + std::to_string(::getpid()));
    // Starting at 5 shows that the save covers the whole file, 3000 bytes rather than the
    // remaining 2995, and that the final position of 0 is the save's own doing.
    mem.Seek(5, platform::File::SeekFrom::Begin);
    EXPECT_TRUE(SaveMemFileAs(path.string(), mem));
    EXPECT_EQ(std::filesystem::file_size(path), 3000u);
    EXPECT_EQ(mem.GetPosition(), 0u);
    std::filesystem::remove(path);

    // The successful save left the position at 0, so it is moved again; otherwise the rewind check
    // after the failed save would prove nothing.
    mem.Seek(5, platform::File::SeekFrom::Begin);
    EXPECT_FALSE(SaveMemFileAs("/nonexistent-dir/x.bin", mem));
    EXPECT_EQ(mem.GetPosition(), 0u) << "rewound even when nothing was written";
}

}  // namespace
