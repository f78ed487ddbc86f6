#pragma once

#include "controls/GraphicEqResponse.h"
#include "controls/cCVSGraphControl.h"

namespace korvalin::controls {

/// @brief The graphic-equaliser graph (object type 25): the overall response of a graphic
/// equaliser of 10, 15 or 30 bands. It only displays; the band gains are changed by other
/// controls bound to the same values and the curve follows every change.
class cCVSGraphicEqGraph : public cCVSGraphControl {
public:
    enum Aspect : int { kSharpness = 0, kBandGain = 1 };
    static constexpr double kDbSpan = 25.0;  // the height spans -25 dB to +25 dB

    cCVSGraphicEqGraph();
    /// A copy of the binding; the response comes back with the values.
    cCVSGraphicEqGraph(cCVSGraphicEqGraph& source);

    int GetKind() const override { return mapwin::kMapGraphicEqGraph; }
    std::int32_t GetDescriptorCode() const override { return 864 + BandCount(); }
    diagram::CDiagramItem* Duplicate() override { return new cCVSGraphicEqGraph(*this); }
    void Draw(gfx::DeviceContext& dc, diagram::Point offset) override;
    /// Also reads the sharpness, so the curve stands as soon as the graph is shown.
    void AttachView(uikit::ScrollView* view) override;

    /// Resolves the values and sets the band centres for the band count.
    void Validate() override;
    void OnClusterNotice(int index, int cluster, PossessionNotice& notice) override;
    void OnAspectNotice(int index, PossessionNotice& notice) override;

    const GraphicEqResponse& Response() const { return response_; }
    /// The curve's model, for a graph shown without its values (a preview).
    GraphicEqResponse& Response() { return response_; }
    /// The y of a response in dB in `r`; limited to what drawing calls accept.
    static int PixelOfDb(const gfx::Rect& r, double db);

private:
    GraphicEqResponse response_{0};
};

}  // namespace korvalin::controls
