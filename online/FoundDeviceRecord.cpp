/*
 * Turns the payload of a device's announcement into a record and maps announced type codes to
 * device types. The fixed fields are read first, because the type code and version among them
 * decide which of the later fields are read at all. Fields behind a closed gate keep the record's
 * defaults.
 */
#include "online/FoundDeviceRecord.h"

#include <algorithm>
#include <cstring>

namespace korvalin {

namespace {

// Device type codes of the family as announced.
constexpr std::uint16_t k4700 = 4700;
constexpr std::uint16_t k4730 = 4730;
constexpr std::uint16_t k4760 = 4760;
constexpr std::uint16_t k4780 = 4780;
// The same device type announcing its box number (0x305, "4760II").
constexpr std::uint16_t k4760II = 0x305;

bool Is4780(std::uint16_t type)
{
    return type == k4780 || type == k4760II;
}

/// Reads big-endian fields of a payload that may stop short: what lies beyond reads as 0.
class PayloadReader {
public:
    // The reader keeps a view, not a copy, so the payload must outlive it.
    explicit PayloadReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint16_t U16(std::size_t at) const
    {
        // The bytes 0x12 0x5C give 0x125C, which is 4700. When the payload ends between the two,
        // the low byte counts as 0.
        return static_cast<std::uint16_t>((Byte(at) << 8) | Byte(at + 1));
    }
    template <std::size_t N>
    void Copy(std::size_t at, std::array<std::uint8_t, N>& out) const
    {
        for (std::size_t i = 0; i < N; ++i)
            out[i] = Byte(at + i);
    }
    /// Text from `at` up to its NUL, at most `limit` bytes and never past the payload.
    std::string Text(std::size_t at, std::size_t limit) const
    {
        // This test must come first: with `at` beyond the end, the subtraction below would wrap to
        // a huge size.
        if (at >= bytes_.size())
            return {};
        auto field = bytes_.subspan(at, std::min(limit, bytes_.size() - at));
        auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
        return std::string(field.begin(), end);
    }

private:
    std::uint8_t Byte(std::size_t at) const { return at < bytes_.size() ? bytes_[at] : 0; }
    std::span<const std::uint8_t> bytes_;
};

// Opens the second version field. The gates tighten in turn: a 4760 at version 110 passes this
// one, needs 113 for the next and 117 for the last.
bool GateA(std::uint16_t type, std::uint16_t version)
{
    return (type == k4760 && version >= 110) || (type == k4700 && version >= 102) || type == k4730 ||
           Is4780(type);
}

bool GateB(std::uint16_t type, std::uint16_t version)
{
    return (type == k4760 && version >= 113) || (type == k4700 && version >= 103) || type == k4730 ||
           Is4780(type);
}

// Unlike the two gates before it, this one leaves out the 4730 at every version.
bool GateC(std::uint16_t type, std::uint16_t version)
{
    return (type == k4760 && version >= 117) || (type == k4700 && version >= 107) || Is4780(type);
}

}  // namespace

std::string FoundDeviceRecord::NameText() const
{
    // A name that fills all 22 bytes has no NUL; the search then stops at the array's end and the
    // whole field is returned.
    auto end = std::find(name.begin(), name.end(), std::uint8_t{0});
    return std::string(name.begin(), end);
}

std::int32_t DeviceTypeOfAnnouncedCode(std::uint16_t typeCode)
{
    switch (typeCode) {
    case k4700:
        return 0x303;
    case k4730:
        return 0x304;
    case k4760:
        return 0x300;
    case k4780:
    case k4760II:
        return 0x305;
    case 0xA014:
        return 0x406;
    case 0xA015:
        return 0x407;
    default:
        // The range maps by offset, so 0xA003 becomes 0x403.
        return typeCode >= 0xA000 && typeCode <= 0xA005 ? 0x400 + (typeCode - 0xA000) : -1;
    }
}

std::optional<FoundDeviceRecord> ParseAnnouncement(std::span<const std::uint8_t> payload)
{
    if (payload.size() < kMinAnnouncementBytes)
        return std::nullopt;
    PayloadReader in(payload);
    FoundDeviceRecord r;
    r.applicationVersion = in.U16(0);
    r.typeCode = in.U16(2);
    in.Copy(4, r.name);
    // The id covers bytes 26 to 33, so a payload of the minimum 30 bytes leaves its last four
    // bytes 0.
    in.Copy(26, r.id);
    r.dataCheckWord = in.U16(34);
    r.parameterChecksum = in.U16(36);
    r.firstOption = in.U16(38);
    r.secondOption = in.U16(40);
    r.hardware = in.U16(42);
    // With the gate closed the version stays at its default of 100; with it open and the payload
    // too short it becomes 0.
    if (GateA(r.typeCode, r.applicationVersion))
        r.secondVersion = in.U16(44);
    if (GateB(r.typeCode, r.applicationVersion)) {
        r.configurationIndex = in.U16(46);
        // The texts have 12 and 10 bytes before the next field.
        r.firstText = in.Text(48, 12);
        r.secondText = in.Text(60, 10);
    }
    if (GateC(r.typeCode, r.applicationVersion))
        r.loadCounter = in.U16(70);
    return r;
}

}  // namespace korvalin
