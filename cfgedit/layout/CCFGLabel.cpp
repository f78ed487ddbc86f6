// Labels and port blocks of a configuration layout.
#include "cfgedit/layout/CCFGLabel.h"

#include "diagram/CDiagramModel.h"

#include <algorithm>

namespace korvalin {

using gfx::Point;
using gfx::Rect;

namespace {
constexpr int kNameBand = 10;
constexpr int kPinSpacing = 10;
/// The strip beside a block's body that its arrowheads point across.
constexpr int kArrowStrip = 10;
constexpr gfx::Colour kBlockFill = 0xC0C0C0;
/// Most pins a stored block may hold, so a damaged count cannot make a huge block.
constexpr std::int32_t kMaxStoredPins = 4096;
}  // namespace

CCFGLabel::CCFGLabel()
{
    deletable = 0;
    copyable = 0;
}

// SetRect called from a constructor runs the framework's version, not CCFGPortBlock's override, so
// a new block's pins and height are settled only by a later SetRect.
CCFGLabel::CCFGLabel(std::string name, const Rect& r) : CCFGLabel()
{
    Name = std::move(name);
    SetRect(r);
}

diagram::CDiagramItem* CCFGLabel::Clone()
{
    // MakeEmpty is virtual, so a port block is copied as its own kind; Fresh goes along, so
    // MergePortBlocks treats the copy like the original.
    CCFGLabel* copy = MakeEmpty();
    copy->tracker = tracker;
    copy->selectedStyle = selectedStyle;
    copy->highlightedStyle = highlightedStyle;
    copy->baseStyle = baseStyle;
    copy->deletable = deletable;
    copy->PanelIndex = PanelIndex;
    copy->Name = Name;
    copy->ShowName = ShowName;
    copy->Fresh = Fresh;
    CopyPins(*this, *copy);
    return copy;
}

void CCFGLabel::Serialize(platform::Archive& ar)
{
    CDiagramRectItem::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteString(Name);
        ar << ShowName << PanelIndex;
    } else {
        Name = ar.ReadString();
        ar >> ShowName;
        // Files before version 33 hold no panel index, and reading one there would eat the bytes
        // of whatever follows; PanelIndex then keeps its value.
        if (diagram::DesignFileVersion(ar) >= kPanelIndexVersion)
            ar >> PanelIndex;
    }
    // Storing clears the flag just as loading does, and MergePortBlocks then counts a port block
    // as an old one.
    Fresh = false;
}

void CCFGLabel::GetDisplayRect(Rect& r)
{
    UpdateTrackerStyle();
    r = selected ? tracker.rect.Inflate(tracker.handleSize, tracker.handleSize)
                 : tracker.rect.Inflate(diagram::kPortHandleSize / 2, diagram::kPortHandleSize / 2);
    // The name stands 10 pixels above the rectangle, so the top rises to whichever reaches higher,
    // handles or name.
    if (ShowName)
        r.top = std::min(r.top, tracker.rect.top - kNameBand);
}

void CCFGLabel::Draw(gfx::DeviceContext& dc, Point offset)
{
    CDiagramRectItem::Draw(dc, offset);
    if (ShowName != 1)
        return;
    const Rect r = tracker.rect.Offset(-offset.x, -offset.y);
    Rect band{r.left, r.top - kNameBand, r.right, r.top};
    // The context belongs to the caller, so font and background mode are put back afterwards.
    const gfx::LogFont oldFont = dc.SelectFont(LayoutFont());
    const gfx::BackgroundMode oldMode = dc.SetBackgroundMode(gfx::BackgroundMode::Transparent);
    dc.DrawText(Name, band, gfx::kDtCenter | gfx::kDtSingleLine | gfx::kDtVCenter | gfx::kDtNoPrefix);
    dc.SetBackgroundMode(oldMode);
    dc.SelectFont(oldFont);
}

// ---- port blocks ----

void CCFGPortBlock::Serialize(platform::Archive& ar)
{
    CCFGLabel::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<std::int32_t>(ports.size());
        for (const auto& port : ports) {
            // A port that is not a CCFGPin writes an empty name, so the names still match the
            // count written before them.
            const CCFGPin* pin = AsPin(port.get());
            ar.WriteString(pin ? pin->Name : std::string{});
        }
        return;
    }
    std::int32_t count = 0;
    ar >> count;
    // Each name takes at least its length byte.
    if (count < 0 || count > kMaxStoredPins || static_cast<std::uint64_t>(count) > ar.BytesRemaining())
        throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat,
                                         "A configuration port block with a bad pin count");
    ports.clear();
    // Only names are stored: the pins start at 10, 20, 30 and so on, and the next SetRect with an
    // owner spaces them by the grid.
    for (std::int32_t n = 1; n <= count; ++n)
        AddPort(MakePin(ar.ReadString(), kPinSpacing * n));
}

CCFGPin* CCFGPortBlock::AddPin(const std::string& name)
{
    CCFGPin* pin = MakePin(name, kPinSpacing * (static_cast<int>(ports.size()) + 1));
    AddPort(pin);
    return pin;
}

CCFGPin* CCFGInputBlock::MakePin(const std::string& name, int y)
{
    return new CCFGOutputPin(name, tracker.rect.Width(), y);
}

CCFGPin* CCFGOutputBlock::MakePin(const std::string& name, int y) { return new CCFGInputPin(name, 0, y); }

bool CCFGPortBlock::HasPinNamed(const std::string& name) const
{
    return std::any_of(ports.begin(), ports.end(), [&](const auto& port) {
        const CCFGPin* pin = AsPin(port.get());
        return pin && pin->Name == name;
    });
}

void CCFGPortBlock::FitToPins(gfx::DeviceContext& dc, Rect& r, int step)
{
    FitItemToPinNames(*this, dc, r, step, LayoutFont());
    r.right += 10;
    SetRect(r);
    // Comes after SetRect, which may have made the rectangle taller and writes minSize.cy itself.
    tracker.minSize = {tracker.rect.Width(), tracker.rect.Height()};
}

void CCFGPortBlock::SetRect(const Rect& rect)
{
    // A block outside a layout has no grid: with a step of 0 its pins all get offset 0 until
    // SetRect runs again with an owner.
    const int step = owner ? owner->gridY : 0;
    Rect r = rect;
    int n = 0;
    for (auto& port : ports) {
        port->yOffset = ++n * step;
        port->xOffset = PinsOnRight() ? r.Width() : 0;
    }
    // One step stays free below the last pin: three pins on a grid of 10 sit at 10, 20 and 30 and
    // need 40, so a rectangle 20 high grows downward to 40.
    tracker.minSize.cy = (n + 1) * step;
    if (r.Height() < tracker.minSize.cy)
        r.bottom = r.top + tracker.minSize.cy;
    tracker.rect = r;
    if (owner)
        owner->UpdatePortPositions(this);
}

void CCFGPortBlock::DrawBlock(gfx::DeviceContext& dc, Point offset)
{
    CCFGLabel::Draw(dc, offset);
    const Rect r = tracker.rect.Offset(-offset.x, -offset.y);
    const bool right = PinsOnRight();
    Rect body = right ? Rect{r.left, r.top, r.right - kArrowStrip, r.bottom}
                      : Rect{r.left + kArrowStrip, r.top, r.right, r.bottom};
    const Point oldOrigin = dc.SetBrushOrigin({-offset.x, -offset.y});
    if (dc.BitsPerPixel() < 9 || dc.IsPrinting())
        dc.FillSolidRect(body, kBlockFill);
    else
        diagram::DrawGradientBar(dc, body, kBlockFill, 100, 80);

    const gfx::Pen oldPen = dc.SelectPen(gfx::Pen::Solid(gfx::kBlack, 1));
    const gfx::Brush oldBrush = dc.SelectBrush(gfx::Brush::Solid(kBlockFill));
    const int base = right ? body.right - 1 : body.left + 1;
    int y1 = r.top;
    // Each pin gets a triangle with its tip on the pin and its base on the body's edge, the bases
    // meeting halfway between neighbours: pins at 10, 20 and 30 in a block 40 high have bases 0 to
    // 15, 15 to 25 and 25 to 40.
    for (std::size_t i = 0; i < ports.size(); ++i) {
        const int y = r.top + ports[i]->yOffset;
        const int y2 = i + 1 == ports.size() ? r.bottom : (y + r.top + ports[i + 1]->yOffset) / 2;
        const Point pinAt{r.left + ports[i]->xOffset, y};
        const Point fan[] = {{base, y1}, pinAt, {base, y2}};
        dc.Polygon(fan);
        y1 = y2;
    }
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);

    const gfx::LogFont oldFont = dc.SelectFont(LayoutFont());
    const gfx::Colour oldInk = dc.SetTextColour(gfx::kBlack);
    const gfx::BackgroundMode oldMode = dc.SetBackgroundMode(gfx::BackgroundMode::Transparent);
    const unsigned line = gfx::kDtSingleLine | gfx::kDtVCenter | gfx::kDtNoPrefix;
    for (const auto& port : ports) {
        const CCFGPin* pin = AsPin(port.get());
        const int y = r.top + port->yOffset;
        // The bands are 10 high and centred on their pins, so on a grid of 10 neighbouring names
        // do not overlap.
        Rect band = right ? Rect{r.left + 4, y - 5, body.right - 4, y + 5} : Rect{body.left + 4, y - 5, r.right - 4, y + 5};
        dc.DrawText(pin ? pin->Name : std::string{}, band, line | (right ? gfx::kDtLeft : gfx::kDtRight));
    }
    dc.SetBackgroundMode(oldMode);
    dc.SetTextColour(oldInk);
    dc.SelectFont(oldFont);
    // Drawn after the triangles, so that the edge lies over their bases, which reach into the
    // body.
    dc.DrawEdge(body, gfx::kEdgeRaised, gfx::kBfRect);
    dc.SetBrushOrigin(oldOrigin);
}

}  // namespace korvalin
