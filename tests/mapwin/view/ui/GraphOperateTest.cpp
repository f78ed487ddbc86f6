// A parametric equaliser graph placed from the map window's object command, bound to an
// equaliser on a device `comms` simulates and dragged with the mouse in Operate mode: the
// band's frequency and gain must reach the device.
#include "../MapViewFixture.h"
#include "StageOnline.h"

#include "controls/cCVSParametricEqGraph.h"
#include "document/DocCommands.h"
#include "mapwin/ui/MapWindow.h"
#include "mapwin/view/CCVSView.h"
#include "mapwin/view/CMAPFrame.h"
#include "mapwin/view/MapViewCommands.h"
#include "uikit/ui/QtScrollViewHost.h"

#include <QApplication>
#include <QTabWidget>
#include <QTest>

#include <cmath>

namespace korvalin::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace view_cmd = mapwin::view_cmd;
using controls::cCVSParametricEqGraph;

int argc = 1;
char arg0[] = "graphoperate_ui_tests";
char* argv[] = {arg0, nullptr};

constexpr uikit::CommandId kPlaceParametricEq = 32849;

class GraphOperateTest : public MapDesignTest {
protected:
    void SetUp() override
    {
        MapDesignTest::SetUp();
        mapwin::RegisterMapObjectType(mapwin::kMapParametricEqGraph, [] { return new cCVSParametricEqGraph; });
    }
    void TearDown() override
    {
        mapwin::UnregisterMapObjectType(mapwin::kMapParametricEqGraph);
        SetDesignRegistry(nullptr);
        MapDesignTest::TearDown();
    }
    /// Whether the device holds what the design holds: the design's copy is disturbed
    /// quietly, so only the device's reports can bring it back.
    static bool DeviceHolds(OnlineSide& online, CCOMManagedContinuous& value)
    {
        const double held = value.law.GetValue();
        double low = 0, high = 0;
        value.law.GetValueRange(low, high);
        value.law.SetValue(std::abs(low - held) > std::abs(high - held) ? low : high);
        // The device keeps a frequency to its own resolution: a few hundredths of a percent.
        const double tolerance = std::max(0.01, std::abs(held) * 1e-3);
        const bool back = online.services.PumpUntil([&] { return std::abs(value.law.GetValue() - held) < tolerance; }, 10s);
        EXPECT_NEAR(value.law.GetValue(), held, tolerance);
        return back;
    }

    SimulatedNetworkFile file{kStageDescription};
    OnlineLinkHost linkHost{file.Folder()};
};

TEST_F(GraphOperateTest, ABandDraggedInAWindowReachesTheDevice)
{
    QApplication app{argc, argv};
    auto doc = NewDesign();
    SetDesignRegistry(&doc->Registry());
    CDEVDeviceInstance* stage = doc->Network()->CreateDevice(kProcessor, CAES24Path("", "Stage", ""));
    ASSERT_NE(stage, nullptr);
    CDEVProcessingObjectInstance* eq = doc->Network()->AddProcessingObject(kEq, stage->Configurations[0].get(), stage);
    ASSERT_NE(eq, nullptr);
    stage->NeedsLoad = 0;
    stage->DataCheckWord = 0x55;
    OnlineSide online(linkHost, *doc->Network());
    ASSERT_TRUE(online.session.StartComms()) << (ui.Boxes().empty() ? "" : ui.Boxes().back().text);
    GoOnline(online, *stage);
    if (HasFatalFailure())
        return;

    std::map<std::uint32_t, CCOMManagedAES24Link*> values;  // by method: band b's 4b+1..4b+4
    for (CCOMManagedAES24Link* v : doc->Network()->GetValues())
        if (v->GetProcessingObject() == eq)
            values[static_cast<std::uint32_t>(v->methodCode & 0xFFFF)] = v;
    ASSERT_GE(values.size(), 12u);
    auto* frequency = dynamic_cast<CCOMManagedContinuous*>(values[1]);
    auto* gain = dynamic_cast<CCOMManagedContinuous*>(values[2]);
    ASSERT_TRUE(frequency && gain);
    for (CCOMManagedAES24Link* v : {values[1], values[2]})
        online.services.SubscribeValue(*v);

    doc->RouteCommand(doc_cmd::kNewWindow);
    ASSERT_NE(doc->nextFrameRecord, nullptr);
    mapwin::ui::MapWindow* window = mapwin::ui::OpenMapWindow(nullptr, *doc, *doc->nextFrameRecord, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->Frame().RouteCommand(view_cmd::kNewTab);
    mapwin::CCVSView& view = window->Frame().ViewAt(1);
    mapwin::cCVSObjectList& page = *view.Container();
    page.snapToGrid = 0;
    QWidget* viewport = &window->HostAt(1).Viewport();

    // Placed from the object command where clicked, then bound to band 1 (shape and slope on
    // the bypasses of bands 2 and 3, band 3's frequency as the master).
    view.RouteCommand(kPlaceParametricEq);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, {20, 20});
    auto* graph = dynamic_cast<cCVSParametricEqGraph*>(page.ItemList().back());
    ASSERT_NE(graph, nullptr);
    std::vector<Identity> ids;
    for (std::uint32_t method : {9u, 1u, 2u, 3u, 4u, 8u, 12u})
        ids.push_back(values[method]->GetIdentity());
    mapwin::IdentityCursor cursor{&ids};
    graph->BindClustersFromList(cursor, 1);
    gfx::Rect r;
    graph->GetRect(r);
    graph->SetRect({r.left, r.top, r.left + 360, r.top + 180});
    graph->curveColour = 0x00FFFF;
    graph->colour = 0x303030;
    graph->AttachView(&view);
    ASSERT_TRUE(graph->IsBound());
    ASSERT_EQ(graph->Bands().size(), 1u);

    // Operate: the band lying on the 0 dB line is picked up at the press's x and lifted.
    view.RouteCommand(view_cmd::kOperate);
    ASSERT_EQ(page.mode, mapwin::kModeOperate);
    const gfx::Point scroll = view.ScrollPosition();
    const int x = graph->Plot().PixelOfFrequency(2000.0);
    const int zero = graph->ZeroDbY();
    const int lifted = graph->Plot().PixelOfGain(graph->maxDb / 2);
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(x - scroll.x, zero - 3 - scroll.y));
    for (int y = zero - 10; y >= lifted; y -= 10)
        QTest::mouseMove(viewport, QPoint(x - scroll.x, y - scroll.y));
    QTest::mouseMove(viewport, QPoint(x - scroll.x, lifted - scroll.y));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(x - scroll.x, lifted - scroll.y));
    EXPECT_FALSE(graph->IsOperateTracking());
    ASSERT_EQ(graph->Bands().size(), 1u);
    EXPECT_NEAR(frequency->law.GetValue(), graph->Plot().FrequencyOfPixel(x), 2000.0 * 0.04);
    EXPECT_NEAR(gain->law.GetPosition(), graph->maxDb / 2, (graph->maxDb - graph->minDb) / 50);
    EXPECT_TRUE(DeviceHolds(online, *frequency));
    EXPECT_TRUE(DeviceHolds(online, *gain));

    // What the engineer sees: the lifted band's curve and its handle with the markers.
    QImage shown = window->grab().toImage();
    const fs::path pictures = fs::path(KORVALIN_BINARY_DIR) / "pictures" / "mapview";
    fs::create_directories(pictures);
    shown.save(QString::fromStdString((pictures / "parametric-eq-operate.png").string()));
    mapwin::ui::CloseMapWindows(*doc);
}

}  // namespace
}  // namespace korvalin::test
