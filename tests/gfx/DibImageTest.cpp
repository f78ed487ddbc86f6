// Bitmaps come from files and class libraries that may be short or lie about their sizes: a
// reader that trusts them reads past its buffer. These tests guard the refusals, the colour
// table sizes, and that what is written reads back the same at every depth.
#include "gfx/DibImage.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/WireBytes.h"

#include <gtest/gtest.h>

using namespace korvalin;
using namespace korvalin::gfx;

namespace {

// A picture whose pixel (x, y) is a known function of x and y, within a palette of `colours`.
int IndexAt(int x, int y, int colours) { return (x * 3 + y * 5) % colours; }

std::vector<Colour> TestPalette(int n)
{
    std::vector<Colour> p;
    for (int i = 0; i < n; ++i)
        p.push_back(Rgb(i * 7 % 256, 255 - i, i * 13 % 256));
    return p;
}

DibImage MakeIndexed(int bits, int w, int h)
{
    const int n = 1 << bits;
    DibImage dib = DibImage::Create(w, h, bits, TestPalette(n));
    for (int y = 0; y < std::abs(h); ++y) {
        std::uint8_t* row = dib.MutableBits() + static_cast<std::size_t>(y) * dib.Stride();
        for (int x = 0; x < w; ++x) {
            int v = IndexAt(x, y, n);
            if (bits == 8)
                row[x] = static_cast<std::uint8_t>(v);
            else if (bits == 4)
                row[x / 2] |= static_cast<std::uint8_t>((x & 1) ? v : v << 4);
            else
                row[x / 8] |= static_cast<std::uint8_t>(v << (7 - (x & 7)));
        }
    }
    return dib;
}

std::vector<std::uint8_t> WriteThroughArchive(DibImage& dib)
{
    platform::MemFile file;
    {
        platform::Archive ar(file, platform::Archive::Mode::Store);
        EXPECT_TRUE(WriteDibAsBmp(dib, ar));
        ar.Close();
    }
    return file.Data();
}

// A 2x1 one-bit DIB with a core header (3-byte colour entries, 16-bit sizes).
std::vector<std::uint8_t> CoreHeaderDib()
{
    std::vector<std::uint8_t> core(12 + 6 + 4, 0);
    wire::PutLe32(core.data(), 12);
    wire::PutLe16(core.data() + 4, 2);
    wire::PutLe16(core.data() + 6, 1);
    wire::PutLe16(core.data() + 8, 1);
    wire::PutLe16(core.data() + 10, 1);
    return core;
}

}  // namespace

TEST(DibImage, ColourTableSizesFollowTheHeaderForm)
{
    EXPECT_EQ(DibImage::Create(3, 3, 1).ColourTableSize(), 8u);
    EXPECT_EQ(DibImage::Create(3, 3, 4).ColourTableSize(), 64u);
    EXPECT_EQ(DibImage::Create(3, 3, 8).ColourTableSize(), 1024u);
    EXPECT_EQ(DibImage::Create(3, 3, 24).ColourTableSize(), 0u);
    EXPECT_EQ(DibImage::Create(3, 3, 8).NumColours(), 256);

    // A core header: 3-byte entries, 16-bit sizes.
    std::vector<std::uint8_t> core = CoreHeaderDib();
    core[12 + 3 + 2] = 0xFF;  // colour 1 is red
    core[18] = 0x40;          // pixels: 0, 1
    DibImage dib = DibImage::FromPacked(core);
    EXPECT_TRUE(dib.IsCoreHeader());
    EXPECT_EQ(DibColourTableSize(dib), 6u);
    EXPECT_EQ(dib.BitsOffset(), 18u);
    Bitmap b = dib.ToBitmap();
    EXPECT_EQ(b.GetPixel(0, 0), kBlack);
    EXPECT_EQ(b.GetPixel(1, 0), Rgb(255, 0, 0));

    // A used-colour count sets both the table and the place of the bits.
    DibImage small = DibImage::Create(2, 2, 8);
    std::vector<std::uint8_t> packed(small.Packed().begin(), small.Packed().begin() + 40);
    wire::PutLe32(packed.data() + 32, 2);
    packed.resize(40 + 8 + 8, 0);
    DibImage used = DibImage::FromPacked(packed);
    EXPECT_EQ(used.NumColours(), 2);
    EXPECT_EQ(used.BitsOffset(), 48u);
}

TEST(DibImage, BmpRoundTripAtEveryDepth)
{
    for (int bits : {1, 4, 8}) {
        for (int h : {5, -5}) {  // bottom-up and top-down rows
            DibImage dib = MakeIndexed(bits, 13, h);
            std::vector<std::uint8_t> file = WriteThroughArchive(dib);
            ASSERT_EQ(file.size(), 14 + 40 + dib.ColourTableSize() + dib.Stride() * 5);
            EXPECT_EQ(wire::GetLe32(file.data() + 2), file.size());
            EXPECT_EQ(wire::GetLe32(file.data() + 10), 14 + 40 + dib.ColourTableSize());
            DibImage back = DibImage::FromBmpBytes(file);
            EXPECT_EQ(back.Packed(), dib.Packed()) << bits;
            Bitmap pixels = back.ToBitmap();
            auto palette = TestPalette(1 << bits);
            for (int y = 0; y < 5; ++y) {
                int stored = h > 0 ? 4 - y : y;
                for (int x = 0; x < 13; ++x)
                    ASSERT_EQ(pixels.GetPixel(x, y), palette[static_cast<std::size_t>(IndexAt(x, stored, 1 << bits))])
                        << bits << " " << x << "," << y;
            }
        }
    }
    Bitmap picture(7, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            picture.SetPixel(x, y, Rgb(x * 30, y * 80, 200 - x));
    for (int bits : {24, 32}) {
        DibImage dib = DibImage::FromBitmap(picture, bits);
        std::vector<std::uint8_t> file = WriteThroughArchive(dib);
        DibImage back = DibImage::FromBmpBytes(file);
        EXPECT_EQ(back.BitCount(), bits);
        EXPECT_EQ(back.ToBitmap(), picture) << bits;
    }
}

TEST(DibImage, RefusesTruncatedAndLyingFiles)
{
    DibImage dib = MakeIndexed(8, 10, 10);
    const std::vector<std::uint8_t> good = WriteThroughArchive(dib);
    ASSERT_NO_THROW(DibImage::FromBmpBytes(good));

    struct Case {
        const char* what;
        std::size_t offset;  // patch a 32-bit field; npos: truncate instead
        std::uint32_t value;
        std::size_t keep;
    };
    const std::size_t npos = std::size_t(-1);
    const Case cases[] = {
        {"file header cut", npos, 0, 10},
        {"info header cut", npos, 0, 30},
        {"colour table cut", npos, 0, 14 + 40 + 500},
        {"bits cut", npos, 0, good.size() - 1},
        {"file size past the end", 2, static_cast<std::uint32_t>(good.size() + 1), 0},
        {"bits offset past the end", 10, static_cast<std::uint32_t>(good.size() + 4), 0},
        {"bits offset inside the header", 10, 20, 0},
        {"unknown header size", 14, 41, 0},
        {"huge width", 14 + 4, 0x7FFFFFFF, 0},
        {"negative width", 14 + 4, 0xFFFFFFF0, 0},
        {"zero height", 14 + 8, 0, 0},
        {"most negative height", 14 + 8, 0x80000000, 0},
        {"colour count past the end", 14 + 32, 0x3FFFFFFF, 0},
        {"bit count 7", 14 + 14, 0x00010007, 0},
        {"run-length sizes past the end", 14 + 16, 1, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bad = good;
        if (c.offset == npos) {
            bad.resize(c.keep);
        } else {
            wire::PutLe32(bad.data() + c.offset, c.value);
            if (std::string(c.what) == "run-length sizes past the end")
                wire::PutLe32(bad.data() + 14 + 20, 1u << 20);
        }
        EXPECT_THROW(DibImage::FromBmpBytes(bad), DibFormatError) << c.what;
        platform::MemFile file(bad);
        EXPECT_FALSE(ReadBmpFile(file).has_value()) << c.what;
    }
    std::vector<std::uint8_t> notBm = good;
    notBm[0] = 'X';
    platform::MemFile file(notBm);
    EXPECT_FALSE(ReadBmpFile(file).has_value());
    platform::MemFile ok(good);
    EXPECT_TRUE(ReadBmpFile(ok).has_value());
}

TEST(DibImage, BitsBehindAGapAndRunLengthData)
{
    DibImage dib = MakeIndexed(8, 4, 2);
    std::vector<std::uint8_t> file = WriteThroughArchive(dib);
    // Four spare bytes between the colour table and the bits, as some writers leave.
    const std::size_t at = 14 + dib.BitsOffset();
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), 4, 0xEE);
    wire::PutLe32(file.data() + 10, static_cast<std::uint32_t>(at + 4));
    wire::PutLe32(file.data() + 2, static_cast<std::uint32_t>(file.size()));
    EXPECT_EQ(DibImage::FromBmpBytes(file).ToBitmap(), dib.ToBitmap());

    // RLE8 2x2: a run of two of colour 3, end of line, runs of one of colours 1 and 2, end.
    DibImage rle = DibImage::Create(2, 2, 8, TestPalette(256));
    std::vector<std::uint8_t> packed(rle.Packed().begin(), rle.Packed().begin() + 40 + 1024);
    const std::uint8_t data[] = {2, 3, 0, 0, 1, 1, 1, 2, 0, 1};
    wire::PutLe32(packed.data() + 16, DibImage::kRle8);
    wire::PutLe32(packed.data() + 20, sizeof data);
    packed.insert(packed.end(), std::begin(data), std::end(data));
    Bitmap b = DibImage::FromPacked(packed).ToBitmap();
    auto palette = TestPalette(256);
    EXPECT_EQ(b.GetPixel(0, 1), palette[3]);  // first stored row is the bottom one
    EXPECT_EQ(b.GetPixel(1, 1), palette[3]);
    EXPECT_EQ(b.GetPixel(0, 0), palette[1]);
    EXPECT_EQ(b.GetPixel(1, 0), palette[2]);
    // A literal run that claims more bytes than there are is an error, not a read past the end.
    packed[packed.size() - 1] = 40;
    EXPECT_THROW(DibImage::FromPacked(packed).ToBitmap(), DibFormatError);
}

TEST(DibImage, CoreHeaderIsNotWritten)
{
    std::vector<std::uint8_t> core = CoreHeaderDib();
    DibImage dib = DibImage::FromPacked(core);
    platform::MemFile file;
    platform::Archive ar(file, platform::Archive::Mode::Store);
    EXPECT_FALSE(WriteDibAsBmp(dib, ar));
}
