#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace korvalin {

/// @brief One device announced during a network search.
struct FoundDeviceRecord {
    std::int32_t present = 1;
    std::uint16_t applicationVersion = 0;  ///< version x100
    std::uint16_t secondVersion = 100;     ///< the designer version the device asks for, x100
    std::string firstText;
    std::string secondText;
    std::uint16_t typeCode = 0;
    std::array<std::uint8_t, 22> name{};  ///< as the device sent it
    std::array<std::uint8_t, 8> id{};
    std::uint32_t loadCounter = 0;
    std::uint16_t configurationIndex = 0;
    std::uint16_t dataCheckWord = 0;
    std::uint16_t parameterChecksum = 0;
    std::uint16_t firstOption = 0;
    std::uint16_t secondOption = 0;
    std::uint16_t hardware = 0;

    /// The name up to its first NUL.
    std::string NameText() const;
};

/// Shortest announcement payload that is taken as one.
inline constexpr std::size_t kMinAnnouncementBytes = 30;

/// Builds the record of an announcement payload (all numbers big-endian). Fields are read
/// only where the device's type and version say they exist (the version gates). A payload of
/// 30 bytes or more counts even when it stops short of later fields: those read as 0 (or
/// empty), never past the payload. Shorter payloads give nothing.
std::optional<FoundDeviceRecord> ParseAnnouncement(std::span<const std::uint8_t> payload);

/// The device type (the class library's box id) of a type code a device announces: 4700 is
/// 0x303, 4730 0x304, 4760 0x300, 4780 0x305, 0xA000 to 0xA005 are 0x400 to 0x405, 0xA014
/// 0x406 and 0xA015 0x407; a device of type 0x305 may announce 0x305 itself. -1 for any other.
std::int32_t DeviceTypeOfAnnouncedCode(std::uint16_t typeCode);

}  // namespace korvalin
