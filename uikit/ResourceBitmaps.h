#pragma once

#include "gfx/Bitmap.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace korvalin::uikit {

/// Bitmap `id` of the program's resources (a ".bmp" file); none when the folder has no such
/// bitmap or it is not a sound one.
std::optional<gfx::Bitmap> LoadResourceBitmap(std::uint32_t id);

/// @brief The program-wide bitmaps that start-up loads once and windows share (the gauge's
/// tile, the panes' backgrounds): `Load` reads them from the resources, `Get` hands them out.
class SharedBitmaps {
public:
    /// Loads each id that is not held yet; ids without a bitmap stay absent.
    void Load(const std::vector<std::uint32_t>& ids);
    void Set(std::uint32_t id, gfx::Bitmap bitmap);
    /// The bitmap, or null when it was not loaded.
    std::shared_ptr<const gfx::Bitmap> Get(std::uint32_t id) const;
    void Clear();

private:
    std::vector<std::pair<std::uint32_t, std::shared_ptr<const gfx::Bitmap>>> bitmaps_;
};

/// The program's shared bitmaps.
SharedBitmaps& ProgramBitmaps();

}  // namespace korvalin::uikit
