/*
 * Converts fonts between LogFont fields and the 60-byte little-endian record of design files.
 * Serialize goes through FromRecord and ToRecord, so both directions must keep the same offsets.
 * Fonts are compared by all their bytes, which is why the face array is cleared before a name is
 * set and copied whole to and from records.
 */
#include "gfx/LogFont.h"

#include "platform/Archive.h"
#include "platform/NumberCast.h"
#include "platform/WireBytes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace korvalin::gfx {

LogFont LogFont::FromPoints(const std::string& face, int points, int weight, int pixelsPerInchY)
{
    // The minus sign marks a character height: 8 points at 96 pixels per inch give -10.67, stored
    // as -11.
    LogFont f;
    // In reals: a point size from a font dialog times the resolution may not fit an int.
    f.height = platform::RoundTo<std::int32_t>(-static_cast<double>(points) * pixelsPerInchY / 72.0);
    f.weight = weight;
    f.SetFaceName(face);
    return f;
}

std::string LogFont::FaceName() const
{
    // A record may fill all 32 bytes without a NUL; the search then stops at the array's end and
    // the whole array is the name.
    auto end = std::find(faceName.begin(), faceName.end(), '\0');
    return std::string(faceName.begin(), end);
}

void LogFont::SetFaceName(const std::string& face)
{
    // Clearing first removes the tail of a longer earlier name, which would make equal names
    // compare as different fonts. It also supplies the NUL, since at most 31 bytes are copied.
    faceName.fill('\0');
    std::memcpy(faceName.data(), face.data(), std::min(face.size(), kFaceSize - 1));
}

// The caller must supply 60 readable bytes; no length is passed or checked.
LogFont LogFont::FromRecord(const std::uint8_t* p)
{
    LogFont f;
    f.height = static_cast<std::int32_t>(wire::GetLe32(p));
    f.width = static_cast<std::int32_t>(wire::GetLe32(p + 4));
    f.escapement = static_cast<std::int32_t>(wire::GetLe32(p + 8));
    f.orientation = static_cast<std::int32_t>(wire::GetLe32(p + 12));
    f.weight = static_cast<std::int32_t>(wire::GetLe32(p + 16));
    f.italic = p[20];
    f.underline = p[21];
    f.strikeOut = p[22];
    f.charSet = p[23];
    f.outPrecision = p[24];
    f.clipPrecision = p[25];
    f.quality = p[26];
    f.pitchAndFamily = p[27];
    std::memcpy(f.faceName.data(), p + 28, kFaceSize);
    return f;
}

void LogFont::ToRecord(std::uint8_t* p) const
{
    wire::PutLe32(p, static_cast<std::uint32_t>(height));
    wire::PutLe32(p + 4, static_cast<std::uint32_t>(width));
    wire::PutLe32(p + 8, static_cast<std::uint32_t>(escapement));
    wire::PutLe32(p + 12, static_cast<std::uint32_t>(orientation));
    wire::PutLe32(p + 16, static_cast<std::uint32_t>(weight));
    p[20] = italic;
    p[21] = underline;
    p[22] = strikeOut;
    p[23] = charSet;
    p[24] = outPrecision;
    p[25] = clipPrecision;
    p[26] = quality;
    p[27] = pitchAndFamily;
    std::memcpy(p + 28, faceName.data(), kFaceSize);
}

std::array<std::uint8_t, LogFont::kRecordSize> LogFont::ToRecord() const
{
    std::array<std::uint8_t, kRecordSize> record{};
    ToRecord(record.data());
    return record;
}

void LogFont::Serialize(platform::Archive& archive)
{
    std::array<std::uint8_t, kRecordSize> record{};
    if (archive.IsStoring()) {
        ToRecord(record.data());
        archive.Write(record.data(), record.size());
    } else {
        // Reads into a local buffer, so the font changes only once the read has returned.
        archive.ReadExact(record.data(), record.size());
        *this = FromRecord(record.data());
    }
}

LogFont DefaultGuiFont()
{
    return LogFont::FromPoints("Sans Serif", 8);
}

}  // namespace korvalin::gfx
