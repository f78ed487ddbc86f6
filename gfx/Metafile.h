#pragma once

#include "gfx/GfxTypes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvalin::gfx {

class DeviceContext;

/// A metafile whose records or sizes are unsound: the message says what is wrong.
class MetafileFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// @brief A vector picture as ".emf" and ".wmf" files hold it: an enhanced metafile, or the
/// records of a Windows metafile (from a placeable file, whose 22-byte header gives the
/// picture's box, or a plain one). Loading walks every record once: a record whose size runs
/// past the data is an error; records this program does not draw are skipped by their size.
/// Play draws the records through any device context, scaled into a rectangle.
class Metafile {
public:
    enum class Kind { Enhanced, Windows };

    static constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
    static constexpr std::uint32_t kEnhancedSignature = 0x464D4520;  // " EMF" at byte 40
    static constexpr std::size_t kPlaceableHeaderSize = 22;
    /// Largest metafile accepted (larger files are refused before they are read whole).
    static constexpr std::size_t kMaxBytes = 64u * 1024 * 1024;

    Metafile() = default;
    /// Reads the bytes of an ".emf" or ".wmf" file (enhanced when " EMF" stands at byte 40,
    /// placeable when the key opens the file, else plain). Throws MetafileFormatError.
    static Metafile FromFileBytes(std::span<const std::uint8_t> file);
    /// Takes the records of a Windows metafile (from its 18-byte header on).
    static Metafile FromWindowsBits(std::vector<std::uint8_t> bits, std::optional<Rect> placeableBox = {});

    bool IsNull() const { return bytes_.empty(); }
    Kind GetKind() const { return kind_; }
    /// The records: the whole enhanced metafile, or the Windows metafile without a placeable header.
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    /// The picture's box in its own coordinates: the enhanced header's bounds (pixels of the
    /// device it was made on), the placeable header's box, or the window a plain Windows
    /// metafile sets (empty when it sets none).
    Rect Bounds() const { return bounds_; }
    /// Units per inch of a placeable box (0 when there is none).
    int UnitsPerInch() const { return unitsPerInch_; }

    /// Draws the picture into `target` (logical coordinates of `dc`), its box scaled to fill it.
    /// The context's state is the same afterwards.
    void Play(DeviceContext& dc, const Rect& target) const;

    /// Asked for every text record of an enhanced metafile with the record's text narrowed to
    /// single bytes (the low byte of each character): a text to draw instead, with plain text
    /// output at the record's mapped top left bound and no clipping, or nothing to play the
    /// record unchanged.
    using TextReplacer = std::function<std::optional<std::string>(const std::string& narrowed)>;
    /// Play, with the text records of an enhanced metafile offered to `replace` first.
    void Play(DeviceContext& dc, const Rect& target, const TextReplacer& replace) const;

private:
    void WalkEnhanced();
    void WalkWindows();

    Kind kind_ = Kind::Enhanced;
    std::vector<std::uint8_t> bytes_;
    Rect bounds_;
    int unitsPerInch_ = 0;
};

/// Loads an ".emf" or ".wmf" file. On failure shows the reason in a message box (the open
/// error with its system error number, or the conversion failure) and returns nothing.
std::optional<Metafile> LoadMetafileFile(const std::string& path);

/// Writes the picture as a placeable Windows metafile: the 22-byte header (box in
/// thousandths of an inch from the picture's pixels at `pixelsPerInch`, checksum) and the
/// Windows records. Returns the size of the records written; 0 for an empty name or a
/// failure (nothing written for an empty name).
std::size_t WriteMetafileAsPlaceable(const Metafile& metafile, const std::string& path, int pixelsPerInchX = 96,
                                     int pixelsPerInchY = 96);

}  // namespace korvalin::gfx
