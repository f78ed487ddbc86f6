// A map window of 1,000 bound controls on its Qt host (offscreen): a full repaint should cost at
// most 1.5 times plain QPainter drawing the same rectangles and texts and fit in one frame
// (16 ms), and a value reported by a device should reach the control's repaint within a frame.
#include "../BoundNetwork.h"

#include "controls/cCVSContinuousControl.h"
#include "controls/cCVSDiscreteControl.h"
#include "gfx/ui/QtGfx.h"
#include "mapwin/MapObjectFactory.h"
#include "mapwin/ValueText.h"
#include "mapwin/cCVSObjectList.h"
#include "model/PossessionNotice.h"
#include "uikit/ui/QtScrollViewHost.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace korvalin {
namespace {

constexpr int kControls = 1000;
constexpr int kColumns = 50;
constexpr int kWidth = 36, kHeight = 56, kPitchX = 40, kPitchY = 60;
constexpr gfx::Colour kBody = gfx::Rgb(200, 200, 200);
constexpr gfx::Colour kKnob = gfx::Rgb(0, 0, 160);
constexpr gfx::Colour kOn = gfx::Rgb(0, 170, 0);

/// The text a control shows under its body.
std::string Caption(double value)
{
    mapwin::ValueTextFormat format;
    format.value = value;
    return mapwin::FormatValueWithUnits(format);
}

/// Where the body, the knob and the caption of a control in `r` lie.
struct ControlLayout {
    explicit ControlLayout(const gfx::Rect& r, double fraction)
        : body{r.left, r.top, r.right, r.bottom - 14},
          knob{r.left, body.bottom - static_cast<int>(fraction * (body.Height() - 6)) - 6, r.right,
               body.bottom - static_cast<int>(fraction * (body.Height() - 6))},
          caption{r.left, r.bottom - 13}
    {
    }
    gfx::Rect body, knob;
    gfx::Point caption;
};

/// A fader drawn as a body, a knob at its position and its value as text.
struct PaintedFader : controls::cCVSContinuousControl {
    int GetKind() const override { return mapwin::kMapFader; }
    std::int32_t GetDescriptorCode() const override { return 256; }
    void Draw(gfx::DeviceContext& dc, diagram::Point offset) override
    {
        const ControlLayout at(ItemRect(), PositionFraction(current));
        dc.FillSolidRect(at.body, kBody);
        dc.FillSolidRect(at.knob, kKnob);
        dc.TextOut(at.caption, Caption(current));
        cCVSContinuousControl::Draw(dc, offset);
    }
};
/// A switch drawn as a body lit when on and its state as text.
struct PaintedSwitch : controls::cCVSDiscreteControl {
    int GetKind() const override { return mapwin::kMapSwitch; }
    std::int32_t GetDescriptorCode() const override { return 0; }
    std::int16_t GetDescriptorCount() const override { return 2; }
    void Draw(gfx::DeviceContext& dc, diagram::Point offset) override
    {
        const ControlLayout at(ItemRect(), currentState != 0 ? 1.0 : 0.0);
        dc.FillSolidRect(at.body, currentState != 0 ? kOn : kBody);
        dc.FillSolidRect(at.knob, kKnob);
        dc.TextOut(at.caption, Caption(currentState));
        cCVSDiscreteControl::Draw(dc, offset);
    }
};

/// The window-free view of the page: what the host repaints.
class PageView : public uikit::ScrollView {
public:
    explicit PageView(mapwin::cCVSObjectList& page) : page_(page) {}
    void OnDraw(gfx::DeviceContext& dc) override
    {
        page_.Draw(dc, {});
        ++paints;
    }
    int paints = 0;

private:
    mapwin::cCVSObjectList& page_;
};

int argc = 1;
char arg0[] = "bench_mapwin_ui";
char* argv[] = {arg0, nullptr};

struct BigWindow {
    BigWindow()
    {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        app = std::make_unique<QApplication>(argc, argv);
        mapwin::RegisterMapObjectType(mapwin::kMapFader, [] { return new PaintedFader; });
        mapwin::RegisterMapObjectType(mapwin::kMapSwitch, [] { return new PaintedSwitch; });
        page = std::make_unique<mapwin::cCVSObjectList>();
        values.FillPage<PaintedFader, PaintedSwitch>(*page, kControls, kColumns, {kPitchX, kPitchY}, {kWidth, kHeight});
        view = std::make_unique<PageView>(*page);
        const gfx::Size size{kColumns * kPitchX, (kControls / kColumns) * kPitchY};
        view->SetScrollSizes(size);
        host = std::make_unique<uikit::ui::QtScrollViewHost>(*view);
        host->resize(size.cx + 20, size.cy + 20);
        host->show();
        page->AttachView(view.get());
        QApplication::processEvents();
    }
    ~BigWindow()
    {
        page->AttachView(nullptr);
        host.reset();
        view.reset();
        page.reset();
    }
    std::unique_ptr<QApplication> app;
    BoundNetwork values;
    std::unique_ptr<mapwin::cCVSObjectList> page;
    std::unique_ptr<PageView> view;
    std::unique_ptr<uikit::ui::QtScrollViewHost> host;
};

BigWindow& Window()
{
    static BigWindow window;
    return window;
}

void BM_RepaintThroughHost(benchmark::State& state)
{
    QWidget& viewport = Window().host->Viewport();
    QImage image(viewport.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        viewport.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_RepaintThroughHost)->Unit(benchmark::kMillisecond);

/// The same rectangles and texts drawn straight with a QPainter: the floor the host is held to.
void BM_RepaintPlainQPainter(benchmark::State& state)
{
    BigWindow& window = Window();
    QImage image(window.host->Viewport().size(), QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        const QFontMetrics metrics = painter.fontMetrics();
        for (diagram::CDiagramItem* item : window.page->ItemList()) {
            gfx::Rect r;
            item->GetRect(r);
            double value = 0, fraction = 0;
            gfx::Colour body = kBody;
            if (auto* f = dynamic_cast<PaintedFader*>(item)) {
                value = f->current;
                fraction = f->PositionFraction(f->current);
            } else if (auto* s = dynamic_cast<PaintedSwitch*>(item)) {
                value = s->currentState;
                fraction = s->currentState != 0 ? 1.0 : 0.0;
                body = s->currentState != 0 ? kOn : kBody;
            }
            const ControlLayout at(r, fraction);
            painter.fillRect(gfx::ToQRect(at.body), gfx::ToQColor(body));
            painter.fillRect(gfx::ToQRect(at.knob), gfx::ToQColor(kKnob));
            painter.drawText(at.caption.x, at.caption.y + metrics.ascent(), QString::fromStdString(Caption(value)));
        }
    }
    benchmark::DoNotOptimize(image.constBits());
}
BENCHMARK(BM_RepaintPlainQPainter)->Unit(benchmark::kMillisecond);

/// A level reported by a device, as the network's report path delivers it, until the window
/// has repainted the fader bound to it.
void BM_DeviceValueToScreen(benchmark::State& state)
{
    BigWindow& window = Window();
    CCOMManagedContinuous& level = *window.values.continuous.front();
    double low = 0, high = 0;
    level.law.GetValueRange(low, high);
    bool up = false;
    for (auto _ : state) {
        const int before = window.view->paints;
        up = !up;
        level.law.SetValue(up ? high : low);
        PossessionValueNotice changed(kNoticeValueChanged, 0);
        changed.isReal = 1;
        changed.realValue = level.law.GetValue();
        level.NotifyHolders(changed, nullptr, true, true);
        QApplication::processEvents();
        if (window.view->paints == before) {
            state.SkipWithError("the fader was not repainted");
            break;
        }
    }
}
BENCHMARK(BM_DeviceValueToScreen)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvalin
