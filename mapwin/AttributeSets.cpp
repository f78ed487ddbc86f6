// The attribute sets' four jobs for their own fields: design file, descriptor element,
// property pages (by the counting rule of PageField) and, for the border, drawing.
#include "gfx/DeviceContext.h"
#include "mapwin/AttributeFields.h"
#include "mapwin/cCVSBorderAttributes.h"
#include "mapwin/cCVSImageAttributes.h"
#include "mapwin/cCVSNumericAttributes.h"
#include "mapwin/cCVSValueAttributes.h"
#include "model/ArchiveText.h"

#include <array>

namespace korvalin::mapwin {
namespace {

// The position is the entry in the page's list and the number is the style that is stored and
// drawn: entry 2 is style 6. Reordering the table changes what a page entry means, while stored
// styles stay the same.
constexpr std::array<std::int32_t, 5> kEdgeStyles{0, 9, 6, 5, 10};  // None, Bump, Etched, Raised, Sunken

// Files before this version hold a single tile flag in place of style, columns and rows.
constexpr int kFirstVersionWithImageGrid = 37;
// Files before this version end the numeric fields without sign and engineering.
constexpr int kFirstVersionWithNumericFlags = 8;

}  // namespace

// A style outside the table gives -1, which LoadIntoPage hands to the page as it is.
int EdgeStyleListIndex(std::int32_t style)
{
    for (std::size_t i = 0; i < kEdgeStyles.size(); ++i)
        if (kEdgeStyles[i] == style)
            return static_cast<int>(i);
    return -1;
}

// No style in the table is negative, so StoreFromPage can take any negative answer to mean that
// there is no such entry.
std::int32_t EdgeStyleOfListIndex(int index)
{
    return index >= 0 && index < static_cast<int>(kEdgeStyles.size()) ? kEdgeStyles[static_cast<std::size_t>(index)] : -1;
}

// ------------------------------------------------------------------------------ border

namespace {

// Each pair is written once and copy decides the direction; Set or Element is deduced const
// according to the caller. A new field added here is therefore both read and filled.
template <class Set, class Element, class Copy>
void BorderDescriptor(Set& s, Element& e, Copy copy)
{
    copy(s.sides, e.edgeSides);
    copy(s.edgeStyle, e.edgeStyle);
    copy(s.transparent, e.transparent);
    copy(s.colour, e.backgroundColour);
    copy(s.borderSetting, e.borderSetting);
}

}  // namespace

void cCVSBorderAttributes::ApplyDescriptor(const DialogBoxElement& e)
{
    BorderDescriptor(*this, e, kFromDescriptor);
}

DialogBoxElement& cCVSBorderAttributes::FillDescriptor(DialogBoxElement& e) const
{
    BorderDescriptor(*this, e, kToDescriptor);
    return e;
}

void cCVSBorderAttributes::LoadIntoPage(ControlPages& pages) const
{
    GeneralPage& p = pages.general;
    // The one sides mask is split into four separate boxes, so each side can be loaded and changed
    // on its own.
    p.left.Load((sides & kSideLeft) != 0);
    p.top.Load((sides & kSideTop) != 0);
    p.right.Load((sides & kSideRight) != 0);
    p.bottom.Load((sides & kSideBottom) != 0);
    p.transparent.Load(transparent);
    p.colour.Load(colour);
    p.edgeStyle.Load(EdgeStyleListIndex(edgeStyle));
}

void cCVSBorderAttributes::StoreFromPage(const ControlPages& pages)
{
    const GeneralPage& p = pages.general;
    // Each side starts from the control's own bit; other bits of the field are dropped.
    auto side = [&](const PageField<std::int32_t>& box, std::int32_t bit) {
        // A box the user did not touch leaves the control's own bit standing. A control with left
        // and top on which only right was ticked ends up with left, top and right.
        std::int32_t on = (sides & bit) != 0;
        box.Store(on);
        return on != 0 ? bit : 0;
    };
    // All four calls read the old sides before the result is assigned, so no side sees a
    // half-built mask.
    sides = side(p.left, kSideLeft) | side(p.top, kSideTop) | side(p.right, kSideRight) | side(p.bottom, kSideBottom);
    p.transparent.Store(transparent);
    p.colour.Store(colour);
    // An entry without a style keeps the present edgeStyle, and so does an untouched field, even
    // when the style is not in the table.
    if (p.edgeStyle.Changed())
        if (const std::int32_t style = EdgeStyleOfListIndex(p.edgeStyle.value); style >= 0)
            edgeStyle = style;
}

void cCVSBorderAttributes::Serialize(platform::Archive& ar)
{
    // This order is the file's and differs from the descriptor list above; changing it would make
    // existing files read into the wrong fields.
    SerializeFields(ar, sides, transparent, edgeStyle, borderSetting, colour);
}

void cCVSBorderAttributes::DrawBackground(gfx::DeviceContext& dc, const gfx::Rect& r) const
{
    if (transparent != 0)
        return;
    // Saving and restoring keeps whatever the fill changes in the context away from later drawing.
    dc.SaveState();
    dc.FillSolidRect(r, colour);
    dc.RestoreState();
}

void cCVSBorderAttributes::DrawEdges(gfx::DeviceContext& dc, const gfx::Rect& r) const
{
    gfx::Rect edge = r;
    dc.DrawEdge(edge, static_cast<unsigned>(edgeStyle), static_cast<unsigned>(sides));
}

// -------------------------------------------------------------------------- continuous

cCVSContinuousAttributes::cCVSContinuousAttributes(const cCVSContinuousAttributes& other)
    : cCVSAttributeBase(other), marks(other.marks), firstMajor(other.firstMajor), minorsPerMajor(other.minorsPerMajor)
{
}

namespace {

template <class Set, class Element, class Copy>
void ContinuousDescriptor(Set& s, Element& e, Copy copy)
{
    copy(s.marks, e.marks);
    copy(s.firstMajor, e.firstMajor);
    copy(s.minorsPerMajor, e.minorsPerMajor);
}

// Kept apart from the limits so that LoadMarksIntoPage can load the marks alone.
template <class Page, class Set, class Copy>
void ContinuousMarksPage(Page& p, Set& s, Copy copy)
{
    copy(p.marks, s.marks);
    copy(p.firstMajor, s.firstMajor);
    copy(p.minorsPerMajor, s.minorsPerMajor);
}

// The limits travel only between set and page; the descriptor list, Serialize and the copy
// constructor do not carry them.
template <class Page, class Set, class Copy>
void ContinuousPage(Page& p, Set& s, Copy copy)
{
    ContinuousMarksPage(p, s, copy);
    copy(p.lowerLimit, s.lowerLimit);
    copy(p.upperLimit, s.upperLimit);
}

}  // namespace

void cCVSContinuousAttributes::ApplyDescriptor(const DialogBoxElement& e)
{
    ContinuousDescriptor(*this, e, kFromDescriptor);
}

DialogBoxElement& cCVSContinuousAttributes::FillDescriptor(DialogBoxElement& e) const
{
    ContinuousDescriptor(*this, e, kToDescriptor);
    return e;
}

void cCVSContinuousAttributes::LoadIntoPage(ControlPages& pages) const
{
    ContinuousPage(pages.continuous, *this, kLoadPage);
}

void cCVSContinuousAttributes::LoadMarksIntoPage(ControlPages& pages) const
{
    ContinuousMarksPage(pages.continuous, *this, kLoadPage);
}

void cCVSContinuousAttributes::StoreFromPage(const ControlPages& pages)
{
    ContinuousPage(pages.continuous, *this, kStorePage);
    // Zero marks are raised to one after every store, even if the zero was the control's own and
    // the page left it alone.
    if (marks == 0)
        marks = 1;
}

void cCVSContinuousAttributes::Serialize(platform::Archive& ar)
{
    SerializeFields(ar, marks, firstMajor, minorsPerMajor);
}

// ---------------------------------------------------------------------------- discrete

namespace {

// For a discrete set the marks are the descriptor's state count, so the two names mean the same
// number here.
template <class Set, class Element, class Copy>
void DiscreteDescriptor(Set& s, Element& e, Copy copy)
{
    copy(s.currentState, e.currentState);
    copy(s.marks, e.stateCount);
}

template <class Page, class Set, class Copy>
void DiscretePage(Page& p, Set& s, Copy copy)
{
    copy(p.current, s.currentState);
    copy(p.marks, s.marks);
}

}  // namespace

void cCVSDiscreteAttributes::ApplyDescriptor(const DialogBoxElement& e)
{
    DiscreteDescriptor(*this, e, kFromDescriptor);
}

DialogBoxElement& cCVSDiscreteAttributes::FillDescriptor(DialogBoxElement& e) const
{
    DiscreteDescriptor(*this, e, kToDescriptor);
    return e;
}

void cCVSDiscreteAttributes::LoadIntoPage(ControlPages& pages) const
{
    DiscretePage(pages.discrete, *this, kLoadPage);
}

void cCVSDiscreteAttributes::StoreFromPage(const ControlPages& pages)
{
    DiscretePage(pages.discrete, *this, kStorePage);
}

void cCVSDiscreteAttributes::Serialize(platform::Archive& ar)
{
    SerializeFields(ar, currentState, marks);
}

// ------------------------------------------------------------------------------- image

cCVSImageAttributes::cCVSImageAttributes(const cCVSImageAttributes& other)
    : cCVSAttributeBase(other), columns(other.columns), rows(other.rows), style(other.style)
{
}

// A frame has no style number of its own in the descriptor: it is written as style 0 with its
// grid, for example 3 by 3, while stretch and tile write their style with a grid of 1 by 1. Any
// other style leaves the descriptor as it was.
DialogBoxElement& cCVSImageAttributes::FillDescriptor(DialogBoxElement& e) const
{
    if (style == kImageStretch || style == kImageTile) {
        e.imageStyle = style;
        e.imageColumns = e.imageRows = 1;
    } else if (style == kImageFrame) {
        e.imageStyle = 0;
        e.imageColumns = columns;
        e.imageRows = rows;
    }
    return e;
}

void cCVSImageAttributes::LoadIntoPage(ControlPages& pages) const
{
    BitmapPage& p = pages.bitmap;
    p.naturalWidth.Load(naturalWidth);
    p.naturalHeight.Load(naturalHeight);
    p.width.Load(width);
    p.height.Load(height);
    // Counted twice, so the field shows mixed when width and height are scaled differently.
    // An image without a natural size shows at 100 percent rather than dividing by zero.
    auto percent = [](std::int32_t shown, std::int32_t natural) {
        // Multiplied in 64 bits, since a width above about 21 million would overflow 32 bits when
        // taken times 100. The division cuts off: 50 of 150 shows as 33.
        return natural != 0 ? static_cast<std::int32_t>(static_cast<std::int64_t>(shown) * 100 / natural) : 100;
    };
    p.percentage.Load(percent(width, naturalWidth));
    p.percentage.Load(percent(height, naturalHeight));
    p.style.Load(style);
}

void cCVSImageAttributes::StoreFromPage(const ControlPages& pages)
{
    const BitmapPage& p = pages.bitmap;
    // Stored first because both tests below must see the style the user just chose.
    p.style.Store(style);
    p.width.Store(width);
    p.height.Store(height);
    // Runs after width and height, so a changed percentage overrides them. An unchanged one must
    // not be applied because of the rounding: 33 percent of 150 is 49, and an image 50 wide would
    // shrink each time the page is stored.
    if (style == kImageStretch && p.percentage.Changed() && p.percentage.value != -1) {
        width = static_cast<std::int32_t>(static_cast<std::int64_t>(naturalWidth) * p.percentage.value / 100);
        height = static_cast<std::int32_t>(static_cast<std::int64_t>(naturalHeight) * p.percentage.value / 100);
    }
    // A frame still on a 1 by 1 grid is given 3 by 3; a grid with more than one column or row is
    // kept.
    if (columns == 1 && rows == 1 && style == kImageFrame)
        columns = rows = 3;
}

void cCVSImageAttributes::Serialize(platform::Archive& ar)
{
    // Only loading takes this branch; storing writes the newer form. The flag yields tile or
    // stretch, never frame, and the early return leaves columns and rows as they were because the
    // old file has nothing more to read for them.
    if (ar.IsLoading() && DesignFileVersion(ar) < kFirstVersionWithImageGrid) {
        std::int32_t tile = 0;
        ar >> tile;
        style = tile != 0 ? kImageTile : kImageStretch;
        return;
    }
    SerializeFields(ar, style, columns, rows);
}

// ----------------------------------------------------------------------------- numeric

cCVSNumericAttributes::cCVSNumericAttributes() { FormatValueWithUnits(); }

namespace {

template <class Set, class Element, class Copy>
void NumericDescriptor(Set& s, Element& e, Copy copy)
{
    copy(s.sign, e.sign);
    copy(s.domain, e.domain);
    copy(s.units, e.units);
    copy(s.engineering, e.engineering);
    copy(s.decimalPlaces, e.decimalPlaces);
}

// Engineering is in the descriptor list but not here, so storing a page never changes it.
template <class Page, class Set, class Copy>
void NumericPageFields(Page& p, Set& s, Copy copy)
{
    copy(p.units, s.units);
    copy(p.decimalPlaces, s.decimalPlaces);
    copy(p.domain, s.domain);
    copy(p.sign, s.sign);
}

}  // namespace

void cCVSNumericAttributes::ApplyDescriptor(const DialogBoxElement& e)
{
    NumericDescriptor(*this, e, kFromDescriptor);
}

DialogBoxElement& cCVSNumericAttributes::FillDescriptor(DialogBoxElement& e) const
{
    NumericDescriptor(*this, e, kToDescriptor);
    return e;
}

void cCVSNumericAttributes::LoadIntoPage(ControlPages& pages) const
{
    NumericPageFields(pages.numeric, *this, kLoadPage);
}

void cCVSNumericAttributes::StoreFromPage(const ControlPages& pages)
{
    NumericPageFields(pages.numeric, *this, kStorePage);
}

// The number itself is not stored, only its text; ParseValueWithUnits can turn that back into
// value after a load.
void cCVSNumericAttributes::Serialize(platform::Archive& ar)
{
    SerializeCountedString(ar, layout);
    SerializeCountedString(ar, text);
    // Domain and units are kept wider than the file's 16 bits.
    std::int16_t domain16 = static_cast<std::int16_t>(domain), units16 = static_cast<std::int16_t>(units);
    SerializeFields(ar, domain16, decimalPlaces, decimalPoint, units16, escape);
    // Only a load copies the narrow values back; a store leaves the wider members untouched.
    if (ar.IsLoading()) {
        domain = domain16;
        units = units16;
    }
    SerializeFieldsSince(ar, kFirstVersionWithNumericFlags, sign, engineering);
}

// Gathers the fields the free formatting function needs, turning the stored integers sign and
// engineering into booleans, where any nonzero number counts as true.
ValueTextFormat cCVSNumericAttributes::Format() const
{
    ValueTextFormat f;
    f.value = value;
    f.sign = sign != 0;
    f.layout = layout;
    f.decimalPoint = decimalPoint;
    f.decimalPlaces = decimalPlaces;
    f.escape = escape;
    f.domain = domain;
    f.units = units;
    f.engineering = engineering != 0;
    return f;
}

int cCVSNumericAttributes::FormatValueWithUnits()
{
    // The namespace is needed: inside the class the bare name would find this method, which takes
    // no arguments.
    text = mapwin::FormatValueWithUnits(Format());
    return 1;
}

int cCVSNumericAttributes::ParseValueWithUnits()
{
    const std::optional<double> parsed = mapwin::ParseValueWithUnits(text, domain, units);
    // Text that does not parse sets value to 0, so only the return code tells a failure from a
    // real zero.
    value = parsed.value_or(0.0);
    return parsed ? 1 : 0;
}

}  // namespace korvalin::mapwin
