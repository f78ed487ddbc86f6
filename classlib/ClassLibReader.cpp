/*
 * Turns an open class-library archive into numbers, texts and rectangles, keeping its own count of
 * the file position. The readers take bytes from the archive and add the same amount to position_.
 * SubRecord relies on that count: it works out where a frame ends when it opens, and calls SeekTo
 * with that place when it closes, however far the body was read.
 */
#include "classlib/ClassLibReader.h"

#include "classlib/StringTable.h"

#include <cmath>
#include <cstring>
#include <exception>

namespace korvalin {

ClassLibReader::ClassLibReader(ByteOrderArchive& archive, StringTable& strings, OptionCondition& condition)
    : archive_(archive), strings_(strings), condition_(condition), length_(archive.GetFile().GetLength()),
      position_(length_ - archive.BytesRemaining())
{
}

void ClassLibReader::SeekTo(std::uint64_t position)
{
    std::uint64_t here = Position();
    if (position == here)
        return;
    if (position > here && position - here <= 4096) {
        // Short skips read through the buffer instead of emptying it.
        std::uint8_t scratch[512];
        // A skip from 100 to 1200 takes reads of 512, 512 and 76 bytes.
        std::uint64_t rest = position - here;
        while (rest > 0) {
            std::size_t n = rest < sizeof scratch ? static_cast<std::size_t>(rest) : sizeof scratch;
            std::size_t got = archive_.Read(scratch, n);
            position_ += got;
            if (got == 0)
                break;
            rest -= got;
        }
        if (rest == 0)
            return;
    }
    archive_.Seek(static_cast<std::int64_t>(position), platform::File::SeekFrom::Begin);
    position_ = position;
}


float ClassLibReader::ReadFloatLE()
{
    float v = 0;
    archive_ >> v;
    position_ += sizeof v;
    return v;
}

double ClassLibReader::ReadDoubleLE()
{
    double v = 0;
    archive_ >> v;
    position_ += sizeof v;
    return v;
}

bool ClassLibReader::IsSoundReal(double v)
{
    return std::isfinite(v) && std::fabs(v) <= kLargestReal;
}

double ClassLibReader::HeldReal(double v, double fallback)
{
    if (IsSoundReal(v))
        return v;
    ++damagedNumbers_;
    return fallback;
}

void ClassLibReader::ReadBytes(void* data, std::size_t n)
{
    archive_.ReadExact(data, n);
    position_ += n;
}

std::uint8_t ClassLibReader::PeekByte()
{
    if (archive_.BytesRemaining() == 0)
        return 0;
    std::uint8_t byte = 0;
    archive_.ReadExact(&byte, 1);
    // Giving the byte back empties the archive's buffer: fine for the rare fields that need it.
    archive_.Seek(static_cast<std::int64_t>(position_), platform::File::SeekFrom::Begin);
    return byte;
}

std::string ClassLibReader::ReadCountedString()
{
    std::uint16_t count = ReadU16();
    if (count == 0)
        return {};
    archive_.RequireAvailable(count);  // never allocate for bytes the file does not hold
    std::string text(count, '\0');
    archive_.ReadExact(text.data(), count);
    position_ += count;
    // A count of 6 holding "abc", a NUL and two more bytes gives "abc", yet position_ has moved by
    // 6.
    text.resize(strnlen(text.data(), count));
    return text;
}

std::uint16_t ClassLibReader::ReadStringId()
{
    return strings_.MapFileNumber(ReadU16());
}

ClassLibRect ClassLibReader::ReadRect()
{
    // The declarators are initialised in order, so the reads follow the file. The sums are made in
    // 32 bits: x 32000 with width 1000 gives right 33000.
    std::int32_t x = ReadI16(), y = ReadI16(), w = ReadI16(), h = ReadI16();
    return ClassLibRect{x, y, x + w, y + h};
}

SubRecord::SubRecord(ClassLibReader& in) : in_(in)
{
    kind_ = in.ReadU16();
    length_ = in.ReadU16();
    // The position is now past the four header bytes: a frame that starts at 100 with length 10
    // ends at 114.
    end_ = in.Position() + length_;
}

SubRecord::~SubRecord()
{
    // A destructor must not let an exception out, least of all while another is passing, which
    // would end the program.
    try {
        in_.SeekTo(end_);
    } catch (...) {
    }
}

}  // namespace korvalin
