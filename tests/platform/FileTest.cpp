// Guards the memory and disk files the archive stands on: growth, seeking and copying.
#include "platform/File.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace korvalin::platform;

TEST(MemFile, GrowsSeeksAndCopies)
{
    MemFile mem;
    mem.Write("abcdef", 6);
    EXPECT_EQ(mem.GetLength(), 6u);
    mem.Seek(10, File::SeekFrom::Begin);
    mem.Write("z", 1);  // writing past the end fills the gap with zeros
    EXPECT_EQ(mem.GetLength(), 11u);
    EXPECT_EQ(mem.Data()[8], 0);
    EXPECT_EQ(mem.Seek(-3, File::SeekFrom::End), 8u);
    EXPECT_THROW(mem.Seek(-1, File::SeekFrom::Begin), FileException);

    char buf[4] = {};
    mem.SeekToBegin();
    EXPECT_EQ(mem.Read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "abcd");

    MemFile copy;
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
