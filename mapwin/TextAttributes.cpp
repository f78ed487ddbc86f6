// The text attribute set: the stored font, text placed in a rectangle by its justification,
// and the in-place edit of a control's text.
#include "gfx/DeviceContext.h"
#include "mapwin/cCVSTextAttributes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace korvalin::mapwin {
namespace {

constexpr std::uint8_t kDefaultCharSet = 1;
// DrawText's format: no prefix characters, external leading, tabs expanded.
constexpr unsigned kTextFormat = gfx::kDtNoPrefix | gfx::kDtExternalLeading | gfx::kDtExpandTabs;
// The largest glyph height or width a stored font may ask for; beyond it the record is damaged.
constexpr std::int32_t kMaxFontExtent = 16384;
constexpr std::int32_t kMaxFontWeight = 1000;
/// Far more tenths of a point than the largest glyph needs at any screen's pixels per inch.
constexpr std::int64_t kMaxFontTenths = std::int64_t{kMaxFontExtent} * 720;

/// A font record from a file is usable when its face name ends within its 32 bytes and its
/// sizes and weight are ones a font can have.
bool IsSoundFont(const gfx::LogFont& f)
{
    const bool faceEnds = std::find(f.faceName.begin(), f.faceName.end(), '\0') != f.faceName.end();
    auto within = [](std::int32_t v, std::int32_t limit) { return v >= -limit && v <= limit; };
    return faceEnds && within(f.height, kMaxFontExtent) && within(f.width, kMaxFontExtent) && f.weight >= 0 &&
           f.weight <= kMaxFontWeight;
}

}  // namespace

gfx::LogFont PointFont(const std::string& face, int tenths, int pixelsPerInch)
{
    gfx::LogFont f;
    // The screen rounds tenths of a point to whole pixels (a multiply-then-divide rounding).
    // The size may come from a class library's style: it is worked out in reals and held to
    // the largest glyph a font may ask for.
    const double pixels = std::fabs(static_cast<double>(tenths)) * static_cast<double>(pixelsPerInch) / 720.0;
    f.height = -static_cast<std::int32_t>(std::lround(std::min(pixels, static_cast<double>(kMaxFontExtent))));
    f.weight = 0;
    f.charSet = kDefaultCharSet;
    f.SetFaceName(face);
    return f;
}

int PointSizeOfFont(const gfx::LogFont& font, int pixelsPerInch)
{
    // Both divisions truncate toward zero, so half a point rounds away from zero.
    return -((font.height * 72 - pixelsPerInch / 2) / pixelsPerInch);
}

void CopyLogFont(gfx::LogFont& destination, const gfx::LogFont& source)
{
    destination = source;
}

cCVSTextAttributes::cCVSTextAttributes() : font(PointFont("Arial", 100)) {}

cCVSTextAttributes::cCVSTextAttributes(const cCVSTextAttributes& other)
    : cCVSAttributeBase(other), font(other.font), horizontalAlignment(other.horizontalAlignment),
      verticalAlignment(other.verticalAlignment), textColour(other.textColour)
{
}

cCVSTextAttributes& cCVSTextAttributes::operator=(const cCVSTextAttributes& other)
{
    font = other.font;
    horizontalAlignment = other.horizontalAlignment;
    verticalAlignment = other.verticalAlignment;
    textColour = other.textColour;
    return *this;
}

cCVSTextAttributes::~cCVSTextAttributes() = default;

void cCVSTextAttributes::DeleteFont()
{
    editFont_.reset();
}

void cCVSTextAttributes::ApplyDescriptor(const DialogBoxElement& e)
{
    // A style's point size is any 32-bit number: its tenths are taken in 64 bits and held to
    // what PointFont can use.
    const std::int64_t tenths = std::int64_t{e.pointSize} * 10;
    font = PointFont(e.faceName, static_cast<int>(std::clamp<std::int64_t>(tenths, -kMaxFontTenths, kMaxFontTenths)));
    // A face that is not bold keeps the weight a new control's font has (the face's own).
    font.weight = e.bold != 0 ? gfx::kFontWeightBold : 0;
    font.italic = static_cast<std::uint8_t>(e.italic);
    font.underline = static_cast<std::uint8_t>(e.underline);
    font.strikeOut = static_cast<std::uint8_t>(e.strikeOut);
    horizontalAlignment = e.horizontalAlignment;
    verticalAlignment = e.verticalAlignment;
    textColour = e.textColour;
}

DialogBoxElement& cCVSTextAttributes::FillDescriptor(DialogBoxElement& e) const
{
    e.pointSize = PointSizeOfFont(font);
    e.bold = font.weight >= gfx::kFontWeightBold;
    e.italic = font.italic;
    e.underline = font.underline;
    e.strikeOut = font.strikeOut;
    e.faceName = font.FaceName();
    e.horizontalAlignment = horizontalAlignment;
    e.verticalAlignment = verticalAlignment;
    e.textColour = textColour;
    return e;
}

void cCVSTextAttributes::LoadIntoPage(ControlPages& pages) const
{
    TextPage& p = pages.text;
    p.colour.Load(textColour);
    p.horizontal.Load(horizontalAlignment);
    p.vertical.Load(verticalAlignment);
    p.font.Load(font);
}

void cCVSTextAttributes::StoreFromPage(const ControlPages& pages)
{
    const TextPage& p = pages.text;
    p.colour.Store(textColour);
    p.horizontal.Store(horizontalAlignment);
    p.vertical.Store(verticalAlignment);
    if (p.font.Changed())
        CopyLogFont(font, p.font.value);
}

void cCVSTextAttributes::Serialize(platform::Archive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<std::int32_t>(textColour) << horizontalAlignment << verticalAlignment;
        font.Serialize(ar);
        return;
    }
    std::int32_t colour = 0, horizontal = 0, vertical = 0;
    gfx::LogFont read;
    ar >> colour >> horizontal >> vertical;
    read.Serialize(ar);
    if (!IsSoundFont(read))
        throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat,
                                         "A text's font is damaged in the file.");
    textColour = static_cast<gfx::Colour>(colour);
    horizontalAlignment = horizontal;
    verticalAlignment = vertical;
    font = read;
}

void cCVSTextAttributes::DrawText(gfx::DeviceContext& dc, std::optional<std::string_view> text,
                                  const gfx::Rect& r) const
{
    if (!text)
        return;
    unsigned format = kTextFormat;
    if (horizontalAlignment == kAlignCentre)
        format |= gfx::kDtCenter;
    else if (horizontalAlignment == kAlignFar)
        format |= gfx::kDtRight;

    dc.SaveState();
    dc.SelectFont(font);
    dc.SetBackgroundMode(gfx::BackgroundMode::Transparent);
    dc.SetTextColour(textColour);

    gfx::Rect measured = r;
    const int h = dc.DrawText(*text, measured, format | gfx::kDtCalcRect);
    gfx::Rect placed = r;
    // A text taller than the rectangle starts at its top whatever the justification.
    if (h < r.Height()) {
        if (verticalAlignment == kAlignNear) {
            placed.bottom = placed.top + h;
        } else if (verticalAlignment == kAlignCentre) {
            placed.top += (r.Height() - h) / 2;
            placed.bottom = placed.top + h;
        } else if (verticalAlignment == kAlignFar) {
            placed.top = placed.bottom - h;
        }
    }
    dc.DrawText(*text, placed, format);
    dc.RestoreState();
}

void cCVSTextAttributes::BeginInPlaceEdit(const std::string& text, const gfx::Rect& r, InPlaceEditParent& parent,
                                          unsigned style)
{
    // A font left from an edit that was not ended is replaced.
    editFont_ = font;
    editBox_ = parent.CreateEditBox(r, style);
    if (!editBox_)
        return;
    editBox_->SetFormatRect(r);
    editBox_->SetFont(*editFont_);
    editBox_->SetText(text);
    editBox_->SelectAllAndFocus();
}

}  // namespace korvalin::mapwin
