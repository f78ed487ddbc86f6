// The attribute sets' four jobs for their own fields: design file, descriptor element,
// property pages (by the counting rule of PageField) and, for the border, drawing.
#include "gfx/DeviceContext.h"
#include "mapwin/cCVSBorderAttributes.h"
#include "mapwin/cCVSImageAttributes.h"
#include "mapwin/cCVSNumericAttributes.h"
#include "mapwin/cCVSValueAttributes.h"
#include "model/ArchiveText.h"
#include "model/CurrentDocument.h"

#include <array>

namespace korvalin::mapwin {
namespace {

constexpr std::array<std::int32_t, 5> kEdgeStyles{0, 9, 6, 5, 10};  // None, Bump, Etched, Raised, Sunken

constexpr int kFirstVersionWithImageGrid = 37;
constexpr int kFirstVersionWithNumericFlags = 8;

}  // namespace

int EdgeStyleListIndex(std::int32_t style)
{
    for (std::size_t i = 0; i < kEdgeStyles.size(); ++i)
        if (kEdgeStyles[i] == style)
            return static_cast<int>(i);
    return -1;
}

std::int32_t EdgeStyleOfListIndex(int index)
{
    return index >= 0 && index < static_cast<int>(kEdgeStyles.size()) ? kEdgeStyles[static_cast<std::size_t>(index)] : -1;
}

// ------------------------------------------------------------------------------ border

void cCVSBorderAttributes::ApplyDescriptor(const DialogBoxElement& e)
{
    sides = e.edgeSides;
    edgeStyle = e.edgeStyle;
    transparent = e.transparent;
    colour = e.backgroundColour;
    borderSetting = e.borderSetting;
}

DialogBoxElement& cCVSBorderAttributes::FillDescriptor(DialogBoxElement& e) const
{
    e.edgeSides = sides;
    e.edgeStyle = edgeStyle;
    e.transparent = transparent;
    e.backgroundColour = colour;
    e.borderSetting = borderSetting;
    return e;
}

void cCVSBorderAttributes::LoadIntoPage(ControlPages& pages) const
{
    GeneralPage& p = pages.general;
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
        std::int32_t on = (sides & bit) != 0;
        box.Store(on);
        return on != 0 ? bit : 0;
    };
    sides = side(p.left, kSideLeft) | side(p.top, kSideTop) | side(p.right, kSideRight) | side(p.bottom, kSideBottom);
    p.transparent.Store(transparent);
    p.colour.Store(colour);
    if (p.edgeStyle.Changed())
        if (const std::int32_t style = EdgeStyleOfListIndex(p.edgeStyle.value); style >= 0)
            edgeStyle = style;
}

void cCVSBorderAttributes::Serialize(platform::Archive& ar)
{
    if (ar.IsStoring())
        ar << sides << transparent << edgeStyle << borderSetting << static_cast<std::int32_t>(colour);
    else {
        std::int32_t c = 0;
        ar >> sides >> transparent >> edgeStyle >> borderSetting >> c;
        colour = static_cast<gfx::Colour>(c);
    }
}

void cCVSBorderAttributes::DrawBackground(gfx::DeviceContext& dc, const gfx::Rect& r) const
{
    if (transparent != 0)
        return;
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

void cCVSContinuousAttributes::ApplyDescriptor(const DialogBoxElement& e)
{
    marks = e.marks;
    firstMajor = e.firstMajor;
    minorsPerMajor = e.minorsPerMajor;
}

DialogBoxElement& cCVSContinuousAttributes::FillDescriptor(DialogBoxElement& e) const
{
    e.marks = marks;
    e.firstMajor = firstMajor;
    e.minorsPerMajor = minorsPerMajor;
    return e;
}

void cCVSContinuousAttributes::LoadIntoPage(ControlPages& pages) const
{
    ContinuousOperationPage& p = pages.continuous;
    p.marks.Load(marks);
    p.firstMajor.Load(firstMajor);
    p.minorsPerMajor.Load(minorsPerMajor);
    p.lowerLimit.Load(lowerLimit);
    p.upperLimit.Load(upperLimit);
}

void cCVSContinuousAttributes::StoreFromPage(const ControlPages& pages)
{
    const ContinuousOperationPage& p = pages.continuous;
    p.marks.Store(marks);
    p.firstMajor.Store(firstMajor);
    p.minorsPerMajor.Store(minorsPerMajor);
    p.lowerLimit.Store(lowerLimit);
    p.upperLimit.Store(upperLimit);
    if (marks == 0)
        marks = 1;
}

void cCVSContinuousAttributes::Serialize(platform::Archive& ar)
{
    if (ar.IsStoring())
        ar << marks << firstMajor << minorsPerMajor;
    else
        ar >> marks >> firstMajor >> minorsPerMajor;
}

// ---------------------------------------------------------------------------- discrete

void cCVSDiscreteAttributes::ApplyDescriptor(const DialogBoxElement& e)
{
    currentState = e.currentState;
    marks = e.stateCount;
}

DialogBoxElement& cCVSDiscreteAttributes::FillDescriptor(DialogBoxElement& e) const
{
    e.currentState = currentState;
    e.stateCount = marks;
    return e;
}

void cCVSDiscreteAttributes::LoadIntoPage(ControlPages& pages) const
{
    pages.discrete.current.Load(currentState);
    pages.discrete.marks.Load(marks);
}

void cCVSDiscreteAttributes::StoreFromPage(const ControlPages& pages)
{
    pages.discrete.current.Store(currentState);
    pages.discrete.marks.Store(marks);
}

void cCVSDiscreteAttributes::Serialize(platform::Archive& ar)
{
    if (ar.IsStoring())
        ar << currentState << marks;
    else
        ar >> currentState >> marks;
}

// ------------------------------------------------------------------------------- image

cCVSImageAttributes::cCVSImageAttributes(const cCVSImageAttributes& other)
    : cCVSAttributeBase(other), columns(other.columns), rows(other.rows), style(other.style)
{
}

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
        return natural != 0 ? static_cast<std::int32_t>(static_cast<std::int64_t>(shown) * 100 / natural) : 100;
    };
    p.percentage.Load(percent(width, naturalWidth));
    p.percentage.Load(percent(height, naturalHeight));
    p.style.Load(style);
}

void cCVSImageAttributes::StoreFromPage(const ControlPages& pages)
{
    const BitmapPage& p = pages.bitmap;
    p.style.Store(style);
    p.width.Store(width);
    p.height.Store(height);
    if (style == kImageStretch && p.percentage.Changed() && p.percentage.value != -1) {
        width = static_cast<std::int32_t>(static_cast<std::int64_t>(naturalWidth) * p.percentage.value / 100);
        height = static_cast<std::int32_t>(static_cast<std::int64_t>(naturalHeight) * p.percentage.value / 100);
    }
    if (columns == 1 && rows == 1 && style == kImageFrame)
        columns = rows = 3;
}

void cCVSImageAttributes::Serialize(platform::Archive& ar)
{
    if (ar.IsStoring()) {
        ar << style << columns << rows;
        return;
    }
    if (DesignFileVersion(ar) < kFirstVersionWithImageGrid) {
        std::int32_t tile = 0;
        ar >> tile;
        style = tile != 0 ? kImageTile : kImageStretch;
        return;
    }
    ar >> style >> columns >> rows;
}

// ----------------------------------------------------------------------------- numeric

cCVSNumericAttributes::cCVSNumericAttributes() { FormatValueWithUnits(); }

void cCVSNumericAttributes::ApplyDescriptor(const DialogBoxElement& e)
{
    sign = e.sign;
    domain = e.domain;
    units = e.units;
    engineering = e.engineering;
    decimalPlaces = e.decimalPlaces;
}

DialogBoxElement& cCVSNumericAttributes::FillDescriptor(DialogBoxElement& e) const
{
    e.sign = sign;
    e.domain = domain;
    e.units = units;
    e.engineering = engineering;
    e.decimalPlaces = decimalPlaces;
    return e;
}

void cCVSNumericAttributes::LoadIntoPage(ControlPages& pages) const
{
    NumericPage& p = pages.numeric;
    p.units.Load(static_cast<std::int16_t>(units));
    p.decimalPlaces.Load(decimalPlaces);
    p.domain.Load(static_cast<std::int16_t>(domain));
    p.sign.Load(sign);
}

void cCVSNumericAttributes::StoreFromPage(const ControlPages& pages)
{
    const NumericPage& p = pages.numeric;
    p.units.Store(units);
    p.decimalPlaces.Store(decimalPlaces);
    p.domain.Store(domain);
    p.sign.Store(sign);
}

void cCVSNumericAttributes::Serialize(platform::Archive& ar)
{
    SerializeCountedString(ar, layout);
    SerializeCountedString(ar, text);
    if (ar.IsStoring()) {
        ar << static_cast<std::int16_t>(domain) << decimalPlaces << decimalPoint << static_cast<std::int16_t>(units)
           << escape << sign << engineering;
        return;
    }
    std::int16_t domain16 = 0, units16 = 0;
    ar >> domain16 >> decimalPlaces >> decimalPoint >> units16 >> escape;
    domain = domain16;
    units = units16;
    if (DesignFileVersion(ar) >= kFirstVersionWithNumericFlags)
        ar >> sign >> engineering;
}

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
    text = mapwin::FormatValueWithUnits(Format());
    return 1;
}

int cCVSNumericAttributes::ParseValueWithUnits()
{
    const std::optional<double> parsed = mapwin::ParseValueWithUnits(text, domain, units);
    value = parsed.value_or(0.0);
    return parsed ? 1 : 0;
}

bool cCVSNumericAttributes::MatchUnitsSuffix(std::string_view text, std::int32_t& domain, std::int32_t& units,
                                             bool& prefixAllowed)
{
    const std::optional<UnitsSuffix> s = mapwin::MatchUnitsSuffix(text);
    if (!s)
        return false;
    domain = s->domain;
    units = s->units;
    prefixAllowed = s->prefixAllowed;
    return true;
}

}  // namespace korvalin::mapwin
