#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace korvalin::platform {
class Archive;
}

namespace korvalin::gfx {

/// Font weights of the logical-font record.
constexpr int kFontWeightNormal = 400;
constexpr int kFontWeightBold = 700;

/// @brief A font as design files store it: the 60-byte logical-font record (little-endian:
/// five 32-bit fields height, width, escapement, orientation, weight; eight bytes italic,
/// underline, strike-out, character set, output precision, clip precision, quality, pitch and
/// family; 32 bytes of face name, NUL-terminated). A negative height is the character height in
/// pixels, a positive one the cell height; 0 asks for the default size. Two records are the same
/// font exactly when all 60 bytes are equal, so the face bytes after the NUL are kept.
struct LogFont {
    static constexpr std::size_t kRecordSize = 60;
    static constexpr std::size_t kFaceSize = 32;

    std::int32_t height = 0;
    std::int32_t width = 0;
    std::int32_t escapement = 0;
    std::int32_t orientation = 0;
    std::int32_t weight = kFontWeightNormal;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    std::uint8_t charSet = 0;
    std::uint8_t outPrecision = 0;
    std::uint8_t clipPrecision = 0;
    std::uint8_t quality = 0;
    std::uint8_t pitchAndFamily = 0;
    std::array<char, kFaceSize> faceName{};

    friend bool operator==(const LogFont&, const LogFont&) = default;

    /// A font of `points` points for a device of `pixelsPerInchY` (height = -points * ppi / 72, rounded).
    static LogFont FromPoints(const std::string& face, int points, int weight = kFontWeightNormal,
                              int pixelsPerInchY = 96);

    /// The face name up to its NUL (at most 31 characters are kept when set).
    std::string FaceName() const;
    void SetFaceName(const std::string& face);

    static LogFont FromRecord(const std::uint8_t* record);
    void ToRecord(std::uint8_t* record) const;
    std::array<std::uint8_t, kRecordSize> ToRecord() const;
    /// Reads or writes the 60-byte record through a design-file archive.
    void Serialize(platform::Archive& archive);
};

/// The font of dialogs and controls when nothing else is chosen (8-point sans serif).
LogFont DefaultGuiFont();

}  // namespace korvalin::gfx
