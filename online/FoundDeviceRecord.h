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

}  // namespace korvalin
