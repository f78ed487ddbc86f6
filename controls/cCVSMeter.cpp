/*
 * Turns one continuous value into a bar of coloured segments or a partly revealed bitmap. The free
 * functions do the arithmetic from a MeterGeometry, which Geometry() builds afresh from the
 * fields, so drawing and change detection work from the same numbers. Draw records the level it
 * painted in shownLevel_, and OnNotify compares new levels with that to decide on a repaint. The
 * bitmap is held through the registry with this meter as holder, and that hold is released unless
 * the bitmap itself is going away or the registry is shutting down.
 */
#include "controls/cCVSMeter.h"

#include "controls/cCVSImageObject.h"
#include "gfx/DeviceContext.h"
#include "gfx/DrawingTools.h"
#include "images/ManagedImages.h"
#include "mapwin/ControlPages.h"
#include "model/CurrentDocument.h"
#include "model/ObjectRegistry.h"
#include "model/PossessionNotice.h"
#include "platform/Archive.h"
#include "values/NetworkObject.h"
#include "values/ValueKinds.h"

#include <algorithm>
#include <cmath>

namespace korvalin::controls {

namespace {

// Design-file versions that added the meter's later fields.
constexpr int kLastVersionWithoutReversed = 4;
constexpr int kLastVersionWithoutPeakOnly = 34;
constexpr int kFirstVersionWithBitmap = 43;

/// Outline and fill, lit and unlit, of the green, yellow and red bands.
constexpr MeterColours kBandColours[3][2] = {
    {{0x002000, 0x004000}, {0x004000, 0x00FF00}},
    {{0x002020, 0x004040}, {0x004040, 0x00FFFF}},
    {{0x000020, 0x000040}, {0x000040, 0x0000FF}},
};

/// The level as a fraction of the range, clamped to it; 0 for an empty range.
double ClampedFraction(const MeterGeometry& g)
{
    // Equal ends would divide by zero. Ends in falling order still work: from 100 to 0, a level of
    // 25 gives -75 / -100 = 0.75.
    if (g.maximum == g.minimum)
        return 0.0;
    // A reading or a range that is no number lights nothing rather than a guess.
    const double fraction = (g.current - g.minimum) / (g.maximum - g.minimum);
    // std::clamp would let NaN through, since its comparisons are all false, and turning NaN into
    // an int is undefined.
    return std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
}

}  // namespace

int MeterLitCount(const MeterGeometry& g)
{
    if (g.segments <= 0)
        return 0;
    // Adding 0.5 rounds to the nearest segment: with 11 segments on 0 to 100, level 4 gives 0.94
    // and lights none, level 5 gives 1.05 and lights one.
    return static_cast<int>(ClampedFraction(g) * g.segments + 0.5);
}

// With 11 segments, segments 0 to 6 come out green, 7 to 9 yellow and 10 red. Red needs at least
// ten segments: with five, the top one is in band 4 * 10 / 5 = 8.
int MeterBand(int i, int n) { return n > 0 ? i * 10 / n : 0; }

MeterColours MeterBandColours(int band, bool lit)
{
    const int colour = band <= 5 ? 0 : band <= 8 ? 1 : 2;
    return kBandColours[colour][lit ? 1 : 0];
}

std::vector<MeterSegment> LayoutMeter(const gfx::Rect& r, const MeterGeometry& g)
{
    std::vector<MeterSegment> segments;
    const int n = g.segments;
    if (n <= 0)
        return segments;
    const int lit = MeterLitCount(g);
    const int w = r.Width(), h = r.Height();
    segments.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Only the place is mirrored; band and lit state still follow i, so a reversed bar fills
        // from the top or the right.
        const int p = g.reversed ? n - 1 - i : i;
        MeterSegment s;
        s.band = MeterBand(i, n);
        s.lit = g.peakOnly ? i + 1 == lit : i < lit;
        if (g.vertical) {
            // A height of 160 with 11 segments gives 158 / 11 - 1 = 13 pixels each and a gap of 1;
            // the remainder 4 makes a margin of 3, so the bars run from 4 to 157.
            const int segmentHeight = (h - 2) / n - 1;
            const int topMargin = ((h - 2) % n + 2) / 2;
            s.r.bottom = r.bottom - topMargin - p * (segmentHeight + 1);
            s.r.top = s.r.bottom - segmentHeight;
            s.r.left = r.left + 4;
            s.r.right = r.left + (w - 4);
        } else {
            const int segmentWidth = (w - 2) / n - 1;
            const int leftMargin = ((w - 2) % n + 2) / 2;
            s.r.left = r.left + leftMargin + p * (segmentWidth + 1);
            s.r.right = s.r.left + segmentWidth;
            s.r.top = r.top + 4;
            s.r.bottom = r.top + (h - 4);
        }
        segments.push_back(s);
    }
    return segments;
}

MeterReveal MeterBitmapReveal(const gfx::Rect& r, gfx::Size picture, const MeterGeometry& g)
{
    // The products are taken in single precision and truncated, as the bitmap always was cut.
    const float f = static_cast<float>(ClampedFraction(g));
    // Target and source are truncated apart, so one can be empty alone: at 1 percent, 160 pixels
    // give 1 but a 45-pixel picture gives 0. Draw checks both.
    const auto part = [f](int length) { return static_cast<int>(f * static_cast<float>(length)); };
    const int bw = picture.cx, bh = picture.cy;
    MeterReveal m{r, {0, 0, bw, bh}};
    if (!g.vertical) {
        if (g.reversed) {
            m.target.left = r.right - part(r.Width());
            m.source.left = bw - part(bw);
        } else {
            m.target.right = r.left + part(r.Width());
            m.source.right = part(bw);
        }
    } else if (g.reversed) {
        m.target.bottom = r.top + part(r.Height());
        m.source.bottom = part(bh);
    } else {
        m.target.top = r.bottom - part(r.Height());
        m.source.top = bh - part(bh);
    }
    return m;
}

// ---------------------------------------------------------------------------------------------

cCVSMeter::cCVSMeter() { SetRect({0, 0, 32, 160}); }

cCVSMeter::cCVSMeter(cCVSMeter& source)
    : cCVSAttributeBase(source), cCVSContinuousControl(source), reversed(source.reversed), peakOnly(source.peakOnly),
      meterTransparent(source.meterTransparent)
{
    // Takes a hold of its own; a copied pointer would later be released by a holder that never
    // took it.
    SetBitmap(source.bitmap_);
}

cCVSMeter::~cCVSMeter() { SetBitmap(nullptr); }

void cCVSMeter::SetBitmap(CCOMManagedBitmap* image)
{
    if (image == bitmap_)
        return;
    if (bitmap_ != nullptr && GetRegistry() != nullptr && !ObjectRegistry::IsShuttingDown())
        GetRegistry()->Release(bitmap_, this);
    // Cleared before the lookup, so without a registry, or if the lookup finds no bitmap, the
    // meter falls back to segments.
    bitmap_ = nullptr;
    if (image != nullptr && GetRegistry() != nullptr)
        bitmap_ = dynamic_cast<CCOMManagedBitmap*>(GetRegistry()->Lookup(image->GetIdentity(), this));
}

MeterGeometry cCVSMeter::Geometry() const
{
    // The struct is filled by position: reversed and peakOnly, or two of the numbers, could change
    // places without a compile error.
    return {IsVertical(), reversed != 0, peakOnly != 0, marks, positionMin, positionMax, current};
}

void cCVSMeter::Serialize(platform::Archive& ar)
{
    cCVSContinuousControl::Serialize(ar);
    if (ar.IsStoring()) {
        ar << reversed << peakOnly << meterTransparent;
        Identity identity = bitmap_ != nullptr ? bitmap_->GetIdentity() : Identity();
        identity.Serialize(ar);
        return;
    }
    // Fields a file is too old to hold keep the values they already have.
    const int version = DesignFileVersion(ar);
    if (version > kLastVersionWithoutReversed)
        ar >> reversed;
    if (version > kLastVersionWithoutPeakOnly)
        ar >> peakOnly >> meterTransparent;
    if (version >= kFirstVersionWithBitmap) {
        Identity identity;
        identity.Serialize(ar);
        SetBitmap(nullptr);
        if ((identity.HasName() || identity.HasNumber()) && GetRegistry() != nullptr)
            bitmap_ = dynamic_cast<CCOMManagedBitmap*>(GetRegistry()->Lookup(identity, this));
    }
}

void cCVSMeter::Draw(gfx::DeviceContext& dc, diagram::Point offset)
{
    gfx::Rect r;
    GetRect(r);
    const int saved = dc.SaveState();
    DrawBackground(dc, r);
    if (bitmap_ != nullptr && bitmap_->HasPicture()) {
        const MeterReveal m = MeterBitmapReveal(r, bitmap_->PictureSize(), Geometry());
        if (!m.target.IsEmpty() && !m.source.IsEmpty())
            bitmap_->DrawPart(dc, m.target, m.source);
        // Drawn after the picture, which can cover the whole rectangle and would hide the edges.
        DrawEdges(dc, r);
    } else {
        // A bitmap whose picture was damaged in the file shows the segments instead.
        DrawEdges(dc, r);
        DrawSegments(dc, r);
    }
    dc.RestoreState(saved);
    shownLevel_ = ShownLevel();
    cCVSContinuousControl::Draw(dc, offset);
}

void cCVSMeter::DrawSegments(gfx::DeviceContext& dc, const gfx::Rect& r) const
{
    for (const MeterSegment& s : LayoutMeter(r, Geometry())) {
        if (!s.lit && meterTransparent != 0)
            continue;
        const MeterColours c = MeterBandColours(s.band, s.lit);
        dc.SelectPen(gfx::Pen::Solid(c.outline));
        dc.SelectBrush(gfx::Brush::Solid(c.fill));
        dc.Rectangle(s.r);
    }
}

int cCVSMeter::ShownLevel() const
{
    if (bitmap_ != nullptr && bitmap_->HasPicture()) {
        gfx::Rect r;
        const_cast<cCVSMeter*>(this)->GetRect(r);
        const MeterReveal m = MeterBitmapReveal(r, bitmap_->PictureSize(), Geometry());
        // Only one side of the rectangle moves with the level, so the area changes whenever the
        // cut does: 32 wide at half of 160 gives 2560.
        return m.target.Width() * m.target.Height();
    }
    return MeterLitCount(Geometry());
}

bool cCVSMeter::OnNotify(Possession* possession, PossessionNotice& notice)
{
    if (possession != nullptr && possession == bitmap_) {
        if (notice.kind == kNoticeGoingAway) {
            // Forgotten without a release, since the bitmap is already on its way out; the next
            // paint shows segments.
            bitmap_ = nullptr;
            Invalidate();
            return true;
        }
        if (notice.kind == kNoticeImageChanged) {
            Invalidate();
            return true;
        }
        return Possessor::OnNotify(possession, notice);
    }
    const bool newLevel = notice.kind == kNoticeSetValue || notice.kind == kNoticeValueChanged;
    if (!newLevel || possession == nullptr || possession != static_cast<Possession*>(BoundValue()))
        return cCVSContinuousControl::OnNotify(possession, notice);
    // Levels arrive many times a second: only a change of the lit segments (or of the
    // revealed part of the bitmap) is worth a repaint.
    if (CCOMManagedContinuous* value = Value())
        current = positionMode != 0 ? value->law.GetPosition() : value->law.GetValue();
    // shownLevel_ moves only in Draw, so levels are compared with what was last painted and not
    // with the previous notice; a slow drift still adds up to a repaint.
    if (ShownLevel() != shownLevel_ && selected == 0)
        Invalidate();
    return true;
}

void cCVSMeter::ApplyDescriptor(const mapwin::DialogBoxElement& e)
{
    cCVSContinuousControl::ApplyDescriptor(e);
    reversed = e.reversed;
    peakOnly = e.peakOnly;
    meterTransparent = e.meterTransparent;
    CCOMManagedResource* image = ImportDescriptorImage(e, *this, kImageBitmap);
    if (image == nullptr)
        return;
    // The import has already taken a hold for this meter, so the old bitmap is let go and the new
    // pointer is stored directly; SetBitmap(image) would look it up a second time.
    SetBitmap(nullptr);
    bitmap_ = dynamic_cast<CCOMManagedBitmap*>(image);
    if (bitmap_ == nullptr)
        GetRegistry()->Release(image, this);  // a metafile of that name: no bar to reveal
}

mapwin::DialogBoxElement& cCVSMeter::FillDescriptor(mapwin::DialogBoxElement& e) const
{
    cCVSContinuousControl::FillDescriptor(e);
    e.reversed = reversed;
    e.peakOnly = peakOnly;
    e.meterTransparent = meterTransparent;
    return e;
}

void cCVSMeter::LoadAttributes(mapwin::ControlPages& pages) const
{
    cCVSContinuousControl::LoadAttributes(pages);
    mapwin::MeterPage& p = pages.meter;
    // borderSetting carries the orientation here, nonzero for vertical, as IsVertical reads it.
    p.orientation.Load(borderSetting);
    p.reversed.Load(reversed);
    p.peakOnly.Load(peakOnly);
    p.transparent.Load(meterTransparent);
    p.useBitmap.Load(bitmap_ != nullptr ? 1 : 0);
    if (bitmap_ != nullptr)
        p.imageName.Load(bitmap_->GetName());
}

void cCVSMeter::StoreAttributes(const mapwin::ControlPages& pages)
{
    cCVSContinuousControl::StoreAttributes(pages);
    const mapwin::MeterPage& p = pages.meter;
    p.orientation.Store(borderSetting);
    p.reversed.Store(reversed);
    p.peakOnly.Store(peakOnly);
    p.transparent.Store(meterTransparent);
    std::int32_t use = bitmap_ != nullptr ? 1 : 0;
    std::string name = bitmap_ != nullptr ? bitmap_->GetName() : std::string();
    p.useBitmap.Store(use);
    p.imageName.Store(name);
    // A changed name drops the old bitmap first, which lets the next step look up the new one.
    if (bitmap_ != nullptr && (use == 0 || name != bitmap_->GetName()))
        SetBitmap(nullptr);
    // Bitmaps are chosen among the design's images: a name no image has leaves the segments.
    if (use != 0 && bitmap_ == nullptr && GetRegistry() != nullptr) {
        Possession* found = GetRegistry()->Lookup(Identity(name), this);
        bitmap_ = dynamic_cast<CCOMManagedBitmap*>(found);
        if (bitmap_ == nullptr && found != nullptr)
            GetRegistry()->Release(found, this);
    }
    Invalidate();
}

}  // namespace korvalin::controls
