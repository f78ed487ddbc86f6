/*
 * Parses, decodes, builds and writes Windows device-independent bitmaps. A DibImage owns one
 * packed block of header, colour table or masks, and bits, and Parse fills the fields that
 * describe it. Blocks come in through FromPacked: Create builds one and passes it there,
 * FromBitmap fills the bits of a created image, and FromBmpBytes strips the file header first. The
 * accessors and ToBitmap index into the block on the strength of Parse's range checks. Malformed
 * input raises DibFormatError, which ReadBmpFile turns into an empty result.
 */
#include "gfx/DibImage.h"

#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/WireBytes.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace korvalin::gfx {
namespace {

using wire::GetLe16;
using wire::GetLe32;

// The fields that Parse reads lie in the first 40 bytes, which headers of these sizes have in
// common.
bool KnownInfoHeader(std::size_t size) { return size == 40 || size == 52 || size == 56 || size == 108 || size == 124; }

// One channel of a bit-field pixel, scaled to 0..255.
int Channel(std::uint32_t value, std::uint32_t mask)
{
    // A zero mask has no lowest bit to shift to, and its maximum of 0 would be a divisor below.
    if (mask == 0)
        return 0;
    // Dividing by the channel's own maximum makes a full five-bit channel 255. For mask 0x7C00 the
    // shift is 10 and the maximum 31, so a channel value of 16 becomes 16 * 255 / 31 = 131.
    int shift = std::countr_zero(mask);
    std::uint32_t max = mask >> shift;
    return static_cast<int>(((value & mask) >> shift) * 255u / max);
}

}  // namespace

// Takes the block over and parses it at once. When Parse throws, the half-filled object is
// discarded and the caller gets no image.
DibImage DibImage::FromPacked(std::vector<std::uint8_t> packed)
{
    DibImage dib;
    dib.packed_ = std::move(packed);
    dib.Parse();
    return dib;
}

// The order matters: the data is known to hold a header before its fields are read, and the
// dimensions are bounded before Stride and ImageSize multiply them.
void DibImage::Parse()
{
    const std::size_t size = packed_.size();
    if (size > kMaxBytes)
        throw DibFormatError("bitmap too large");
    // Just enough for the size field, which tells the kinds of header apart.
    if (size < 4)
        throw DibFormatError("bitmap header truncated");
    const std::uint8_t* p = packed_.data();
    headerSize_ = GetLe32(p);
    if (headerSize_ == kCoreHeaderSize) {
        if (size < kCoreHeaderSize)
            throw DibFormatError("bitmap header truncated");
        // A core header holds unsigned 16-bit sizes, so its height cannot be negative. The fields
        // it lacks are set to zero, which makes NumColours go by the bit count.
        width_ = GetLe16(p + 4);
        height_ = GetLe16(p + 6);
        bitCount_ = GetLe16(p + 10);
        compression_ = kRgb;
        clrUsed_ = 0;
        sizeImage_ = 0;
    } else if (KnownInfoHeader(headerSize_)) {
        if (size < headerSize_)
            throw DibFormatError("bitmap header truncated");
        width_ = static_cast<std::int32_t>(GetLe32(p + 4));
        std::int32_t h = static_cast<std::int32_t>(GetLe32(p + 8));
        // The absolute value of this height does not fit an int, so it is refused before std::abs
        // is applied.
        if (h == INT32_MIN)
            throw DibFormatError("bitmap height out of range");
        height_ = h;
        bitCount_ = GetLe16(p + 14);
        compression_ = GetLe32(p + 16);
        sizeImage_ = GetLe32(p + 20);
        clrUsed_ = GetLe32(p + 32);
    } else {
        throw DibFormatError("unknown bitmap header size " + std::to_string(headerSize_));
    }
    // A negative height is allowed and means that the top row is stored first.
    if (width_ <= 0 || width_ > Bitmap::kMaxSide || height_ == 0 || std::abs(height_) > Bitmap::kMaxSide)
        throw DibFormatError("bitmap size out of range");
    if (bitCount_ != 1 && bitCount_ != 4 && bitCount_ != 8 && bitCount_ != 16 && bitCount_ != 24 && bitCount_ != 32)
        throw DibFormatError("unsupported bits per pixel " + std::to_string(bitCount_));
    const bool compressionFits = compression_ == kRgb || (compression_ == kRle8 && bitCount_ == 8) ||
                                 (compression_ == kRle4 && bitCount_ == 4) ||
                                 (compression_ == kBitFields && (bitCount_ == 16 || bitCount_ == 32));
    if (!compressionFits || ((compression_ == kRle8 || compression_ == kRle4) && height_ < 0))
        throw DibFormatError("unsupported bitmap compression");

    // The bits follow the header and the colour table; with an info header only the low 14
    // bits of the used-colour count place them. Bit-field masks after a plain info header
    // come before the bits too.
    const std::size_t entry = IsCoreHeader() ? 3 : 4;
    // The bits are placed by the masked count, while the check below covers the full table,
    // because TableColour indexes by the full count. For 256 colours after an info header both
    // come to 256 * 4 = 1024 bytes.
    std::uint64_t tableForBits =
        clrUsed_ != 0 ? static_cast<std::uint64_t>(clrUsed_ & 0x3FFF) * entry : ColourTableSize();
    std::uint64_t offset = headerSize_ + tableForBits;
    if (compression_ == kBitFields && headerSize_ == kInfoHeaderSize)
        offset += 12;
    if (headerSize_ + static_cast<std::uint64_t>(ColourTableSize()) > size || offset > size)
        throw DibFormatError("bitmap colour table runs past the data");
    bitsOffset_ = static_cast<std::size_t>(offset);
    // Compared in 64 bits, so that a large image size from the header cannot wrap round and pass.
    if (bitsOffset_ + static_cast<std::uint64_t>(ImageSize()) > size)
        throw DibFormatError("bitmap bits run past the data");
}

int DibImage::NumColours() const
{
    // An explicit count wins over the bit count and may be smaller or larger than the depth needs.
    // The cap keeps the cast to int positive.
    if (clrUsed_ != 0)
        return static_cast<int>(std::min<std::uint32_t>(clrUsed_, 1u << 30));
    switch (bitCount_) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

std::size_t DibImage::ColourTableSize() const
{
    return static_cast<std::size_t>(NumColours()) * (IsCoreHeader() ? 3 : 4);
}

std::size_t DibImage::Stride() const
{
    // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // words, so 16 bytes.
    return ((static_cast<std::size_t>(bitCount_) * static_cast<std::size_t>(width_) + 31) / 32) * 4;
}

std::size_t DibImage::ImageSize() const
{
    // The length of run-length data does not follow from the dimensions, so the header's figure is
    // used.
    if (compression_ == kRle8 || compression_ == kRle4)
        return sizeImage_;
    return Stride() * static_cast<std::size_t>(std::abs(height_));
}

Colour DibImage::TableColour(int index) const
{
    // A pixel may name an entry beyond a short table; it becomes black and the read stays inside
    // the table.
    if (index < 0 || index >= NumColours())
        return kBlack;
    const std::size_t entry = IsCoreHeader() ? 3 : 4;
    const std::uint8_t* c = packed_.data() + headerSize_ + static_cast<std::size_t>(index) * entry;
    // Entries are stored blue, green, red; the fourth byte of an info-header entry is ignored.
    return Rgb(c[2], c[1], c[0]);
}

std::vector<Colour> DibImage::Palette() const
{
    std::vector<Colour> colours;
    if (IsNull())
        return colours;
    for (int i = 0; i < NumColours(); ++i)
        colours.push_back(TableColour(i));
    return colours;
}

Bitmap DibImage::ToBitmap() const
{
    if (IsNull())
        return {};
    const int w = width_;
    const int h = std::abs(height_);
    // The limit is 1024 pixels per byte of data, with one byte added: 99 bytes allow 102400
    // pixels, so 320 x 320 just passes.
    if (compression_ == kRle8 || compression_ == kRle4) {
        // A few bytes of runs could otherwise ask for a picture of hundreds of megabytes.
        if (static_cast<std::uint64_t>(w) * h > (static_cast<std::uint64_t>(ImageSize()) + 1) * 1024)
            throw DibFormatError("run-length bitmap larger than its data can fill");
    }
    Bitmap out(w, h, kBlack);
    // With a positive height the bottom row is stored first: for h = 4, stored row 0 lands in
    // output row 3.
    auto rowOf = [&](int stored) { return height_ > 0 ? h - 1 - stored : stored; };
    // Sized for every value the depth can encode, not by NumColours, so that a pixel value can
    // index it directly. Entries missing from the stored table are black.
    std::vector<Pixel> table(static_cast<std::size_t>(bitCount_ <= 8 ? 1 << bitCount_ : 0), PixelOf(kBlack));
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = PixelOf(TableColour(static_cast<int>(i)));
    const std::uint8_t* bits = Bits();

    if (compression_ == kRle8 || compression_ == kRle4) {
        // Runs and escapes; pixels outside the picture are dropped, data past the end is an error.
        const std::size_t n = ImageSize();
        std::size_t i = 0;
        int x = 0;
        int row = 0;
        // Has to be called with the number of bytes about to be read, before bits is indexed at i.
        auto need = [&](std::size_t k) {
            if (i + k > n)
                throw DibFormatError("run-length data runs past its end");
        };
        // x moves on even when the pixel is dropped, so a run that is too long stays on its row
        // and does not spill into the next.
        auto put = [&](int index) {
            if (x < w && row < h)
                out.Row(rowOf(row))[x] = table[static_cast<std::size_t>(index) % table.size()];
            ++x;
        };
        while (true) {
            need(2);
            int count = bits[i];
            int value = bits[i + 1];
            i += 2;
            if (count > 0) {
                // A four-bit run alternates two colours, high half first: count 3 with value 0x5A
                // gives 5, 10, 5.
                for (int k = 0; k < count; ++k)
                    put(compression_ == kRle8 ? value : ((k & 1) ? value & 0xF : value >> 4));
                continue;
            }
            // A zero count is an escape: 0 ends the row, 1 ends the picture, 2 moves on by the
            // column and row steps in the next two bytes, and a higher value is a number of
            // literal pixels. Pixels that are skipped keep the black fill.
            if (value == 0) {
                x = 0;
                ++row;
            } else if (value == 1) {
                break;
            } else if (value == 2) {
                need(2);
                x += bits[i];
                row += bits[i + 1];
                i += 2;
            } else {
                // Four-bit literals are packed two to a byte, so 5 of them take 3 bytes.
                std::size_t bytes = compression_ == kRle8 ? static_cast<std::size_t>(value)
                                                          : (static_cast<std::size_t>(value) + 1) / 2;
                need(bytes);
                for (int k = 0; k < value; ++k) {
                    int index = compression_ == kRle8 ? bits[i + k] : ((k & 1) ? bits[i + k / 2] & 0xF : bits[i + k / 2] >> 4);
                    put(index);
                }
                // Literal data is padded to an even length: after 3 bytes i advances by 4.
                i += (bytes + 1) & ~std::size_t{1};
            }
            // Once the last row has been ended, a missing end-of-picture escape is not an error.
            if (row >= h)
                break;
        }
        return out;
    }

    // The layouts used when the bitmap brings no masks: five bits a channel at 16 bits, eight at
    // 32.
    std::uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (bitCount_ == 32)
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    if (compression_ == kBitFields) {
        // The masks start at byte 40 either way, right behind a plain info header or inside a
        // longer one. Parse added 12 bytes to the bits offset for the first case.
        const std::uint8_t* m = packed_.data() + (headerSize_ == kInfoHeaderSize ? headerSize_ : 40);
        masks[0] = GetLe32(m);
        masks[1] = GetLe32(m + 4);
        masks[2] = GetLe32(m + 8);
    }
    const std::size_t stride = Stride();
    for (int stored = 0; stored < h; ++stored) {
        const std::uint8_t* in = bits + static_cast<std::size_t>(stored) * stride;
        Pixel* dst = out.Row(rowOf(stored));
        for (int x = 0; x < w; ++x) {
            switch (bitCount_) {
            // The leftmost pixel sits in the highest bit: x = 10 reads byte 1 and shifts it right
            // by 7 - 2 = 5.
            case 1: dst[x] = table[(in[x >> 3] >> (7 - (x & 7))) & 1]; break;
            case 4: dst[x] = table[(x & 1) ? in[x >> 1] & 0xF : in[x >> 1] >> 4]; break;
            case 8: dst[x] = table[in[x]]; break;
            case 16: {
                std::uint32_t v = GetLe16(in + 2 * x);
                dst[x] = PixelOf(Rgb(Channel(v, masks[0]), Channel(v, masks[1]), Channel(v, masks[2])));
                break;
            }
            case 24: dst[x] = PixelOf(Rgb(in[3 * x + 2], in[3 * x + 1], in[3 * x])); break;
            case 32: {
                std::uint32_t v = GetLe32(in + 4 * x);
                dst[x] = PixelOf(Rgb(Channel(v, masks[0]), Channel(v, masks[1]), Channel(v, masks[2])));
                break;
            }
            }
        }
    }
    out.SetMonochrome(bitCount_ == 1);
    return out;
}

// Sends the new block through FromPacked, so the result meets the same checks as loaded data. A
// negative height gives rows stored from the top down.
DibImage DibImage::Create(int width, int height, int bitCount, const std::vector<Colour>& colours)
{
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        throw DibFormatError("unsupported bits per pixel " + std::to_string(bitCount));
    if (width <= 0 || width > Bitmap::kMaxSide || height == 0 || std::abs(height) > Bitmap::kMaxSide)
        throw DibFormatError("bitmap size out of range");
    const std::size_t entries = bitCount <= 8 ? std::size_t{1} << bitCount : 0;
    const std::size_t stride = ((static_cast<std::size_t>(bitCount) * width + 31) / 32) * 4;
    const std::size_t image = stride * static_cast<std::size_t>(std::abs(height));
    // Fields not written below stay zero. A zero colour count makes NumColours derive the table
    // from the depth, which matches the entries allocated here.
    std::vector<std::uint8_t> packed(kInfoHeaderSize + entries * 4 + image, 0);
    std::uint8_t* p = packed.data();
    wire::PutLe32(p, kInfoHeaderSize);
    wire::PutLe32(p + 4, static_cast<std::uint32_t>(width));
    wire::PutLe32(p + 8, static_cast<std::uint32_t>(height));
    wire::PutLe16(p + 12, 1);
    wire::PutLe16(p + 14, static_cast<std::uint16_t>(bitCount));
    wire::PutLe32(p + 20, static_cast<std::uint32_t>(image));
    // Surplus colours are ignored, and entries without a colour stay black.
    for (std::size_t i = 0; i < entries && i < colours.size(); ++i) {
        std::uint8_t* e = p + kInfoHeaderSize + i * 4;
        e[0] = static_cast<std::uint8_t>(BlueOf(colours[i]));
        e[1] = static_cast<std::uint8_t>(GreenOf(colours[i]));
        e[2] = static_cast<std::uint8_t>(RedOf(colours[i]));
    }
    return FromPacked(std::move(packed));
}

DibImage DibImage::FromBitmap(const Bitmap& bitmap, int bitCount)
{
    if (bitCount != 24 && bitCount != 32)
        throw DibFormatError("a bitmap converts to 24 or 32 bits per pixel");
    DibImage dib = Create(bitmap.Width(), bitmap.Height(), bitCount);
    const std::size_t stride = dib.Stride();
    const int bytes = bitCount / 8;
    for (int y = 0; y < bitmap.Height(); ++y) {
        // Create was given a positive height, so y = 0 goes to the last stored row. The low byte
        // of a Pixel is written first, as blue; at 32 bits the fourth byte stays zero.
        std::uint8_t* out = dib.MutableBits() + static_cast<std::size_t>(bitmap.Height() - 1 - y) * stride;
        const Pixel* in = bitmap.Row(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            out[x * bytes] = static_cast<std::uint8_t>(in[x]);
            out[x * bytes + 1] = static_cast<std::uint8_t>(in[x] >> 8);
            out[x * bytes + 2] = static_cast<std::uint8_t>(in[x] >> 16);
        }
    }
    return dib;
}

DibImage DibImage::FromBmpBytes(std::span<const std::uint8_t> file)
{
    if (file.size() < kFileHeaderSize || file[0] != 'B' || file[1] != 'M')
        throw DibFormatError("not a bitmap file");
    if (file.size() - kFileHeaderSize > kMaxBytes)
        throw DibFormatError("bitmap too large");
    const std::uint32_t fileSize = GetLe32(file.data() + 2);
    const std::uint32_t offBits = GetLe32(file.data() + 10);
    // Only a file shorter than stated is refused; extra bytes after the stated size are accepted.
    if (fileSize > file.size())
        throw DibFormatError("bitmap file shorter than its header says");
    if (offBits > file.size())
        throw DibFormatError("bitmap bits offset past the end of the file");
    DibImage dib = FromPacked(std::vector<std::uint8_t>(file.begin() + kFileHeaderSize, file.end()));
    // Bits placed further on than header and colour table (a gap some writers leave) are
    // moved up, so the packed form holds them where they belong.
    if (offBits != 0) {
        // Where the bits belong, counted from the start of the file: 14 + 40 = 54 for a 24-bit
        // image with a plain info header and no table. An offset of 64 would then mean a gap of 10
        // bytes to cut out.
        const std::size_t wanted = kFileHeaderSize + dib.BitsOffset();
        if (offBits < wanted)
            throw DibFormatError("bitmap bits offset inside the header");
        if (offBits > wanted) {
            std::vector<std::uint8_t> packed(file.begin() + kFileHeaderSize, file.begin() + static_cast<std::ptrdiff_t>(wanted));
            packed.insert(packed.end(), file.begin() + offBits, file.end());
            // Parsed again because the data is now shorter, and bits that fitted with the gap
            // counted in may run past the end.
            dib = FromPacked(std::move(packed));
        }
    }
    return dib;
}

// Changes the object: the computed image size is also written into the packed header. A core
// header has no such field, and byte 20 would fall beyond its end.
std::vector<std::uint8_t> DibImage::ToBmpBytes()
{
    if (IsNull() || IsCoreHeader())
        throw DibFormatError("only an info-header bitmap is written as a file");
    std::size_t image = ImageSize();
    if (compression_ != kRle8 && compression_ != kRle4) {
        sizeImage_ = static_cast<std::uint32_t>(image);
        wire::PutLe32(packed_.data() + 20, sizeImage_);
    }
    const std::size_t offBits = kFileHeaderSize + bitsOffset_;
    std::vector<std::uint8_t> out(offBits + image);
    out[0] = 'B';
    out[1] = 'M';
    wire::PutLe32(out.data() + 2, static_cast<std::uint32_t>(out.size()));
    wire::PutLe32(out.data() + 10, static_cast<std::uint32_t>(offBits));
    // Header, table and bits are one contiguous stretch; bytes that follow the image in the block
    // are not written.
    std::memcpy(out.data() + kFileHeaderSize, packed_.data(), bitsOffset_ + image);
    return out;
}

// Reads from the current position to the end, so the bitmap must start exactly there. Only format
// errors become nullopt here; other exceptions pass through, and the position is not put back.
std::optional<DibImage> ReadBmpFile(platform::File& file)
{
    const std::uint64_t length = file.GetLength();
    const std::uint64_t position = file.GetPosition();
    // The first test keeps the unsigned subtraction from wrapping; the second bounds the buffer
    // before it is allocated.
    if (length < position || length - position > DibImage::kMaxBytes + DibImage::kFileHeaderSize)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length - position));
    std::size_t got = 0;
    // Read may deliver less than asked for, so it is repeated; a zero count before the buffer is
    // full means the data ended early.
    while (got < bytes.size()) {
        std::size_t n = file.Read(bytes.data() + got, bytes.size() - got);
        if (n == 0)
            return std::nullopt;
        got += n;
    }
    try {
        return DibImage::FromBmpBytes(bytes);
    } catch (const DibFormatError&) {
        return std::nullopt;
    }
}

// The guard repeats the conditions under which ToBmpBytes throws, so an image that cannot be
// written gives false and leaves the archive untouched.
bool WriteDibAsBmp(DibImage& dib, platform::Archive& archive)
{
    if (dib.IsNull() || dib.IsCoreHeader())
        return false;
    std::vector<std::uint8_t> bytes = dib.ToBmpBytes();
    archive.Write(bytes.data(), bytes.size());
    return true;
}

}  // namespace korvalin::gfx
