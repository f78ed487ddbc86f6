/*
 * Reads and writes 16- and 32-bit integers through the archive, reversing their bytes when the
 * swap flag is set, and back-patches lengths and counts known only once the data is written. A
 * marker's Begin notes the field's position and writes a placeholder; its End seeks back,
 * overwrites the field directly in the file and returns to where writing stopped. A marker
 * detaches on its first End, so an explicit call followed by the destructor patches once.
 */
#include "model/ByteOrderArchive.h"

#include "model/ByteRoutines.h"

namespace korvalin {

using platform::File;

ByteOrderArchive& ByteOrderArchive::ReadWord(std::uint16_t& value)
{
    *this >> value;
    // With the flag set, stored bytes 12 34 load as 0x3412 and leave here as 0x1234.
    if (swap_)
        value = SwapBytes16(value);
    return *this;
}

ByteOrderArchive& ByteOrderArchive::ReadWord(std::int16_t& value)
{
    std::uint16_t v = 0;
    ReadWord(v);
    value = static_cast<std::int16_t>(v);
    return *this;
}

ByteOrderArchive& ByteOrderArchive::ReadLong(std::uint32_t& value)
{
    *this >> value;
    if (swap_)
        value = SwapBytes32(value);
    return *this;
}

ByteOrderArchive& ByteOrderArchive::ReadLong(std::int32_t& value)
{
    std::uint32_t v = 0;
    ReadLong(v);
    value = static_cast<std::int32_t>(v);
    return *this;
}

ByteOrderArchive& ByteOrderArchive::WriteShort(std::uint16_t value)
{
    *this << (swap_ ? SwapBytes16(value) : value);
    return *this;
}

ByteOrderArchive& ByteOrderArchive::WriteLong(std::uint32_t value)
{
    *this << (swap_ ? SwapBytes32(value) : value);
    return *this;
}

void ByteOrderArchive::WriteShortDirect(std::uint16_t value)
{
    std::uint16_t v = swap_ ? SwapBytes16(value) : value;
    GetFile().Write(&v, sizeof v);
}

void ByteOrderArchive::WriteLongDirect(std::uint32_t value)
{
    std::uint32_t v = swap_ ? SwapBytes32(value) : value;
    GetFile().Write(&v, sizeof v);
}

void ByteOrderArchive::Seek(std::int64_t offset, File::SeekFrom from)
{
    Archive::Seek(offset, from);
}

// The closing operations also run from the destructors, so a record is closed when an
// exception passes; there they must not throw again.

ArchiveRecordEnd::~ArchiveRecordEnd()
{
    try {
        SeekToEnd();
    } catch (...) {
    }
}

void ArchiveRecordEnd::SeekToEnd()
{
    if (!archive)
        return;
    ByteOrderArchive* ar = archive;
    // Detaching before the flush and seek means that a throw from them leaves the destructor
    // nothing to repeat.
    archive = nullptr;
    ar->Flush();
    ar->Seek(endPosition, File::SeekFrom::Begin);
}

namespace {
// Back-patches a field at `at`, then returns to where writing stopped.
template <class Write>
void Patch(ByteOrderArchive& ar, std::uint32_t at, Write write)
{
    // GetPosition also empties the buffer, so the seek and the direct write cannot overtake bytes
    // still waiting to be written.
    std::uint64_t p = ar.GetPosition();
    ar.Seek(at, File::SeekFrom::Begin);
    write(p);
    ar.Seek(static_cast<std::int64_t>(p), File::SeekFrom::Begin);
}
}  // namespace

namespace detail {

template <class Length>
LengthMarker<Length>::~LengthMarker()
{
    try {
        End();
    } catch (...) {
    }
}

template <class Length>
void LengthMarker<Length>::Begin(ByteOrderArchive& ar)
{
    archive = &ar;
    lengthPosition = static_cast<std::uint32_t>(ar.GetPosition());
    if constexpr (sizeof(Length) == 2)
        ar.WriteShort(0);
    else
        ar.WriteLong(0);
    bodyStart = static_cast<std::uint32_t>(ar.GetPosition());
}

template <class Length>
void LengthMarker<Length>::End()
{
    if (!archive)
        return;
    ByteOrderArchive* ar = archive;
    archive = nullptr;
    Patch(*ar, lengthPosition, [&](std::uint64_t p) {
        // A 16-bit field at 100 puts bodyStart at 102; if writing stopped at 130, the length is
        // 28. The swap flag in force now, not at Begin, sets its byte order.
        auto length = static_cast<Length>(p - bodyStart);
        if constexpr (sizeof(Length) == 2)
            ar->WriteShortDirect(length);
        else
            ar->WriteLongDirect(length);
    });
}

template struct LengthMarker<std::uint16_t>;
template struct LengthMarker<std::uint32_t>;

}  // namespace detail

ArchiveCount::~ArchiveCount()
{
    try {
        End();
    } catch (...) {
    }
}

void ArchiveCount::Begin(ByteOrderArchive& ar, std::uint16_t& count)
{
    archive = &ar;
    // End reads the caller's counter through this pointer, so the counter must outlive the marker.
    counter = &count;
    countPosition = static_cast<std::uint32_t>(ar.GetPosition());
    ar.WriteShort(count);
}

void ArchiveCount::End()
{
    if (!archive)
        return;
    ByteOrderArchive* ar = archive;
    archive = nullptr;
    Patch(*ar, countPosition, [&](std::uint64_t) { ar->WriteShortDirect(*counter); });
}

}  // namespace korvalin
