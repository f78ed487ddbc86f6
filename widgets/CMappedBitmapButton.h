#pragma once

#include "uikit/CommandTarget.h"
#include "uikit/Window.h"

#include <array>
#include <memory>

namespace korvalin {

/// @brief A push button drawn from four bitmaps (normal, selected, focused, disabled) whose
/// button colours are mapped to the desktop's; a click sends its command to the owner (the
/// status bar's buttons send theirs to the main frame).
class CMappedBitmapButton : public uikit::Window {
public:
    enum Image { kNormal, kSelected, kFocused, kDisabled };

    CMappedBitmapButton(uikit::CommandId id, uikit::CommandTarget* owner) : id_(id), owner_(owner) {}

    /// Loads each bitmap of the program's resources with the button-colour mapping; an id of
    /// 0 loads the normal bitmap in its place; an id without a bitmap leaves that one empty.
    void LoadMappedBitmaps(std::uint32_t normal, std::uint32_t selected, std::uint32_t focused, std::uint32_t disabled);
    /// Replaces the normal bitmap and repaints (a status indicator that blinks).
    void SetMappedBitmap(std::uint32_t id);
    /// Sets a bitmap directly (already mapped).
    void SetImage(Image which, std::shared_ptr<const gfx::Bitmap> bitmap) { images_[which] = std::move(bitmap); }
    const gfx::Bitmap* GetImage(Image which) const { return images_[which].get(); }

    uikit::CommandId Id() const { return id_; }
    void Enable(bool on);
    bool IsEnabled() const { return enabled_; }
    bool IsPressed() const { return pressed_; }
    void SetFocused(bool on) { focused_ = on; }

    /// The image drawn in the button's present state.
    Image ShownImage() const;
    void OnPaint(gfx::DeviceContext& dc) override;
    void OnLButtonDown(unsigned flags, gfx::Point p) override;
    void OnMouseMove(unsigned flags, gfx::Point p) override;
    void OnLButtonUp(unsigned flags, gfx::Point p) override;
    std::optional<gfx::Size> PreferredSize() const override;

    /// The desktop's mapping of button colours: black, dark grey, light grey and white become
    /// the button text, shadow, face and highlight colours.
    static void MapButtonColours(gfx::Bitmap& bitmap);

private:
    static std::shared_ptr<const gfx::Bitmap> LoadMapped(std::uint32_t id);

    uikit::CommandId id_;
    uikit::CommandTarget* owner_;
    std::array<std::shared_ptr<const gfx::Bitmap>, 4> images_;
    bool enabled_ = true;
    bool pressed_ = false;
    bool tracking_ = false;
    bool focused_ = false;
};

}  // namespace korvalin
