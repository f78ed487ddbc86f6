/*
 * Draws an equaliser's overall response from a model that mirrors the bound values. Validate
 * builds the model for the current band count, the notice handlers copy gains and sharpness into
 * it, and Draw samples it once per pixel column. On attach the order is validation, then the band
 * refresh, then the sharpness, because a rebuilt model holds nothing of the old one.
 */
#include "controls/cCVSGraphicEqGraph.h"

#include "gfx/DeviceContext.h"
#include "model/Possession.h"

#include <algorithm>
#include <cmath>

namespace korvalin::controls {
namespace {
constexpr mapwin::AspectSpec kGraphicEqAspects[] = {{1, 0, 0}, {0, 0, 0}};
constexpr double kPixelLimit = 32000.0;
}  // namespace

// The count must match the table's length, and the table's order must match the Aspect enum, whose
// values serve as indexes.
cCVSGraphicEqGraph::cCVSGraphicEqGraph() : cCVSGraphControl(2, kGraphicEqAspects, false)
{
    operateDisabled = 1;
    SetRect({0, 0, 200, 100});
}

cCVSGraphicEqGraph::cCVSGraphicEqGraph(cCVSGraphicEqGraph& source) : cCVSAttributeBase(source), cCVSGraphControl(source)
{
    operateDisabled = source.operateDisabled;
}

void cCVSGraphicEqGraph::AttachView(uikit::ScrollView* v)
{
    cCVSGraphControl::AttachView(v);
    // A notice made up here sends the first sharpness read through the same path as later changes;
    // OnAspectNotice drops it when the graph is not bound.
    PossessionNotice changed(kNoticeValueChanged);
    OnAspectNotice(kSharpness, changed);
}

void cCVSGraphicEqGraph::Validate()
{
    AspectClusterSet::Validate();
    // Replaces the whole model, so gains and sharpness set earlier are lost and have to be sent
    // again.
    response_ = GraphicEqResponse(BandCount());
}

void cCVSGraphicEqGraph::OnClusterNotice(int index, int cluster, PossessionNotice& notice)
{
    if (index != kBandGain || !IsValueNotice(notice))
        return;
    double gain = 0.0;
    GetClusterAspectReal(gain, kBandGain, cluster);
    response_.SetGain(cluster, gain);
    Invalidate();
}

void cCVSGraphicEqGraph::OnAspectNotice(int index, PossessionNotice& notice)
{
    if (index != kSharpness || !IsValueNotice(notice) || !IsBound())
        return;
    double v = 0.0;
    GetAspectReal(v, kSharpness);
    response_.SetSharpnessValue(v);
    Invalidate();
}

int cCVSGraphicEqGraph::PixelOfDb(const gfx::Rect& r, double db)
{
    // For a rectangle from 0 to 100, +25 dB gives 0, 0 dB gives 50 and 10 dB gives 100 - 70 = 30.
    // Clamping comes before the cast, since converting an out-of-range double to int is undefined.
    const double y = r.bottom - std::trunc((r.bottom - r.top) * (db + kDbSpan) / (2.0 * kDbSpan));
    return static_cast<int>(std::clamp(y, -kPixelLimit, kPixelLimit));
}

void cCVSGraphicEqGraph::Draw(gfx::DeviceContext& dc, diagram::Point offset)
{
    const gfx::Rect r = ItemRect();
    DrawBackground(dc, r);
    DrawEdges(dc, r);
    if (response_.BandCount() > 0 && r.right - r.left > 1) {
        // A log-frequency axis from the lowest frequency at the left edge to the highest at
        // the right; no curve at all when the response has none (no usable sharpness).
        const double low = std::log10(response_.LowestFrequency());
        const double span = std::log10(GraphicEqResponse::kHighestFrequency) - low;
        bool started = false;
        for (int x = r.left + 1; x < r.right; ++x) {
            // Equal pixel steps multiply the frequency by equal factors: an axis from 20 to 20000
            // would have about 632 at its middle.
            const double f = std::pow(10.0, low + span * (x - r.left) / (r.right - r.left));
            const std::optional<double> db = response_.ResponseDb(f);
            // NaN must stop here, because the clamp in PixelOfDb would let it through to the
            // integer cast.
            if (!db || std::isnan(*db))
                break;
            const gfx::Point p{x, PixelOfDb(r, *db)};
            if (started)
                dc.LineTo(p);
            else
                dc.MoveTo(p);
            started = true;
        }
    }
    cCVSGraphControl::Draw(dc, offset);
}

}  // namespace korvalin::controls
