#pragma once

#include "gfx/Bitmap.h"
#include "gfx/GfxTypes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvalin::platform {
class Archive;
class File;
}  // namespace korvalin::platform

namespace korvalin::gfx {

/// Bad or truncated bitmap data: the message says what is wrong.
class DibFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// @brief A packed device-independent bitmap: one block holding the header (the 40-byte
/// info header or a later, longer one; or the 12-byte core header), the colour table and the
/// pixel bits, without the file header. What ".bmp" files, class-library images and shared
/// bitmaps of a design hold. Every constructor checks that the header, the colour table and
/// the bits lie inside the block, so reading pixels never runs past it.
class DibImage {
public:
    static constexpr std::size_t kFileHeaderSize = 14;
    static constexpr std::size_t kInfoHeaderSize = 40;
    static constexpr std::size_t kCoreHeaderSize = 12;
    /// Largest packed DIB accepted (a ".bmp" file of more is refused before allocation).
    static constexpr std::size_t kMaxBytes = 256u * 1024 * 1024;

    /// Compressions of the info header.
    enum Compression : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

    DibImage() = default;
    /// Takes a packed DIB; throws DibFormatError when it is not a whole, sound one.
    static DibImage FromPacked(std::vector<std::uint8_t> packed);
    /// Reads the bytes of a ".bmp" file: the 14-byte file header ("BM", the file size, the
    /// offset of the bits), then a packed DIB. Refuses a file size or bits offset that runs
    /// past the bytes given.
    static DibImage FromBmpBytes(std::span<const std::uint8_t> file);
    /// An uncompressed info-header DIB of 1, 4, 8, 24 or 32 bits with zeroed bits and the
    /// given colour table (at most 2^bits entries for 1, 4 and 8 bits; none for more).
    static DibImage Create(int width, int height, int bitCount, const std::vector<Colour>& colours = {});
    /// A 24-bit (or 32-bit) DIB of a bitmap's pixels.
    static DibImage FromBitmap(const Bitmap& bitmap, int bitCount = 24);

    bool IsNull() const { return packed_.empty(); }
    bool IsCoreHeader() const { return headerSize_ == kCoreHeaderSize; }
    std::size_t HeaderSize() const { return headerSize_; }
    /// Width and height as the header gives them (a negative height: rows run top-down).
    int Width() const { return width_; }
    int Height() const { return height_; }
    int BitCount() const { return bitCount_; }
    std::uint32_t GetCompression() const { return compression_; }
    /// Colours in the table: the used-colour count when non-zero, else 2, 16 or 256 for 1, 4
    /// and 8 bits, else 0.
    int NumColours() const;
    /// The colour table's size in bytes (4 per entry, 3 for a core header).
    std::size_t ColourTableSize() const;
    /// Offset of the pixel bits in the packed block: header + colour table.
    std::size_t BitsOffset() const { return bitsOffset_; }
    /// Bytes in one row of pixels (rows are padded to 32 bits).
    std::size_t Stride() const;
    /// Bytes of pixel data: the stored image size for run-length compression, else stride x rows.
    std::size_t ImageSize() const;
    Colour TableColour(int index) const;
    std::vector<Colour> Palette() const;

    const std::vector<std::uint8_t>& Packed() const { return packed_; }
    const std::uint8_t* Bits() const { return packed_.data() + bitsOffset_; }
    std::uint8_t* MutableBits() { return packed_.data() + bitsOffset_; }

    /// The picture as 32-bit pixels, top row first. Throws DibFormatError for compressed data
    /// that runs past its end.
    Bitmap ToBitmap() const;

    /// The ".bmp" file of an info-header DIB (14-byte file header, header, colour table, bits);
    /// the image size is computed and written back into the header. Throws DibFormatError for
    /// a core-header DIB.
    std::vector<std::uint8_t> ToBmpBytes();

private:
    void Parse();

    std::vector<std::uint8_t> packed_;
    std::size_t headerSize_ = 0;
    int width_ = 0;
    int height_ = 0;
    int bitCount_ = 0;
    std::uint32_t compression_ = kRgb;
    std::uint32_t clrUsed_ = 0;
    std::uint32_t sizeImage_ = 0;
    std::size_t bitsOffset_ = 0;
};

// The routines of the image code, by the names the drawing and file code use.

/// Reads a ".bmp" file from its start; no DIB (and nothing allocated beyond the file's size)
/// when the file header is short, lacks "BM" or the file is not a sound bitmap.
std::optional<DibImage> ReadBmpFile(platform::File& file);
/// Writes an info-header DIB as a ".bmp" file; returns false (writing nothing) for a core-header
/// DIB. File errors are passed on to the caller.
bool WriteDibAsBmp(DibImage& dib, platform::Archive& archive);
inline int DibWidth(const DibImage& dib) { return dib.Width(); }
inline int DibHeight(const DibImage& dib) { return dib.Height(); }
inline int DibNumColours(const DibImage& dib) { return dib.NumColours(); }
inline std::size_t DibColourTableSize(const DibImage& dib) { return dib.ColourTableSize(); }
/// The palette of an indexed DIB: one colour per table entry; empty without a table.
inline std::vector<Colour> DibToPalette(const DibImage& dib) { return dib.Palette(); }

}  // namespace korvalin::gfx
