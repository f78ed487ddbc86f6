/*
 * Works out where a control's picture lies, paints it there, and reads colours back from the same
 * place. PictureRect serves both OnPaint and ColourAt, so a change to it moves the drawing and the
 * colour lookup together. The image is held by plain pointer and must live while it is set.
 */
#include "images/CPictureStatic.h"

#include "gfx/DeviceContext.h"
#include "images/ManagedImages.h"

#include <algorithm>

namespace korvalin {

namespace {

/// The ratio a picture is shrunk by to fit: 1 when it fits, else the larger overshoot.
double FitRatio(gfx::Size picture, const gfx::Rect& area)
{
    // An empty area counts as a fit, which avoids dividing by zero. A 200 by 100 picture in a 100
    // by 80 area gives 2.0 and 1.25; with 2.0 for both sides it is drawn 100 by 50.
    const double rx = area.Width() > picture.cx || area.Width() <= 0 ? 1.0 : double(picture.cx) / area.Width();
    const double ry = area.Height() > picture.cy || area.Height() <= 0 ? 1.0 : double(picture.cy) / area.Height();
    return std::max(rx, ry);
}

gfx::Rect Fitted(gfx::Size picture, const gfx::Rect& area)
{
    const double r = FitRatio(picture, area);
    return {1, 1, 1 + static_cast<int>(picture.cx / r), 1 + static_cast<int>(picture.cy / r)};
}

}  // namespace

void CPictureStatic::SetImage(CCOMManagedResource* image) { image_ = image; }

gfx::Rect CPictureStatic::PictureRect(gfx::Rect client) const
{
    const gfx::Rect area = client.Inflate(-1, -1);
    if (!image_)
        return {};
    if (image_->GetImageKind() == kImageBitmap)
        return stretch ? area : Fitted(image_->PictureSize(), area);
    // Other kinds ignore `stretch`: the longer side gets factor 1.0, the shorter its share, so a
    // 40 by 20 box gives hf 0.5.
    const gfx::Size box = image_->PictureSize();
    double wf = 1.0;
    double hf = 1.0;
    if (box.cx > box.cy)
        hf = box.cx > 0 ? double(box.cy) / box.cx : 1.0;
    else
        wf = box.cy > 0 ? double(box.cx) / box.cy : 1.0;
    return {1, 1, static_cast<int>(area.Width() * wf), static_cast<int>(area.Height() * hf)};
}

void CPictureStatic::OnPaint(gfx::DeviceContext& dc)
{
    const gfx::Rect client = ClientRect();
    dc.FillSolidRect(client, kBackground);
    if (image_)
        image_->Draw(dc, PictureRect(client));
}

gfx::Colour CPictureStatic::ColourAt(gfx::Rect client, gfx::Point p) const
{
    const gfx::Rect target = PictureRect(client);
    const auto* bitmap = dynamic_cast<const CCOMManagedBitmap*>(image_);
    const gfx::Bitmap* picture = bitmap ? &bitmap->Image() : nullptr;
    if (!picture || picture->IsNull() || !target.Contains(p))
        return kBackground;
    // Scales back to picture pixels: 50 into a target 100 wide, a 200 wide picture gives column
    // 100. The wide product cannot overflow an int.
    const int x = static_cast<int>(static_cast<long long>(p.x - target.left) * picture->Width() / target.Width());
    const int y = static_cast<int>(static_cast<long long>(p.y - target.top) * picture->Height() / target.Height());
    return picture->GetPixel(std::clamp(x, 0, picture->Width() - 1), std::clamp(y, 0, picture->Height() - 1));
}

void CPictureStatic::OnLButtonDown(unsigned, gfx::Point p)
{
    if (onClick)
        onClick(p);
}

}  // namespace korvalin
