// The graphic equaliser graph: it only shows the response of bands other controls change, so
// a curve that lags its values or draws garbage from a missing sharpness would mislead.
#include "GraphFixture.h"

#include "controls/cCVSGraphicEqGraph.h"

namespace korvalin::test {
namespace {

constexpr std::uint32_t kMixer = 302;

using controls::cCVSGraphicEqGraph;

class GraphicEqGraphTest : public GraphFixture {
protected:
    void SetUp() override
    {
        GraphFixture::SetUp();
        // Three mixers give fifteen levels in dB: the sharpness and ten band gains.
        std::vector<CDEVProcessingObjectInstance*> mixers;
        for (int i = 0; i < 3; ++i)
            mixers.push_back(network->AddProcessingObject(kMixer, device->Configurations[0].get(), device));
        network->RecomputeValueHandles();
        for (CDEVProcessingObjectInstance* mixer : mixers)
            for (CCOMManagedAES24Link* v : network->GetValues())
                if (auto* level = dynamic_cast<CCOMManagedContinuous*>(v); level && v->GetProcessingObject() == mixer)
                    levels.push_back(level);
        ASSERT_GE(levels.size(), 12u);
    }
    /// Sharpness, the row, then ten bands; every band at 0 dB.
    cCVSGraphicEqGraph* PlaceTenBands(double sharpness)
    {
        for (CCOMManagedContinuous* level : levels)
            level->law.SetValue(0.0);
        levels[0]->law.SetValue(sharpness);
        auto* g = new cCVSGraphicEqGraph;
        Bind(*g, std::vector<CCOMManagedAES24Link*>(levels.begin(), levels.begin() + 12), 10);
        g->SetRect({0, 0, 200, 100});
        page->AddItem(g, {});
        Show();
        return g;
    }
    void Change(CCOMManagedContinuous* v, double value)
    {
        v->law.SetValue(value);
        PossessionNotice changed(kNoticeValueChanged);
        v->NotifyHolders(changed, nullptr, true, false);
    }
    /// The y of every point of the drawn curve.
    static std::vector<int> CurveYs(cCVSGraphicEqGraph& g)
    {
        gfx::RecordingDeviceContext dc;
        dc.SetRecordState(false);
        g.Draw(dc, {});
        std::vector<int> ys;
        for (const char* name : {"MoveTo", "LineTo"})
            for (const std::string& call : dc.CallsNamed(name))
                ys.push_back(std::stoi(call.substr(call.find(',') + 1)));
        return ys;
    }
    std::vector<CCOMManagedContinuous*> levels;
};

TEST_F(GraphicEqGraphTest, TheCurveFollowsTheBandGains)
{
    cCVSGraphicEqGraph* g = PlaceTenBands(1.0);
    EXPECT_EQ(g->GetDescriptorCode(), 874);
    EXPECT_EQ(g->operateDisabled, 1);
    const std::vector<int> flat = CurveYs(*g);
    ASSERT_EQ(flat.size(), 199u) << "a point per inner column";
    EXPECT_TRUE(std::all_of(flat.begin(), flat.end(), [](int y) { return y == 50; })) << "flat at mid-height";

    // Band 5 (from 0) centres on 992 Hz: exactly its gain there, and the mirror for a cut.
    Change(levels[2 + 5], 9.0);
    EXPECT_NEAR(*g->Response().ResponseDb(992.0), 9.0, 1e-9);
    const std::vector<int> boosted = CurveYs(*g);
    EXPECT_NEAR(*std::min_element(boosted.begin(), boosted.end()), cCVSGraphicEqGraph::PixelOfDb({0, 0, 200, 100}, 9.0), 1);
    Change(levels[2 + 5], -9.0);
    EXPECT_NEAR(*g->Response().ResponseDb(992.0), -9.0, 1e-9);
}

TEST_F(GraphicEqGraphTest, NoSharpnessDrawsNoCurve)
{
    cCVSGraphicEqGraph* g = PlaceTenBands(0.0);
    EXPECT_TRUE(CurveYs(*g).empty());
    Change(levels[0], 2.0);
    EXPECT_EQ(CurveYs(*g).size(), 199u);
}

}  // namespace
}  // namespace korvalin::test
