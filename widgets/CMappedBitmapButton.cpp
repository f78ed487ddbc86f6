/*
 * Keeps one recoloured bitmap per button state and paints the one that fits the current flags. A
 * press captures the mouse and starts tracking; while that lasts, pressed_ follows whether the
 * pointer is inside the button, and a release inside sends the command to the owner.
 */
#include "widgets/CMappedBitmapButton.h"

#include "uikit/ResourceBitmaps.h"

namespace korvalin {

void CMappedBitmapButton::MapButtonColours(gfx::Bitmap& bitmap)
{
    using gfx::SystemColour;
    const std::pair<gfx::Colour, gfx::Colour> map[] = {
        {gfx::kBlack, gfx::GetSystemColour(SystemColour::WindowText)},
        {gfx::Rgb(128, 128, 128), gfx::GetSystemColour(SystemColour::Shadow)},
        {gfx::Rgb(192, 192, 192), gfx::GetSystemColour(SystemColour::Face)},
        {gfx::kWhite, gfx::GetSystemColour(SystemColour::Highlight)},
    };
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            gfx::Colour c = bitmap.GetPixel(x, y);
            for (const auto& [from, to] : map) {
                if (c == from) {
                    bitmap.SetPixel(x, y, to);
                    // Stops at the first match, so a new colour that equals a later source colour
                    // is not mapped again.
                    break;
                }
            }
        }
    }
}

std::shared_ptr<const gfx::Bitmap> CMappedBitmapButton::LoadMapped(std::uint32_t id)
{
    auto bitmap = uikit::LoadResourceBitmap(id);
    if (!bitmap)
        return nullptr;
    // The pixels are changed here, before the bitmap becomes const and shared.
    MapButtonColours(*bitmap);
    return std::make_shared<const gfx::Bitmap>(std::move(*bitmap));
}

void CMappedBitmapButton::LoadMappedBitmaps(std::uint32_t normal, std::uint32_t selected, std::uint32_t focused,
                                            std::uint32_t disabled)
{
    images_[kNormal] = LoadMapped(normal);
    const std::uint32_t others[] = {selected, focused, disabled};
    // Slot i + 1 follows the order of the enum: kSelected, kFocused, kDisabled.
    for (int i = 0; i < 3; ++i)
        images_[static_cast<std::size_t>(i + 1)] = LoadMapped(others[i] == 0 ? normal : others[i]);
    InvalidateAll();
}

void CMappedBitmapButton::SetMappedBitmap(std::uint32_t id)
{
    // The other slots keep their bitmaps, even those that were filled from the former normal one.
    images_[kNormal] = LoadMapped(id);
    InvalidateAll();
}

void CMappedBitmapButton::Enable(bool on)
{
    if (enabled_ == on)
        return;
    enabled_ = on;
    InvalidateAll();
}

// Disabled wins over pressed, and pressed over focused.
CMappedBitmapButton::Image CMappedBitmapButton::ShownImage() const
{
    // A missing image falls back to the normal one, as the framework's bitmap button does.
    Image want = !enabled_ ? kDisabled : pressed_ ? kSelected : focused_ ? kFocused : kNormal;
    return images_[want] ? want : kNormal;
}

void CMappedBitmapButton::OnPaint(gfx::DeviceContext& dc)
{
    if (const gfx::Bitmap* image = images_[ShownImage()].get())
        dc.DrawBitmap(*image, gfx::Point{0, 0});
}

void CMappedBitmapButton::OnLButtonDown(unsigned, gfx::Point)
{
    if (!enabled_)
        return;
    tracking_ = true;
    pressed_ = true;
    SetCapture();
    InvalidateAll();
}

void CMappedBitmapButton::OnMouseMove(unsigned, gfx::Point p)
{
    if (!tracking_)
        return;
    bool inside = ClientRect().Contains(p);
    // Repaints only when the pointer crosses the button's edge, not on each move.
    if (inside != pressed_) {
        pressed_ = inside;
        InvalidateAll();
    }
}

void CMappedBitmapButton::OnLButtonUp(unsigned, gfx::Point p)
{
    if (!tracking_)
        return;
    tracking_ = false;
    pressed_ = false;
    ReleaseCapture();
    InvalidateAll();
    // The command goes out last, with the press already over and the capture released.
    if (ClientRect().Contains(p) && owner_)
        owner_->RouteCommand(id_);
}

std::optional<gfx::Size> CMappedBitmapButton::PreferredSize() const
{
    if (images_[kNormal])
        return images_[kNormal]->GetSize();
    return std::nullopt;
}

}  // namespace korvalin
