#pragma once

#include "model/ByteOrderArchive.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvalin {

/// @brief Writes class-library files exactly as the reader reads them: tagged blocks with
/// back-patched 32-bit lengths, sub-records with back-patched 16-bit lengths (nestable),
/// big-endian numbers, little-endian floats, counted strings padded to an even length, and
/// the end block. Record writers of every kind build on it.
class ClassLibWriter {
public:
    /// `archive` is storing; the writer sets its swap flag.
    explicit ClassLibWriter(ByteOrderArchive& archive);
    ~ClassLibWriter();
    ClassLibWriter(const ClassLibWriter&) = delete;
    ClassLibWriter& operator=(const ClassLibWriter&) = delete;

    ByteOrderArchive& Archive() { return archive_; }

    /// A block: the tag NUL-padded to 4 bytes, then a 32-bit length patched by EndBlock.
    void BeginBlock(std::string_view tag);
    void EndBlock();
    /// A sub-record: 16-bit kind, then a 16-bit length patched by EndRecord. Records nest.
    void BeginRecord(std::uint16_t kind);
    void EndRecord();
    /// A whole sub-record whose body `body` writes; returns 1, the records written, for the
    /// caller's record count.
    template <class Body>
    int Record(std::uint16_t kind, Body&& body)
    {
        BeginRecord(kind);
        body();
        EndRecord();
        return 1;
    }
    /// A record with an empty body.
    void EmptyRecord(std::uint16_t kind);
    /// The end block: "END" and one NUL, no length.
    void WriteEnd();

    void WriteU16(std::uint16_t v) { archive_.WriteShort(v); }
    void WriteI16(std::int16_t v) { archive_.WriteShort(static_cast<std::uint16_t>(v)); }
    void WriteU32(std::uint32_t v) { archive_.WriteLong(v); }
    void WriteI32(std::int32_t v) { archive_.WriteLong(static_cast<std::uint32_t>(v)); }
    void WriteFloatLE(float v) { archive_ << v; }
    void WriteDoubleLE(double v) { archive_ << v; }
    void WriteBytes(const void* data, std::size_t n) { archive_.Write(data, n); }
    /// A 16-bit count of strlen + 1 rounded up to even, then the text, its NUL and padding.
    void WriteCountedString(std::string_view text);
    /// Texts of a file's string table as the "STD" block: one table of kind 5 with the given
    /// selector, one kind-4 entry per {file number, text}.
    void WriteStdBlock(std::uint16_t selector,
                       const std::vector<std::pair<std::uint16_t, std::string>>& entries);

    /// A 16-bit record count written before the records it counts: BeginCount writes a
    /// placeholder, EndCount puts the number there.
    void BeginCount();
    void EndCount(std::uint16_t count);

    /// Open blocks and records; 0 when everything is closed.
    std::size_t OpenFrames() const { return frames_.size() + (block_ ? 1 : 0); }

private:
    ByteOrderArchive& archive_;
    std::unique_ptr<ArchiveSection> block_;
    std::vector<std::unique_ptr<RecordLength16>> frames_;
    std::vector<std::uint64_t> counts_;
};

}  // namespace korvalin
