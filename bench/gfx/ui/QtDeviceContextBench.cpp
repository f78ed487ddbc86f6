// What the drawing layer costs over plain QPainter: 2,000 mixed figures and 200 texts drawn
// into a 1600x1000 image through the Qt device context and, in the same run, straight with
// QPainter. The counter "ratio" is layer time / QPainter time (aim: at most 1.5).
#include "gfx/ui/QtDeviceContext.h"
#include "gfx/ui/QtGfx.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

using namespace korvalin::gfx;

namespace {

// Draws one random scene twice in each iteration, first through the Qt device context and then
// with QPainter alone, and compares the summed times. MakeScene turns out a list of figures and a
// list of texts; both drawing functions walk them in the same order and switch on the same kind
// numbers, so a new kind needs a case in each. The QPainter side is adjusted by hand to cover much
// the same pixels, since the ratio means little unless both do equal work.
struct Op {
    int kind;  // 0 rectangle, 1 line, 2 ellipse, 3 polygon, 4 fill, 5 polyline, 6 round rect, 7 pie
    Rect r;
    Colour pen;
    Colour brush;
};

struct Scene {
    std::vector<Op> ops;
    std::vector<std::pair<Point, std::string>> texts;
};

Scene MakeScene()
{
    // The fixed seed gives the same scene on each run of a build, so results can be compared.
    std::mt19937 rng(11);
    auto next = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    Scene s;
    for (int i = 0; i < korvalin::bench::SmokeSize(2000, 200); ++i) {
        // Sides are 10 to 99 pixels, so the furthest corner is 1499 + 99 = 1598 by 899 + 99 = 998,
        // still inside the 1600x1000 image.
        int x = next(1500), y = next(900);
        s.ops.push_back({i % 8, {x, y, x + 10 + next(90), y + 10 + next(90)}, Rgb(next(256), next(256), next(256)),
                         Rgb(next(256), next(256), next(256))});
    }
    for (int i = 0; i < korvalin::bench::SmokeSize(200, 20); ++i)
        s.texts.push_back({{next(1500), next(980)}, "Level " + std::to_string(i) + " dB"});
    return s;
}

void DrawWithLayer(QImage& image, const Scene& s)
{
    QtDeviceContext dc(image);
    const LogFont font = LogFont::FromPoints("Sans Serif", 8);
    for (const Op& op : s.ops) {
        // Pen and brush are set for each figure, even where one goes unused; the QPainter side
        // does the same, so both pay for the changes.
        dc.SelectPen(Pen::Solid(op.pen));
        dc.SelectBrush(Brush::Solid(op.brush));
        const Rect& r = op.r;
        switch (op.kind) {
        case 0: dc.Rectangle(r); break;
        case 1:
            dc.MoveTo(r.TopLeft());
            dc.LineTo(r.BottomRight());
            break;
        case 2: dc.Ellipse(r); break;
        case 3: {
            const Point pts[] = {{r.left, r.bottom}, {r.Centre().x, r.top}, {r.right, r.bottom}};
            dc.Polygon(pts);
            break;
        }
        case 4: dc.FillSolidRect(r, op.brush); break;
        case 5: {
            const Point pts[] = {r.TopLeft(), {r.right, r.top}, {r.left, r.bottom}, r.BottomRight()};
            dc.Polyline(pts);
            break;
        }
        case 6: dc.RoundRect(r, {8, 8}); break;
        case 7: dc.Pie(r, {r.right, r.Centre().y}, {r.Centre().x, r.top}); break;
        }
    }
    dc.SelectFont(font);
    dc.SetBackgroundMode(BackgroundMode::Transparent);
    for (const auto& [at, text] : s.texts)
        dc.TextOut(at, text);
}

void DrawWithQPainter(QImage& image, const Scene& s)
{
    QPainter p(&image);
    QFont font(QStringLiteral("Sans Serif"));
    // 8 points at 96 dots per inch are 8 * 96 / 72 = 10.67 pixels, rounded to 11.
    font.setPixelSize(11);
    for (const Op& op : s.ops) {
        QPen pen(ToQColor(op.pen), 0);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.setBrush(ToQColor(op.brush));
        // QPainter's one-pixel outline adds a pixel to the width and height. A figure from 10 to
        // 30 gets a QRect 19 wide, and its outline covers columns 10 to 29.
        const QRect r(op.r.left, op.r.top, op.r.Width() - 1, op.r.Height() - 1);
        switch (op.kind) {
        case 0: p.drawRect(r); break;
        // The end comes from the figure, as the bottom right of r lies two pixels short of it each
        // way.
        case 1: p.drawLine(r.topLeft(), QPoint(op.r.right, op.r.bottom)); break;
        case 2: p.drawEllipse(r); break;
        case 3: {
            const QPoint pts[] = {{op.r.left, op.r.bottom}, {op.r.Centre().x, op.r.top}, {op.r.right, op.r.bottom}};
            p.drawPolygon(pts, 3);
            break;
        }
        // A fill has no outline to add a pixel, so it takes the full rectangle and not r.
        case 4: p.fillRect(ToQRect(op.r), ToQColor(op.brush)); break;
        case 5: {
            const QPoint pts[] = {{op.r.left, op.r.top}, {op.r.right, op.r.top}, {op.r.left, op.r.bottom}, {op.r.right, op.r.bottom}};
            p.drawPolyline(pts, 4);
            break;
        }
        // Radii of 4 match the layer's corner size of 8 by 8, which is the full width and height
        // of the corner ellipse.
        case 6: p.drawRoundedRect(r, 4, 4); break;
        // Qt counts sixteenths of a degree anticlockwise from three o'clock, so this is the
        // quarter from right to top, like the layer's two end points.
        case 7: p.drawPie(r, 0, 90 * 16); break;
        }
    }
    p.setFont(font);
    p.setPen(Qt::black);
    QFontMetrics metrics(font);
    for (const auto& [at, text] : s.texts)
        p.drawText(at.x, at.y + metrics.ascent(), QString::fromStdString(text));
}

void LayerAgainstQPainter(benchmark::State& state)
{
    const Scene scene = MakeScene();
    QImage image(1600, 1000, QImage::Format_RGB32);
    using Clock = std::chrono::steady_clock;
    Clock::duration layer{}, plain{};
    for (auto _ : state) {
        image.fill(Qt::white);
        auto t0 = Clock::now();
        DrawWithLayer(image, scene);
        auto t1 = Clock::now();
        // Cleared between the two timed stretches, so both start on white and neither pays for the
        // fill.
        image.fill(Qt::white);
        auto t2 = Clock::now();
        DrawWithQPainter(image, scene);
        auto t3 = Clock::now();
        layer += t1 - t0;
        plain += t3 - t2;
        benchmark::DoNotOptimize(image.constBits());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["layer_ms"] = std::chrono::duration<double, std::milli>(layer).count() / n;
    state.counters["qpainter_ms"] = std::chrono::duration<double, std::milli>(plain).count() / n;
    // A ratio of the totals, so slow iterations weigh more: 30 ms against 20 ms gives 1.5.
    state.counters["ratio"] = std::chrono::duration<double>(layer).count() / std::chrono::duration<double>(plain).count();
}

}  // namespace

BENCHMARK(LayerAgainstQPainter)->Unit(benchmark::kMillisecond)->MinTime(2.0);
