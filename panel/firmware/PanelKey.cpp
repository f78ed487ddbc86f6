/*
 * Holds what the key kinds share: reading the common header of a page entry, setting the slot's
 * mode, and drawing, erasing and flushing the key's band. A kind that has more fields calls
 * ReadHeader first and goes on with the same cursor, so the order of the reads is the byte order
 * of the entry. The slot decides the geometry: slots 0 to 2 hang from row 0, the others end at row
 * 63.
 */
#include "panel/firmware/PanelKey.h"

#include "panel/PanelIcons.h"
#include "panel/detail/ByteCursor.h"
#include "panel/firmware/PanelFirmware.h"

#include <algorithm>

namespace korvalin::panel {

PanelKey::PanelKey(PanelFirmware& firmware, int kind_, int slot_) : kind(kind_), slot(slot_), fw_(firmware) {}

PanelKey::~PanelKey()
{
    fw_.SetKeyMode(slot, 0);
}

void PanelKey::SetMode(bool off)
{
    // Kinds 0, 13 to 16 and 22 upwards get mode 0 even when `off` is false. Kind 9, for example,
    // gets 3 with autoRepeat and 2 without.
    const bool acts = kind != 0 && !(kind >= 13 && kind <= 16) && kind < 22;
    fw_.SetKeyMode(slot, (off || !acts) ? 0 : (autoRepeat ? 3 : 2));
}

bool PanelKey::Read(detail::ByteCursor& c)
{
    if (kind != 0)
        ReadHeader(c);
    return !c.Failed();
}

void PanelKey::ReadHeader(detail::ByteCursor& c)
{
    framed = c.Flag();
    left = c.X();
    right = c.X();
    if (right < left)
        right = left;
    hasIcon = c.Flag();
    hasBar = c.Flag();
    icon = c.U8();
    // An icon number beyond the set falls back to 0, so DrawIconAt is not asked for pixels of an
    // icon that does not exist.
    if (icon >= PanelIcons::kCount)
        icon = 0;
    labelX = c.X();
    labelY = c.Y();
    c.CountedText(label);
    autoRepeat = c.Flag();
    c.U8();  // set for momentary keys; the kind says as much
    deferred = c.Flag();
    actOnPress = c.Flag();
}

bool PanelKey::CheckParameter(std::uint32_t p) const
{
    // While the tables are absent there is nothing to check against, so the reference passes and
    // the page can still be read.
    return !fw_.Tables().TablesPresent() || fw_.Tables().ValidParameter(p);
}

bool PanelKey::CheckOptions(std::uint32_t offset) const
{
    return !fw_.Tables().TablesPresent() || fw_.Tables().ValidOptionOffset(offset);
}

void PanelKey::DrawIconAt(int which, int x, int y)
{
    PanelDisplay& d = fw_.Display();
    for (int row = 0; row < PanelIcons::kHeight; ++row)
        for (int col = 0; col < PanelIcons::kWidth; ++col)
            d.SetPixel(x + col, y + row, PanelIcons::Pixel(which, col, row) ? kSet : kClear);
}

void PanelKey::BaseDraw()
{
    PanelDisplay& d = fw_.Display();
    if (framed)
        d.DrawVLine(left, BandTop(), BandBottom(), kSet);
    // At height 17 a bottom key's band starts at row 47 and its bar lies on row 46, directly above
    // it.
    if (hasIcon)
        DrawIconAt(icon, left, Top() ? height : 57 - height);
    else if (hasBar)
        d.DrawHLine(left, left + 23, Top() ? height : 63 - height, kSet);
    if (labelX != 255) {
        d.SetTextClip(right, 63);
        d.DrawLiteral(labelX, labelY, label.View());
    }
}

void PanelKey::BaseErase()
{
    PanelDisplay& d = fw_.Display();
    d.FillRect(left + 1, BandTop(), right, BandBottom(), kClear);
    if (framed)
        d.DrawVLine(left, BandTop(), BandBottom(), kClear);
    if (hasIcon) {
        const int y = Top() ? height : 57 - height;
        d.FillRect(left, y, left + PanelIcons::kWidth - 1, y + PanelIcons::kHeight - 1, kClear);
    } else if (hasBar) {
        d.DrawHLine(left, left + 23, Top() ? height : 63 - height, kClear);
    }
}

void PanelKey::BaseFlush()
{
    // The bar spans 24 columns from `left` and can reach past the right edge of a narrow key, so
    // the wider extent is flushed.
    fw_.Display().FlushRegion(left, AreaTop(), std::max(right, hasIcon || hasBar ? left + 23 : right), AreaBottom());
}

void PanelKey::InvertBand()
{
    fw_.Display().FillRect(left + 1, BandTop(), right, BandBottom(), kInvert);
}

void PanelKey::InvertValueLine(int valueX, int valueY)
{
    if (valueX == 255)
        return;
    const int y0 = valueY == 0 ? 0 : valueY - 1;
    const int y1 = Top() ? std::min(valueY + 8, BandBottom()) : std::min(valueY + 8, 63);
    fw_.Display().FillRect(framed ? left + 1 : left, y0, right, y1, kInvert);
}

}  // namespace korvalin::panel
