/*
 * Decodes bitmaps from the program's resources and keeps them in a program-wide store. Loading
 * reports a standard exception as no bitmap, so callers have one failure to handle. Windows share
 * ownership of what Get returns, so a picture that is replaced or cleared lives on for those still
 * holding it.
 */
#include "uikit/ResourceBitmaps.h"

#include "gfx/DibImage.h"
#include "uikit/Resources.h"

#include <stdexcept>

namespace korvalin::uikit {

std::optional<gfx::Bitmap> LoadResourceBitmap(std::uint32_t id)
{
    try {
        auto bytes = ProgramResources().BitmapBytes(id);
        if (!bytes)
            return std::nullopt;
        return gfx::DibImage::FromBmpBytes(*bytes).ToBitmap();
    } catch (const std::exception&) {
        // A damaged or oversized picture is a missing one: the window draws without it.
        return std::nullopt;
    }
}

void SharedBitmaps::Load(const std::vector<std::uint32_t>& ids)
{
    // Ids already held are not read again, while an id that failed is tried anew on the next call.
    for (std::uint32_t id : ids)
        if (!Get(id))
            if (auto bitmap = LoadResourceBitmap(id))
                Set(id, std::move(*bitmap));
}

void SharedBitmaps::Set(std::uint32_t id, gfx::Bitmap bitmap)
{
    auto shared = std::make_shared<const gfx::Bitmap>(std::move(bitmap));
    // Replacing in place keeps one entry per id, which Get relies on to find the newest.
    for (auto& entry : bitmaps_) {
        if (entry.first == id) {
            entry.second = std::move(shared);
            return;
        }
    }
    bitmaps_.emplace_back(id, std::move(shared));
}

std::shared_ptr<const gfx::Bitmap> SharedBitmaps::Get(std::uint32_t id) const
{
    for (const auto& entry : bitmaps_)
        if (entry.first == id)
            return entry.second;
    return nullptr;
}

void SharedBitmaps::Clear()
{
    bitmaps_.clear();
}

SharedBitmaps& ProgramBitmaps()
{
    static SharedBitmaps bitmaps;
    return bitmaps;
}

}  // namespace korvalin::uikit
