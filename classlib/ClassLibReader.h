#pragma once

#include "classlib/OptionCondition.h"
#include "model/ByteOrderArchive.h"
#include "model/ByteRoutines.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <string>

namespace korvalin {

class PRSInfo;
class StringTable;

/// A rectangle of the class-library files, held as left, top, right and bottom.
struct ClassLibRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

/// @brief The stream readers shared by every class-library record reader: big-endian numbers,
/// the little-endian floats, counted strings, string numbers translated into the library's
/// numbering, and positions for the frame-end seeks.
///
/// The reader counts the position itself, so asking for one costs nothing, and a seek
/// forward within the archive's buffer costs no refill.
class ClassLibReader {
public:
    /// `archive` is loading with the swap flag set; `strings` translates string numbers and
    /// `condition` is the reader-wide current condition.
    ClassLibReader(ByteOrderArchive& archive, StringTable& strings, OptionCondition& condition);

    /// The archive, for checks that consume nothing (RequireAvailable): every read goes
    /// through this reader, which counts the position.
    ByteOrderArchive& Archive() { return archive_; }
    StringTable& Strings() { return strings_; }
    OptionCondition& CurrentCondition() { return condition_; }
    /// The library being filled, for records that look things up in it; null when a record
    /// is read on its own.
    PRSInfo* Library() const { return library_; }
    void SetLibrary(PRSInfo* library) { library_ = library; }

    std::uint64_t Position() const { return position_; }
    std::uint64_t Length() const { return length_; }
    /// Moves to an absolute position (also past the end, where the next read fails).
    void SeekTo(std::uint64_t position);

    std::uint16_t ReadU16()
    {
        std::uint16_t v = 0;
        archive_ >> v;  // inline from the archive's buffer
        position_ += sizeof v;
        return archive_.GetSwap() ? SwapBytes16(v) : v;
    }
    std::int16_t ReadI16() { return static_cast<std::int16_t>(ReadU16()); }
    std::uint32_t ReadU32()
    {
        std::uint32_t v = 0;
        archive_ >> v;
        position_ += sizeof v;
        return archive_.GetSwap() ? SwapBytes32(v) : v;
    }
    std::int32_t ReadI32() { return static_cast<std::int32_t>(ReadU32()); }
    /// Floating-point fields are stored least significant byte first even in big-endian files.
    float ReadFloatLE();
    double ReadDoubleLE();
    void ReadBytes(void* data, std::size_t n);
    /// The next byte, left unread; 0 at the end of the file.
    std::uint8_t PeekByte();

    /// A 16-bit byte count, then the bytes; the text ends at the first NUL within them.
    std::string ReadCountedString();
    /// A 16-bit string number of the file, translated into the library's numbering.
    std::uint16_t ReadStringId();
    /// x, y, width and height as signed 16-bit numbers.
    ClassLibRect ReadRect();

    /// Largest magnitude a real of the library may have: beyond it differences and products
    /// of a range overflow in the arithmetic of laws and controls.
    static constexpr double kLargestReal = 1e15;
    static bool IsSoundReal(double v);
    /// `v` when it is a finite real within kLargestReal, else `fallback`: a damaged number is
    /// held to one the program can work with, and counted, so that the file is read to its end
    /// and the damage is told once.
    double HeldReal(double v, double fallback);
    /// Notes one damaged number a record dropped instead of holding it.
    void NoteDamagedNumber() { ++damagedNumbers_; }
    /// How many damaged numbers were held or dropped so far.
    std::size_t DamagedNumbers() const { return damagedNumbers_; }

private:
    ByteOrderArchive& archive_;
    StringTable& strings_;
    OptionCondition& condition_;
    PRSInfo* library_ = nullptr;
    std::uint64_t length_;
    std::uint64_t position_;  // counted here, so that asking costs nothing
    std::size_t damagedNumbers_ = 0;
};

/// @brief One sub-record frame {16-bit kind, 16-bit length, body}: reads the header and, when it
/// goes out of scope normally, moves to the end its length gives, so that bytes a reader does
/// not know are skipped and a reader that read too far does not upset the next record. (While
/// an error passes, the seek does no harm: the file is abandoned.)
class SubRecord {
public:
    explicit SubRecord(ClassLibReader& in);
    ~SubRecord();
    SubRecord(const SubRecord&) = delete;
    SubRecord& operator=(const SubRecord&) = delete;

    std::uint16_t Kind() const { return kind_; }
    std::uint16_t Length() const { return length_; }
    std::uint64_t End() const { return end_; }

private:
    ClassLibReader& in_;
    std::uint16_t kind_ = 0;
    std::uint16_t length_ = 0;
    std::uint64_t end_ = 0;
};

/// Makes a `Record` from `args` (a conditional record takes the current condition), reads its
/// body and appends it to `list`, which owns it.
template <class Record, class List, class... Args>
void ReadAppend(List& list, ClassLibReader& in, Args&&... args)
{
    auto record = std::make_unique<Record>(std::forward<Args>(args)...);
    record->Read(in);
    list.push_back(std::move(record));
}

}  // namespace korvalin
