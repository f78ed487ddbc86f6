// Guards the design file's counted-string form: golden bytes, the empty and negative lengths,
// a missing terminator, and a length that runs past the file.
#include "model/ArchiveText.h"

#include <gtest/gtest.h>

using namespace korvalin;
using platform::Archive;
using platform::MemFile;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes Store(std::string text)
{
    MemFile file;
    {
        Archive ar(file, Archive::Mode::Store);
        SerializeCountedString(ar, text);
    }
    return file.Detach();
}

std::string Load(Bytes bytes)
{
    MemFile file(std::move(bytes));
    Archive ar(file, Archive::Mode::Load);
    std::string text = "stale";
    SerializeCountedString(ar, text);
    return text;
}

TEST(CountedString, GoldenBytes)
{
    EXPECT_EQ(Store("KRVL"), (Bytes{0x05, 0x00, 0x00, 0x00, 'K', 'R', 'V', 'L', 0x00}));
    EXPECT_EQ(Store(""), (Bytes{0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Load(Store("KRVL")), "KRVL");
}

TEST(CountedString, LoadingOddInput)
{
    EXPECT_EQ(Load({0xFF, 0xFF, 0xFF, 0xFF, 'x'}), "") << "-1 reads nothing more";
    EXPECT_EQ(Load({0x03, 0x00, 0x00, 0x00, 'a', 'b', 'c'}), "abc") << "no terminator: stops at the length";
    EXPECT_EQ(Load({0x04, 0x00, 0x00, 0x00, 'a', 0x00, 'c', 0x00}), "a");
    EXPECT_THROW(Load({0x40, 0x00, 0x00, 0x00, 'a'}), platform::ArchiveException);
    EXPECT_THROW(Load({0x05, 0x00}), platform::ArchiveException);
}

}  // namespace
