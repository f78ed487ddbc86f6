/*
 * Draws a ruler of marks with labels and optional ticks along one axis, and lets a designer add,
 * change or remove marks in place. For each mark, ScaleShowsMark decides whether it appears,
 * ScaleMarkPosition runs it through a value law to get a pixel, and LabelRects builds the label's
 * rectangle. Draw and EditMark both go through LabelRects, so a click finds a label where it was
 * painted, provided both measure text alike. An edit is spread over two calls, EditMark opening
 * the box and EndEditMark taking the text, with editedMark and editFinished carrying the state
 * between them.
 */
#include "controls/cCVSScale.h"

#include "controls/cCVSInPlaceEdit.h"
#include "diagram/DiagramConstants.h"
#include "gfx/DeviceContext.h"
#include "gfx/DrawingTools.h"
#include "mapwin/ControlPages.h"
#include "mapwin/MapMacroBuilder.h"
#include "model/ByteOrderArchive.h"
#include "model/LoadRepairs.h"
#include "model/ValueLaw.h"
#include "platform/NumberCast.h"
#include "uikit/ScrollView.h"
#include "uikit/Window.h"
#include "values/NetworkObject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace korvalin::controls {

namespace {

constexpr std::int16_t kScaleRecord = 20;
constexpr std::uint32_t kMarkKey = 0x0B000001;
constexpr std::int32_t kLawGain = 2;
constexpr std::int32_t kLawLinearGain = 8;
constexpr gfx::Colour kTickShade = 0x808080;
/// More marks than any scale holds: a count beyond it is a damaged file.
constexpr std::int32_t kMostMarks = 100000;
/// Farther from the origin than any stored coordinate and margin together can place a mark.
constexpr double kFarthestMark = 4.0 * diagram::kMaxStoredCoordinate;
/// The widest label the edit box is sized for.
constexpr const char* kWidestLabel = "000000.000";

std::string Printed(const char* format, double v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, v);
    return buffer;
}

/// Holds a margin read from a design to the range of a stored coordinate, and notes it with
/// the design's other repairs.
void HoldStoredMargin(std::int32_t& margin)
{
    const std::int32_t held = std::clamp(margin, -diagram::kMaxStoredCoordinate, diagram::kMaxStoredCoordinate);
    if (held == margin)
        return;
    ReportLoadRepair(GetDesignRegistry(), "A scale's margin of " + std::to_string(margin) + " pixels was held to " +
                                              std::to_string(held) + ".");
    margin = held;
}

}  // namespace

// Maps a value to a pixel between a, the end for the minimum, and b, the end for the maximum.
// Either end may be the larger, which is how a vertical scale runs upwards. With a = 200 at the
// bottom, b = 0 at the top, marginBottomRight 10 and marginTopLeft 5, the minimum lands on 190 and
// the maximum on 5.
int ScaleMarkPosition(const ScaleGeometry& g, double value, int a, int b)
{
    // The ends are worked out in reals: the margins come from the design or from a class
    // library's style, and may lie anywhere in their 32 bits.
    const double bottomRight = g.marginBottomRight, topLeft = g.marginTopLeft;
    double low = 0, high = 0;
    if (a < b) {
        low = a + bottomRight;
        high = b - topLeft;
    } else {
        low = a - bottomRight;
        high = b + topLeft;
    }
    ValueLaw law;
    law.SetLawType(g.lawType);
    law.SetValueRange(g.minimum, g.maximum);
    law.SetPositionRange(low, high);
    law.SetValue(value);
    // The range and the marks come from the design: a mark that is no number, or a range
    // without width, gives a position that is none either.
    // A mark this far off is drawn nowhere; held here, the sums that place its label and tick
    // stay in range.
    const double raw = law.GetPosition();
    // The NaN test has to come before the clamp: comparisons with NaN are false, so std::clamp
    // would pass it on to the integer conversion. Such a mark is put at the low end.
    const double position = std::isnan(raw) ? low : raw;
    return platform::TruncateTo<int>(std::clamp(position, -kFarthestMark, kFarthestMark));
}

// Scales the number to a readable size and adds a suffix: with one decimal place, 1500 gives
// "1.5k" and 0.05 gives "50.0m". The tests use the magnitude, so -1500 gives "-1.5k". Zero reaches
// the last branch and stays 0 without a suffix.
std::string ScaleLabel(double v, int places)
{
    const double m = std::fabs(v);
    double shown = v;
    const char* suffix = "";
    if (m > 999999) {
        shown = v / 1000000, suffix = "M";
    } else if (m > 999) {
        shown = v / 1000, suffix = "k";
    } else if (m >= 1) {
        shown = v;
    } else if (m >= 0.001) {
        shown = v * 1000, suffix = "m";
    } else if (m >= 0.000001) {
        shown = v * 1000000, suffix = "u";
    } else {
        shown = v * 1000000;
    }
    // Large enough for any finite double: the largest, divided by a million, has 303 digits before
    // the point, and the sign, point, 20 decimals and suffix bring it to 326 characters.
    char buffer[400];
    // A negative precision would make printf fall back to six decimals, so places is held at 0 or
    // more.
    std::snprintf(buffer, sizeof buffer, "%.*f%s", std::clamp(places, 0, 20), shown, suffix);
    return buffer;
}

// Both ends count as inside, and the minimum and maximum may be given in either order. A mark that
// is NaN fails both comparisons and is not shown.
bool ScaleShowsMark(std::int32_t lawType, double minimum, double maximum, double value)
{
    double lower = std::min(minimum, maximum);
    const double upper = std::max(minimum, maximum);
    // The gain laws draw marks below their range at the low end, where the law puts them.
    if (lawType == kLawGain || lawType == kLawLinearGain)
        lower = -1.7e308;
    return lower <= value && value <= upper;
}

// ---------------------------------------------------------------------------------------------

cCVSScale::cCVSScale() { SetRect({0, 0, 20, 20}); }

// The state of a running edit, editedMark and editFinished, is not taken from the source, since an
// open edit box belongs to the source alone.
cCVSScale::cCVSScale(cCVSScale& source)
    : cCVSAttributeBase(source), cCVSControl(source), cCVSTextAttributes(source), maximum(source.maximum),
      minimum(source.minimum), vertical(source.vertical), marks(source.marks), marksTopLeft(source.marksTopLeft),
      marksBottomRight(source.marksBottomRight), scaleType(source.scaleType), decimalPlaces(source.decimalPlaces),
      marginBottomRight(source.marginBottomRight), marginTopLeft(source.marginTopLeft)
{
}

ScaleGeometry cCVSScale::Geometry() const { return {scaleType, minimum, maximum, marginBottomRight, marginTopLeft}; }

void cCVSScale::Serialize(platform::Archive& ar)
{
    cCVSControl::Serialize(ar);
    cCVSTextAttributes::Serialize(ar);
    // The order of the fields is the file format, so storing and loading must stay in step. The
    // mark count sits among the fixed fields, while the marks themselves come last.
    if (ar.IsStoring()) {
        ar << maximum << minimum << vertical << static_cast<std::int32_t>(marks.size()) << marksTopLeft
           << marksBottomRight << scaleType << decimalPlaces << marginBottomRight << marginTopLeft;
        for (double m : marks)
            ar << m;
        return;
    }
    std::int32_t count = 0;
    ar >> maximum >> minimum >> vertical >> count >> marksTopLeft >> marksBottomRight >> scaleType >> decimalPlaces >>
        marginBottomRight >> marginTopLeft;
    // Checked before the vector is sized: a negative count cast to size_t would ask for an
    // enormous block, and a huge one would reserve memory for marks the file does not have.
    if (count < 0 || count > kMostMarks)
        throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat, "Scale with a damaged mark count");
    // A margin is a distance on the page, stored in 32 bits: beyond the range of a stored
    // coordinate nothing could be drawn there, so it is held to that range and the design
    // opens.
    HoldStoredMargin(marginBottomRight);
    HoldStoredMargin(marginTopLeft);
    marks.assign(static_cast<std::size_t>(count), 0.0);
    for (double& m : marks)
        ar >> m;
    // An index from before the load could point at a different mark, or past the end of the new
    // ones.
    editedMark = -1;
}

gfx::Size cCVSScale::Measure(const std::string& text) const
{
    // Text can be measured only through a window; without one the size is 0 by 0.
    if (view == nullptr || view->Host() == nullptr)
        return {};
    return view->Host()->MeasureText(text, font);
}

// Returns one entry per mark, in the order of marks, with an empty entry for a mark that is not
// shown. Callers rely on this to use the same index in both vectors. The measuring function is
// passed in because Draw has a device context to ask, while EditMark has only the view's window.
std::vector<std::optional<gfx::Rect>> cCVSScale::LabelRects(
    const std::function<gfx::Size(const std::string&)>& measure) const
{
    const gfx::Rect r = const_cast<cCVSScale*>(this)->ItemRect();
    const int w = r.Width(), h = r.Height();
    std::vector<std::optional<gfx::Rect>> rects;
    rects.reserve(marks.size());
    for (double v : marks) {
        if (!ScaleShowsMark(scaleType, minimum, maximum, v)) {
            rects.emplace_back();
            continue;
        }
        const gfx::Size size = measure(ScaleLabel(v, decimalPlaces));
        gfx::Rect label;
        if (vertical != 0) {
            const int p = ScaleMarkPosition(Geometry(), v, r.bottom, r.top);
            // A side that has ticks gives up a quarter of the width to them, the same quarter Draw
            // uses as tick length, so a change to one needs the other. At a width of 40 with ticks
            // on both sides, the label gets 40 - 4 - 20 = 16 pixels.
            label = {r.left + 2 + (marksTopLeft != 0 ? w / 4 : 0), p - size.cy / 2,
                     r.right - 2 - (marksBottomRight != 0 ? w / 4 : 0), 0};
            // Taken from the top rather than from p, so an odd height is kept whole: a text 13
            // high runs from p - 6 to p + 7.
            label.bottom = label.top + size.cy;
        } else {
            // The horizontal case swaps the axes: here the label is centred on p across its width,
            // and the ticks take a quarter of the height.
            const int p = ScaleMarkPosition(Geometry(), v, r.left, r.right);
            label = {p - size.cx / 2, r.top + 2 + (marksTopLeft != 0 ? h / 4 : 0), 0,
                     r.bottom - 2 - (marksBottomRight != 0 ? h / 4 : 0)};
            label.right = label.left + size.cx;
        }
        rects.emplace_back(label);
    }
    return rects;
}

void cCVSScale::Draw(gfx::DeviceContext& dc, diagram::Point offset)
{
    const gfx::Rect r = ItemRect();
    DrawBackground(dc, r);
    DrawEdges(dc, r);
    const int saved = dc.SaveState();
    dc.SetBackgroundMode(gfx::BackgroundMode::Transparent);
    dc.SelectFont(font);
    const gfx::Pen white = gfx::Pen::Solid(gfx::kWhite);
    const gfx::Pen shade = gfx::Pen::Solid(kTickShade);
    // Each tick is a white line with a grey one beside it, one pixel along the scale's axis, which
    // makes it look etched.
    const auto tick = [&](gfx::Point from, gfx::Point to, gfx::Point step) {
        dc.SelectPen(white);
        dc.MoveTo(from);
        dc.LineTo(to);
        dc.SelectPen(shade);
        dc.MoveTo(from + step);
        dc.LineTo(to + step);
    };
    // The scale's font must already be selected here, because the extents come from the device
    // context.
    const auto labels = LabelRects([&dc](const std::string& s) { return dc.GetTextExtent(s); });
    for (std::size_t i = 0; i < marks.size(); ++i) {
        if (!labels[i])
            continue;
        const double v = marks[i];
        // The ends are passed in the same order as in LabelRects, which keeps each tick in line
        // with its label. Ticks start 2 pixels inside the edge and run inwards.
        if (vertical != 0) {
            const int length = r.Width() / 4;
            const int p = ScaleMarkPosition(Geometry(), v, r.bottom, r.top);
            const int left = r.left + 2, right = r.right - 2;
            if (marksTopLeft != 0)
                tick({left, p}, {left + length, p}, {0, 1});
            if (marksBottomRight != 0)
                tick({right, p}, {right - length, p}, {0, 1});
        } else {
            const int length = r.Height() / 4;
            const int p = ScaleMarkPosition(Geometry(), v, r.left, r.right);
            const int top = r.top + 2, bottom = r.bottom - 2;
            if (marksTopLeft != 0)
                tick({p, top}, {p, top + length}, {1, 0});
            if (marksBottomRight != 0)
                tick({p, bottom}, {p, bottom - length}, {1, 0});
        }
        DrawText(dc, ScaleLabel(v, decimalPlaces), *labels[i]);
    }
    // Restored before the base class draws, so it does not inherit the scale's font, pen or
    // background mode.
    dc.RestoreState(saved);
    cCVSControl::Draw(dc, offset);
}

// Opens an edit box on the label under the click, or an empty one centred on the click to add a
// mark. Outside design mode it does nothing.
void cCVSScale::EditMark(gfx::Point client, gfx::Point scrollOffset)
{
    if (!InDesignMode())
        return;
    const gfx::Point p{client.x + scrollOffset.x, client.y + scrollOffset.y};
    editedMark = -1;
    const gfx::Size widest = Measure(kWidestLabel);
    const gfx::Size box{widest.cx + 8, widest.cy + 8};
    const auto labels = LabelRects([this](const std::string& s) { return Measure(s); });
    // The loop runs to the end on purpose: where labels overlap, the last match wins, and that is
    // the one Draw paints on top.
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (labels[i] && labels[i]->Contains(p))
            editedMark = static_cast<std::int32_t>(i);
    std::string text;
    gfx::Rect r;
    if (editedMark < 0) {
        r = {p.x - box.cx / 2, p.y - box.cy / 2, 0, 0};
    } else {
        const double v = marks[static_cast<std::size_t>(editedMark)];
        // The box shows the plain number, not the label, because strtod in EndEditMark would read
        // "1.5k" as 1.5. Smaller values get six decimals: 0.00025 would appear as "0.000" with
        // three, and accepting it would turn the mark into 0. Negative values also take the
        // six-decimal form.
        text = Printed(v >= 0.001 ? "%.3f" : "%.6f", v);
        r = {labels[static_cast<std::size_t>(editedMark)]->left, labels[static_cast<std::size_t>(editedMark)]->top, 0, 0};
    }
    r.right = r.left + box.cx;
    r.bottom = r.top + box.cy;
    // Cleared before the box opens, since EndEditMark ignores its text while the flag is set.
    editFinished = 0;
    // The box opens in the view's window, whose coordinates are the page's less the scroll.
    OpenInPlaceEdit(*this, view, text, r.Offset(-scrollOffset.x, -scrollOffset.y), kEditStyleSingleLine, textColour,
                    [this](const std::string& typed) { EndEditMark(typed); });
}

void cCVSScale::EndEditMark(const std::string& typed)
{
    DeleteFont();
    // Lets one edit take effect only once; a second call for the same box would add a new mark
    // twice.
    if (editFinished != 0)
        return;
    // The index is checked again because marks may have changed while the box was open. A stale
    // index is treated as a new mark.
    const bool existing = editedMark >= 0 && static_cast<std::size_t>(editedMark) < marks.size();
    // Text on an existing mark replaces its value, and text without one appends a mark at the end,
    // as marks are not kept sorted. Empty text removes an existing mark, and otherwise changes
    // nothing.
    if (!typed.empty()) {
        const double v = std::strtod(typed.c_str(), nullptr);  // no number reads as 0
        if (existing)
            marks[static_cast<std::size_t>(editedMark)] = v;
        else
            marks.push_back(v);
    } else if (existing) {
        marks.erase(marks.begin() + editedMark);
    }
    // Set before the box is closed, so a further call made while it closes returns early.
    editFinished = 1;
    EndInPlaceEdit();  // the box goes; nothing of it is touched afterwards
    Invalidate();
}

// Writes the scale as one class-library record. Everything after the record number lies between
// length.Begin and length.End, so a new field belongs between them too. The doubles are narrowed
// to float here, so a mark of 0.1 keeps only about seven digits.
void cCVSScale::WriteDescriptorRecord(mapwin::MapMacroBuilder& builder, ByteOrderArchive& ar)
{
    ar.WriteShort(kScaleRecord);
    RecordLength16 length;
    length.Begin(ar);
    WriteDescriptorRect(ar);
    // Floating-point fields stay little-endian in every class-library file.
    ar << static_cast<float>(minimum) << static_cast<float>(maximum);
    ar.WriteShort(static_cast<std::uint16_t>(scaleType));
    WriteDescriptorAttributes(builder, ar);
    // No count is written: each mark follows its own key, and the zero after the loop ends the
    // list.
    for (double m : marks) {
        ar.WriteLong(kMarkKey);
        ar << static_cast<float>(m);
    }
    ar.WriteLong(0);
    builder.CountRecord();
    length.End();
}

void cCVSScale::ApplyDescriptor(const mapwin::DialogBoxElement& e)
{
    cCVSControl::ApplyDescriptor(e);
    cCVSTextAttributes::ApplyDescriptor(e);
    minimum = e.scaleMinimum;
    maximum = e.scaleMaximum;
    vertical = e.scaleVertical;
    // Margins are taken as they come here, without the limit Serialize applies; ScaleMarkPosition
    // copes by working in doubles and clamping the result.
    marginTopLeft = e.marginTopLeft;
    marginBottomRight = e.marginBottomRight;
    scaleType = e.scaleType;
    marksTopLeft = e.marksTopLeft;
    marksBottomRight = e.marksBottomRight;
    // Widened from float, so a mark written as 0.1 comes back as roughly 0.1000000015.
    for (float v : e.values)
        marks.push_back(v);
}

mapwin::DialogBoxElement& cCVSScale::FillDescriptor(mapwin::DialogBoxElement& e) const
{
    cCVSControl::FillDescriptor(e);
    cCVSTextAttributes::FillDescriptor(e);
    e.scaleVertical = vertical;
    e.marginTopLeft = marginTopLeft;
    e.marginBottomRight = marginBottomRight;
    e.marksTopLeft = marksTopLeft;
    e.marksBottomRight = marksBottomRight;
    return e;
}

// Fills the pages from the scale; StoreAttributes is its mirror. A setting added to one must be
// added to the other, or it is shown without being taken back.
void cCVSScale::LoadAttributes(mapwin::ControlPages& pages) const
{
    cCVSControl::LoadAttributes(pages);
    cCVSTextAttributes::LoadIntoPage(pages);
    mapwin::ScalePage& p = pages.scale;
    p.orientation.Load(vertical);
    p.scaleTopLeft.Load(marksTopLeft);
    p.scaleBottomRight.Load(marksBottomRight);
    p.marginTopLeft.Load(marginTopLeft);
    p.marginBottomRight.Load(marginBottomRight);
    p.maximum.Load(maximum);
    p.minimum.Load(minimum);
    p.type.Load(scaleType);
    p.decimalPlaces.Load(decimalPlaces);
}

void cCVSScale::StoreAttributes(const mapwin::ControlPages& pages)
{
    cCVSControl::StoreAttributes(pages);
    cCVSTextAttributes::StoreFromPage(pages);
    const mapwin::ScalePage& p = pages.scale;
    p.orientation.Store(vertical);
    p.scaleTopLeft.Store(marksTopLeft);
    p.scaleBottomRight.Store(marksBottomRight);
    p.marginTopLeft.Store(marginTopLeft);
    p.marginBottomRight.Store(marginBottomRight);
    p.maximum.Store(maximum);
    p.minimum.Store(minimum);
    p.type.Store(scaleType);
    p.decimalPlaces.Store(decimalPlaces);
    // Comes after all the stores, since range, margins, orientation and decimal places each change
    // where marks fall or how they read.
    Invalidate();
}

}  // namespace korvalin::controls
