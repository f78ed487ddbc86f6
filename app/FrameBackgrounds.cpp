/*
 * Paints backgrounds for the main frame's areas, loading pictures at the first painting and
 * falling back to a plain fill when there is none.
 */
#include "app/FrameBackgrounds.h"

#include "widgets/DrawBitmap.h"
#include "uikit/ResourceBitmaps.h"
#include "uikit/Resources.h"

namespace korvalin {

void CAPPLogoDockBar::OnPaint(gfx::DeviceContext& dc)
{
    // The flag is set before the attempt, so a missing logo is looked up once and not at every
    // painting.
    if (!loaded_) {
        loaded_ = true;
        if (auto logo = uikit::LoadResourceBitmap(kLogoId))
            logo_ = std::make_shared<const gfx::Bitmap>(std::move(*logo));
    }
    gfx::Rect area = ClientRect();
    auto word = uikit::ProgramResources().OemInfoWord(3);
    // The test is for presence, so a stored 0 still counts as a colour.
    dc.FillSolidRect(area, word ? static_cast<gfx::Colour>(*word & 0xFFFFFF) : kDefaultFill);
    if (logo_ && area.Width() >= area.Height() && area.Width() >= logo_->Width())
        dc.DrawBitmap(*logo_, {area.right - logo_->Width(), area.top});
}

void CAPPLogoToolBar::OnPaint(gfx::DeviceContext& dc)
{
    dc.FillSolidRect(ClientRect(), gfx::Rgb(192, 192, 192));
}

std::shared_ptr<const gfx::Bitmap>& CAPPMDIClientWnd::Background()
{
    static std::shared_ptr<const gfx::Bitmap> background;
    return background;
}

void CAPPMDIClientWnd::OnPaint(gfx::DeviceContext& dc)
{
    // One picture for every instance, loaded again by each new instance's first painting.
    if (!loaded_) {
        loaded_ = true;
        auto bitmap = uikit::LoadResourceBitmap(kBackgroundId);
        // A failed load stores null, which takes the shared picture from the other instances too.
        Background() = bitmap ? std::make_shared<const gfx::Bitmap>(std::move(*bitmap)) : nullptr;
    }
    gfx::Rect area = ClientRect();
    if (const auto& background = Background())
        DrawBitmap(*background, dc, area.left, area.top, area.right, area.bottom, kDrawBitmapTile);
    else
        dc.FillSolidRect(area, gfx::GetSystemColour(gfx::SystemColour::Shadow));
}

}  // namespace korvalin
