// A large diagram: 2,000 items with two ports each and 3,000 wires of three segments between
// them. Hit testing a point, one drag step of 200 selected items (with their XOR frames) and
// drawing the whole model should each fit in one frame (16 ms).
#include "diagram/CDiagramModel.h"
#include "gfx/RecordingDeviceContext.h"
#include "model/UndoHistory.h"

#include <benchmark/benchmark.h>

namespace korvalin::diagram {
namespace {

// Builds one large diagram and times hit testing, dragging and drawing on it. The diagram is made
// on first use and shared by all three benchmarks, which the library may also call several times
// while it settles the iteration count. A benchmark that changes the model must therefore put it
// back, as the drag does by cancelling and deselecting at its end.
const int kItems = bench::SmokeSize(2000, 200);
const int kWires = bench::SmokeSize(3000, 300);

struct BigDiagram {
    CDiagramModel model;
    BigDiagram()
    {
        model.snapToGrid = 0;
        for (int i = 0; i < kItems; ++i) {
            int x = (i % 50) * 60;
            int y = (i / 50) * 60;
            auto* item = new CDiagramRectItem({x, y, x + 40, y + 40});
            item->AddPort(new CDiagramPort(0, 20));
            item->AddPort(new CDiagramPort(40, 20));
            model.AddItemAt0(item);
            model.UpdatePortPositions(item);
        }
        for (int i = 0; i < kWires; ++i) {
            CDiagramItem* a = model.ItemAt(1 + i % kItems);
            // Item positions count from 1. The two ends are never the same item: they would be
            // only if 6i + 1 were a multiple of kItems, but 6i + 1 is odd and both sizes are even.
            CDiagramItem* b = model.ItemAt(1 + (i * 7 + 1) % kItems);
            CDiagramPort* pa = a->PortAt(2);
            CDiagramPort* pb = b->PortAt(1);
            auto* w = new CDiagramWire;
            auto* s = new CDiagramPortVertex(pa->x, pa->y);
            s->item = a;
            s->port = pa;
            auto* e = new CDiagramPortVertex(pb->x, pb->y);
            e->item = b;
            e->port = pb;
            // Both inner vertices take this x, so the wire runs level, then upright, then level
            // again.
            int mid = (pa->x + pb->x) / 2;
            w->FirstPath()->Append(s);
            w->FirstPath()->Append(new CDiagramVertex(mid, pa->y));
            w->FirstPath()->Append(new CDiagramVertex(mid, pb->y));
            w->FirstPath()->Append(e);
            model.AddWire(w, {});
        }
        UndoHistory::Instance().Clear();
    }
};

BigDiagram& Diagram()
{
    static BigDiagram diagram;
    return diagram;
}

void BM_HitTestPoint(benchmark::State& state)
{
    CDiagramModel& m = Diagram().model;
    // Between two rows of items: row 20 ends at y = 1240 and row 21 starts at 1260.
    Point p{1530, 1250};
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.HitTestItem(p));
        benchmark::DoNotOptimize(m.HitTestPort(p));
        benchmark::DoNotOptimize(m.HitTestWire(p));
    }
}
BENCHMARK(BM_HitTestPoint)->Unit(benchmark::kMillisecond);

void BM_DragStep200Items(benchmark::State& state)
{
    CDiagramModel& m = Diagram().model;
    for (int i = 1; i <= 200; ++i)
        m.ItemAt(i)->selected = 1;
    gfx::RecordingDeviceContext dc;
    // Set for the first frame only; the loop clears it once frames have been drawn.
    m.nothingDrawnYet = 1;
    m.BeginDrag();
    int step = 1;
    for (auto _ : state) {
        m.DragStep({step, 0});
        m.DrawDragFrames(dc, {});
        m.nothingDrawnYet = 0;
        // Steps alternate between +1 and -1, so the items stay near their start however many
        // iterations run.
        step = -step;
        dc.Clear();
    }
    m.CancelDrag();
    m.DeselectAllExcept({}, nullptr);
}
BENCHMARK(BM_DragStep200Items)->Unit(benchmark::kMillisecond);

void BM_DrawWholeModel(benchmark::State& state)
{
    CDiagramModel& m = Diagram().model;
    // Room for the full grid, whose last item ends at x = 49 * 60 + 40 = 2980 and y = 39 * 60 + 40
    // = 2380.
    gfx::RecordingDeviceContext dc({4000, 4000});
    for (auto _ : state) {
        m.Draw(dc);
        dc.Clear();
    }
}
BENCHMARK(BM_DrawWholeModel)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvalin::diagram
