#pragma once

#include "platform/Archive.h"

#include <cstdint>

namespace korvalin {

/// @brief The framework archive with a byte-swap flag, for the big-endian forms: class-library
/// and macro files, device images and device data sections.
///
/// Only the routines below honour the flag; the archive's own operators stay little-endian.
/// Floating-point fields of the class-library forms are little-endian even in big-endian files:
/// their readers and writers switch the flag off around them.
class ByteOrderArchive : public platform::Archive {
public:
    ByteOrderArchive(platform::File& file, Mode mode, std::size_t bufferSize = 4096,
                     platform::ArchiveDocument* document = nullptr)
        : Archive(file, mode, bufferSize, document)
    {
    }

    bool GetSwap() const { return swap_; }
    void SetSwap(bool swap) { swap_ = swap; }

    ByteOrderArchive& ReadWord(std::uint16_t& value);  ///< Only tests call it.
    ByteOrderArchive& ReadWord(std::int16_t& value);
    ByteOrderArchive& ReadLong(std::uint32_t& value);
    ByteOrderArchive& ReadLong(std::int32_t& value);  ///< Only tests call it.
    ByteOrderArchive& WriteShort(std::uint16_t value);
    ByteOrderArchive& WriteLong(std::uint32_t value);

    /// Write straight to the file at its current position, bypassing the buffer: only after
    /// GetPosition() or Flush(), for back-patching.
    void WriteShortDirect(std::uint16_t value);
    void WriteLongDirect(std::uint32_t value);

    /// Seeks the file; the caller has emptied the buffer first (GetPosition or Flush).
    void Seek(std::int64_t offset, platform::File::SeekFrom from);

private:
    bool swap_ = false;
};

/// Writes a section's two-character tag ("DV", "LP", ...) as its two bytes.
inline void WriteTag(ByteOrderArchive& ar, const char* tag)
{
    ar.Write(tag, 2);
}

/// @brief Skips whatever a reader did not consume of a tagged record.
struct ArchiveRecordEnd {
    std::uint32_t endPosition = 0;
    ByteOrderArchive* archive = nullptr;

    ArchiveRecordEnd() = default;
    ArchiveRecordEnd(ByteOrderArchive& ar, std::uint32_t end) : endPosition(end), archive(&ar) {}
    ~ArchiveRecordEnd();
    ArchiveRecordEnd(const ArchiveRecordEnd&) = delete;
    ArchiveRecordEnd& operator=(const ArchiveRecordEnd&) = delete;

    /// Empties the buffer, seeks to the end position and detaches; nothing once detached.
    void SeekToEnd();
};

namespace detail {
/// A length field of type Length written before a body and back-patched after it; the length
/// counts the body alone, not the field nor anything written before Begin (such as a tag).
template <class Length>
struct LengthMarker {
    ByteOrderArchive* archive = nullptr;
    std::uint32_t bodyStart = 0;
    std::uint32_t lengthPosition = 0;

    LengthMarker() = default;
    ~LengthMarker();
    LengthMarker(const LengthMarker&) = delete;
    LengthMarker& operator=(const LengthMarker&) = delete;

    void Begin(ByteOrderArchive& ar);
    /// Back-patches the length; does nothing the second time.
    void End();
};
extern template struct LengthMarker<std::uint16_t>;
extern template struct LengthMarker<std::uint32_t>;
}  // namespace detail

/// @brief Writes a 16-bit record length once the body is written. Bodies must stay below
/// 65536 bytes: only the low 16 bits of the length are kept.
struct RecordLength16 : detail::LengthMarker<std::uint16_t> {};

/// @brief Writes a 32-bit section length once the section's body is written.
struct ArchiveSection : detail::LengthMarker<std::uint32_t> {};

/// @brief Writes a 16-bit item count, kept by the caller, once the items are written.
struct ArchiveCount {
    ByteOrderArchive* archive = nullptr;
    std::uint16_t* counter = nullptr;
    std::uint32_t countPosition = 0;

    ArchiveCount() = default;
    ~ArchiveCount();
    ArchiveCount(const ArchiveCount&) = delete;
    ArchiveCount& operator=(const ArchiveCount&) = delete;

    void Begin(ByteOrderArchive& ar, std::uint16_t& count);
    void End();
};

}  // namespace korvalin
