/*
 * Turns the bytes of enhanced, placeable and plain Windows metafiles into Metafile objects, and
 * writes metafiles out as placeable files. FromFileBytes picks the format by its signature, then a
 * walk over the records checks their sizes, cuts bytes beyond the stated total and settles the
 * bounds. Format errors travel as MetafileFormatError up to LoadMetafileFile, which turns them
 * into a message box and an empty result. WriteMetafileAsPlaceable copies records that already
 * have a scale and plays others into a recorder.
 */
#include "gfx/Metafile.h"
#include "gfx/detail/Saturate.h"

#include "gfx/WmfRecorder.h"
#include "platform/File.h"
#include "platform/Text.h"
#include "platform/UiServices.h"
#include "platform/WireBytes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>

namespace korvalin::gfx {
namespace {

using wire::GetLe16;
using wire::GetLe32;

constexpr std::uint32_t kHeaderRecord = 1;
constexpr std::uint32_t kEofRecord = 14;
constexpr std::size_t kEmfHeaderMin = 88;
constexpr std::size_t kWmfHeaderSize = 18;

// The cast to 16 signed bits keeps negative coordinates: 0xFFFF reads as -1, not 65535.
int I16(const std::uint8_t* p) { return static_cast<std::int16_t>(GetLe16(p)); }
int I32(const std::uint8_t* p) { return static_cast<std::int32_t>(GetLe32(p)); }

// Windows error number for data that cannot be converted (ERROR_INVALID_DATA).
constexpr long kInvalidData = 13;

}  // namespace

Metafile Metafile::FromWindowsBits(std::vector<std::uint8_t> bits, std::optional<Rect> placeableBox)
{
    Metafile m;
    m.kind_ = Kind::Windows;
    m.bytes_ = std::move(bits);
    // Must be set before the walk, which derives bounds from the records only when these are
    // empty.
    if (placeableBox)
        m.bounds_ = *placeableBox;
    m.WalkWindows();
    return m;
}

Metafile Metafile::FromFileBytes(std::span<const std::uint8_t> file)
{
    if (file.size() > kMaxBytes)
        throw MetafileFormatError("metafile too large");
    // The signature lies at offset 40, so 44 bytes are needed before it can be read.
    if (file.size() >= 44 && GetLe32(file.data() + 40) == kEnhancedSignature) {
        Metafile m;
        m.kind_ = Kind::Enhanced;
        m.bytes_.assign(file.begin(), file.end());
        m.WalkEnhanced();
        return m;
    }
    if (file.size() >= 4 && GetLe32(file.data()) == kPlaceableKey) {
        // Guarantees that the word count at offset 28 and the box fields read below lie inside the
        // file.
        if (file.size() < kPlaceableHeaderSize + kWmfHeaderSize)
            throw MetafileFormatError("placeable metafile header truncated");
        // The records' size is twice the word count of the metafile header that follows.
        const std::uint64_t size = 2ull * GetLe32(file.data() + 28);
        // The sum is done in 64 bits: doubling a 32-bit word count could wrap round and pass this
        // check.
        if (kPlaceableHeaderSize + size > file.size())
            throw MetafileFormatError("metafile size runs past the end of the file");
        const std::uint8_t* h = file.data();
        Rect box = Rect{I16(h + 6), I16(h + 8), I16(h + 10), I16(h + 12)}.Normalized();
        Metafile m = FromWindowsBits(
            std::vector<std::uint8_t>(file.begin() + kPlaceableHeaderSize,
                                      file.begin() + static_cast<std::ptrdiff_t>(kPlaceableHeaderSize + size)),
            box);
        // A non-zero value here lets WriteMetafileAsPlaceable copy the records unchanged instead
        // of drawing them again.
        m.unitsPerInch_ = GetLe16(h + 14);
        return m;
    }
    return FromWindowsBits(std::vector<std::uint8_t>(file.begin(), file.end()));
}

void Metafile::WalkEnhanced()
{
    const std::uint8_t* p = bytes_.data();
    if (bytes_.size() < kEmfHeaderMin || GetLe32(p) != kHeaderRecord)
        throw MetafileFormatError("enhanced metafile header missing");
    const std::uint32_t headerSize = GetLe32(p + 4);
    const std::uint32_t total = GetLe32(p + 48);
    if (headerSize < kEmfHeaderMin || headerSize > bytes_.size() || total > bytes_.size() || total < headerSize)
        throw MetafileFormatError("enhanced metafile size runs past the end of the file");
    // Drops whatever follows the stated size, so the record walk never reads it as records.
    bytes_.resize(total);
    // The header's bounds include their right and bottom pixels, while Rect excludes them, hence
    // the + 1: 0 to 99 becomes 0 to 100. Adding in 64 bits keeps the largest int from overflowing.
    Rect bounds{I32(p + 8), I32(p + 12), detail::SaturateToInt(std::int64_t{I32(p + 16)} + 1),
                detail::SaturateToInt(std::int64_t{I32(p + 20)} + 1)};
    if (bounds.IsEmpty()) {
        // No drawn bounds: the frame, in hundredths of a millimetre, at 96 pixels per inch.
        auto px = [](int v) { return static_cast<int>(static_cast<std::int64_t>(v) * 96 / 2540); };
        // 2540 hundredths of a millimetre make one inch, so a frame edge at 2540 lands on pixel
        // 96.
        bounds = {px(I32(p + 24)), px(I32(p + 28)), px(I32(p + 32)), px(I32(p + 36))};
    }
    bounds_ = bounds;
    std::size_t at = 0;
    while (at < bytes_.size()) {
        if (bytes_.size() - at < 8)
            break;  // a tail shorter than a record header holds no record
        const std::uint32_t type = GetLe32(p + at);
        const std::uint32_t size = GetLe32(p + at + 4);
        // The minimum of 8 also makes every step move forward, so a zero size can't loop for ever.
        // Comparing with the bytes left avoids a sum that could overflow.
        if (size < 8 || size % 4 != 0 || size > bytes_.size() - at)
            throw MetafileFormatError("enhanced metafile record size runs past the end");
        at += size;
        if (type == kEofRecord)
            break;
    }
}

void Metafile::WalkWindows()
{
    const std::uint8_t* p = bytes_.data();
    // The third and fourth bytes give the header's length in 16-bit words: 9 words are the 18
    // bytes of kWmfHeaderSize.
    if (bytes_.size() < kWmfHeaderSize || (GetLe16(p) != 1 && GetLe16(p) != 2) || GetLe16(p + 2) != 9)
        throw MetafileFormatError("not a Windows metafile");
    const std::uint64_t total = 2ull * GetLe32(p + 6);
    if (total > bytes_.size())
        throw MetafileFormatError("Windows metafile size runs past the end of the file");
    // A stated total below the header size, such as 0, is not used for cutting; the walk then runs
    // over all the bytes given.
    if (total >= kWmfHeaderSize)
        bytes_.resize(static_cast<std::size_t>(total));
    std::optional<Point> origin;
    std::optional<Size> extent;
    std::size_t at = kWmfHeaderSize;
    while (at < bytes_.size()) {
        if (bytes_.size() - at < 6)
            break;  // a tail shorter than a record header holds no record
        // Sizes count 16-bit words, so the smallest record is 3 words: four bytes of size and two
        // of function number.
        const std::uint64_t size = 2ull * GetLe32(p + at);
        const std::uint16_t function = GetLe16(p + at + 4);
        if (size < 6 || size > bytes_.size() - at)
            throw MetafileFormatError("Windows metafile record size runs past the end");
        // Only the first origin and the first extent count. Their parameters are stored y before
        // x, so x is read from offset 8 and y from 6; 10 bytes hold both.
        if (function == wmf::kSetWindowOrg && size >= 10 && !origin)
            origin = Point{I16(p + at + 8), I16(p + at + 6)};
        if (function == wmf::kSetWindowExt && size >= 10 && !extent)
            extent = Size{I16(p + at + 8), I16(p + at + 6)};
        at += static_cast<std::size_t>(size);
        if (function == wmf::kEof)
            break;
    }
    // A box from the placeable header wins over the records. Extents may be negative: origin (0,
    // 100) with extent (200, -100) normalizes to (0, 0)-(200, 100). Without an extent record the
    // bounds stay empty.
    if (bounds_.IsEmpty() && extent) {
        Point o = origin.value_or(Point{});
        bounds_ = Rect{o.x, o.y, o.x + extent->cx, o.y + extent->cy}.Normalized();
    }
}

std::optional<Metafile> LoadMetafileFile(const std::string& path)
{
    platform::DiskFile file;
    if (!file.TryOpen(path, platform::DiskFile::Mode::Read)) {
        platform::Ui().MessageBox(Format("Fail in file open! Error %ld\n", static_cast<long>(errno)), platform::kMbIconError);
        return std::nullopt;
    }
    const std::uint64_t length = file.GetLength();
    std::vector<std::uint8_t> bytes;
    // An oversized file is neither allocated nor read; the length test inside the try block below
    // then reports it like any other bad metafile.
    if (length <= Metafile::kMaxBytes) {
        bytes.resize(static_cast<std::size_t>(length));
        std::size_t got = 0;
        // One read may return less than asked for, so this repeats until the buffer is full or a
        // read gives nothing; the resize after it drops the unfilled tail.
        while (got < bytes.size()) {
            std::size_t n = file.Read(bytes.data() + got, bytes.size() - got);
            if (n == 0)
                break;
            got += n;
        }
        bytes.resize(got);
    }
    // Only chooses the wording of the failure message; FromFileBytes tests the key again for
    // itself.
    const bool placeable = bytes.size() >= 4 && GetLe32(bytes.data()) == Metafile::kPlaceableKey;
    try {
        if (length > Metafile::kMaxBytes)
            throw MetafileFormatError("metafile too large");
        return Metafile::FromFileBytes(bytes);
    } catch (const MetafileFormatError&) {
        platform::Ui().MessageBox(Format(placeable ? "SetWinMetaFileBits failed, %lx" : "GetMetaFile failed, %lx", kInvalidData),
                                  platform::kMbIconError);
        return std::nullopt;
    }
}

// Returns the bytes of metafile records written, not counting the placeable header; 0 means bad
// arguments or a file error.
std::size_t WriteMetafileAsPlaceable(const Metafile& metafile, const std::string& path, int pixelsPerInchX,
                                     int pixelsPerInchY)
{
    if (path.empty() || metafile.IsNull() || pixelsPerInchX <= 0 || pixelsPerInchY <= 0)
        return 0;
    Rect box;
    int inch = 1000;
    std::vector<std::uint8_t> bits;
    if (metafile.GetKind() == Metafile::Kind::Windows && metafile.UnitsPerInch() > 0) {
        box = metafile.Bounds();
        inch = metafile.UnitsPerInch();
        bits = metafile.Bytes();
    } else {
        // Thousandths of an inch from the picture's pixels; the records are drawn again in them.
        const Rect b = metafile.Bounds();
        // At 96 pixels per inch, pixel 48 becomes 500 thousandths. The product is formed in 64
        // bits because v * 1000 may not fit an int.
        auto sx = [&](int v) { return static_cast<int>(static_cast<std::int64_t>(v) * 1000 / pixelsPerInchX); };
        auto sy = [&](int v) { return static_cast<int>(static_cast<std::int64_t>(v) * 1000 / pixelsPerInchY); };
        box = {sx(b.left), sy(b.top), sx(b.right), sy(b.bottom)};
        WmfRecorder recorder(box);
        metafile.Play(recorder, box);
        bits = recorder.Finish();
    }
    std::uint8_t header[Metafile::kPlaceableHeaderSize] = {};
    wire::PutLe32(header, Metafile::kPlaceableKey);
    const int fields[] = {box.left, box.top, box.right, box.bottom};
    // Box fields hold 16 signed bits. Clamping stores 40000 as 32767, where a plain cast would
    // wrap it to -25536.
    for (int i = 0; i < 4; ++i)
        wire::PutLe16(header + 6 + 2 * i, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(fields[i], -32768, 32767))));
    wire::PutLe16(header + 14, static_cast<std::uint16_t>(inch));
    std::uint16_t checksum = 0;
    // The checksum is the exclusive-or of the ten words before it, so the key, box and units must
    // already be in place. Words left at zero don't alter it.
    for (int i = 0; i < 10; ++i)
        checksum ^= GetLe16(header + 2 * i);
    wire::PutLe16(header + 20, checksum);
    try {
        platform::DiskFile out(path, platform::DiskFile::Mode::Write);
        out.Write(header, sizeof header);
        out.Write(bits.data(), bits.size());
        // Closed inside the try block so that a FileException raised on closing also returns 0
        // rather than escaping from the destructor's path.
        out.Close();
    } catch (const platform::FileException&) {
        return 0;
    }
    return bits.size();
}

}  // namespace korvalin::gfx
