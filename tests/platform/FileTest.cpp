// Guards the memory and disk files the archive stands on: growth, seeking and copying.
#include "platform/File.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

using namespace korvalin::platform;

TEST(MemFile, GrowsSeeksAndCopies)
{
    MemFile mem;
    mem.Write("abcdef", 6);
    EXPECT_EQ(mem.GetLength(), 6u);
    mem.Seek(10, File::SeekFrom::Begin);
    mem.Write("z", 1);  // writing past the end fills the gap with zeros
    EXPECT_EQ(mem.GetLength(), 11u);
    // Bytes 0 to 5 hold the letters, 6 to 9 the gap and 10 the z, so index 8 lies inside the gap.
    EXPECT_EQ(mem.Data()[8], 0);
    EXPECT_EQ(mem.Seek(-3, File::SeekFrom::End), 8u);
    EXPECT_THROW(mem.Seek(-1, File::SeekFrom::Begin), FileException);

    char buf[4] = {};
    mem.SeekToBegin();
    EXPECT_EQ(mem.Read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "abcd");

    MemFile copy;
    // The Read above left mem at position 4, so the two match only if the copy takes the source
    // from its start rather than from where it stands.
    CopyFile(mem, copy);
    EXPECT_EQ(copy.Data(), mem.Data());
    mem.SetLength(2);
    EXPECT_EQ(mem.Read(buf, 4), 0u) << "position beyond the new end reads nothing";
}

TEST(DiskFile, WritesReadsAndReportsMissingFiles)
{
    auto dir = std::filesystem::temp_directory_path() / ("kv_file_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / "data.bin").string();
    {
        DiskFile f(path, DiskFile::Mode::Write);
        f.Write("hello", 5);
    }
    DiskFile f(path, DiskFile::Mode::Read);
    EXPECT_EQ(f.GetLength(), 5u);
    char buf[8] = {};
    // Asking for 8 bytes of 5 gives a short count, not an error; the zeros left in buf end the
    // string below.
    EXPECT_EQ(f.Read(buf, 8), 5u);
    EXPECT_EQ(std::string(buf), "hello");

    try {
        DiskFile missing((dir / "none").string(), DiskFile::Mode::Read);
        ADD_FAILURE() << "opened a missing file";
    } catch (const FileException& e) {
        EXPECT_EQ(e.GetCause(), FileException::Cause::NotFound);
    }
    std::filesystem::remove_all(dir);
}

TEST(DiskFile, WritingBehindKeepsEveryByteWhereItWasWritten)
{
    // Chunks that end inside writes, and a seek back to patch bytes already handed to the
    // disk: the file holds what a plain write would leave.
    auto dir = std::filesystem::temp_directory_path() / ("kv_behind_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "data.bin").string();
    std::vector<char> expected;
    {
        DiskFile f(path, DiskFile::Mode::Write);
        f.WriteBehind(1000);
        for (int i = 0; i < 300; ++i) {
            // Lengths run from 1 to 97 and start over, so they do not line up with 1000: the 45th
            // piece covers bytes 990 to 1034.
            const std::string piece(static_cast<std::size_t>(1 + i % 97), static_cast<char>('a' + i % 26));
            f.Write(piece.data(), piece.size());
            expected.insert(expected.end(), piece.begin(), piece.end());
        }
        f.Seek(10, File::SeekFrom::Begin);
        f.Write("PATCH", 5);
        std::copy_n("PATCH", 5, expected.begin() + 10);
        // The patch left the position at 15; without this seek the next write would overwrite the
        // bytes there instead of appending.
        f.Seek(0, File::SeekFrom::End);
        // Copied out first, since a vector may not insert a range of its own elements.
        const std::vector<char> again(expected.begin(), expected.begin() + 2500);
        f.Write(again.data(), again.size());
        expected.insert(expected.end(), again.begin(), again.end());
        f.Close();
    }
    DiskFile f(path, DiskFile::Mode::Read);
    // One byte more than expected, so a file that is too long shows up in the count.
    std::vector<char> read(expected.size() + 1);
    EXPECT_EQ(f.Read(read.data(), read.size()), expected.size());
    read.pop_back();
    EXPECT_EQ(read, expected);
    std::filesystem::remove_all(dir);
}
