// A map window of 1,000 of the program's own faders and switches, bound to the values of 20
// devices, in Operate mode on its Qt host (offscreen): a full repaint through the map view and
// the device context should cost at most 1.5 times plain QPainter drawing the same shapes on a
// widget of the same size, and fit in one frame (16 ms); a value reported by a device should
// reach the control's repaint within a frame.
#include "classlib/LoadClassLibrary.h"
#include "controls/ControlClasses.h"
#include "controls/cCVSFader.h"
#include "controls/cCVSSwitch.h"
#include "document/DocClasses.h"
#include "document/DocCommands.h"
#include "document/KorvalinDoc.h"
#include "document/MapWindowRecord.h"
#include "gfx/ui/QtGfx.h"
#include "mapwin/MapWinClasses.h"
#include "mapwin/cCVSObjectList.h"
#include "mapwin/ui/MapWindow.h"
#include "mapwin/view/CCVSView.h"
#include "mapwin/view/CMAPFrame.h"
#include "mapwin/view/MapViewClasses.h"
#include "mapwin/view/MapViewCommands.h"
#include "model/ModelClasses.h"
#include "model/PossessionNotice.h"
#include "network/NetworkClasses.h"
#include "network/NetworkInfo.h"
#include "platform/RecordingUiServices.h"
#include "uikit/ui/QtScrollViewHost.h"
#include "values/LawTable.h"
#include "values/ValueClasses.h"
#include "values/ValueKinds.h"
#include "bench/ui/QtBench.h"

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace korvalin {
namespace {

const int kControls = bench::SmokeSize(1000, 100);
const int kDevices = bench::SmokeSize(20, 2);
constexpr int kColumns = 50;
constexpr int kPitchX = 40, kPitchY = 60;
constexpr gfx::Size kFaderSize{30, 56}, kSwitchSize{20, 20};

/// One shape of the page as plain QPainter code draws it: a filled rectangle, a line in a pen,
/// or a polygon outlined in a pen and filled with a colour.
struct Shape {
    enum Kind { Fill, Line, Polygon };
    explicit Shape(Kind k) : kind(k) {}
    Kind kind;
    QRect rect;
    QLine line;
    QPolygon polygon;
    int pen = 0;  // index into PageShapes::pens
    QColor colour;
    Qt::FillRule rule = Qt::OddEvenFill;
};

/// The shapes the map view draws, taken down through the program's drawing interface: what
/// the plain painter draws in the same order. A call the page makes that the list cannot
/// hold is counted, so the reference never silently draws less than the view.
class PageShapes : public gfx::DeviceContext {
public:
    explicit PageShapes(gfx::Size size) : size_(size) {}

    gfx::Rect DeviceBounds() const override { return {0, 0, size_.cx, size_.cy}; }
    void LineTo(gfx::Point p) override
    {
        const gfx::Point from = LogicalToDevice(State().position), to = LogicalToDevice(p);
        MoveTo(p);
        if (!PlainPen())
            return;
        Shape s{Shape::Line};
        s.line = QLine(from.x, from.y, to.x, to.y);
        s.pen = PenIndex();
        shapes.push_back(std::move(s));
    }
    void Polygon(std::span<const gfx::Point> points) override
    {
        if (!PlainPen() || State().brush.style != gfx::BrushStyle::Solid) {
            ++unsupported;
            return;
        }
        Shape s{Shape::Polygon};
        for (gfx::Point p : points) {
            const gfx::Point d = LogicalToDevice(p);
            s.polygon << QPoint(d.x, d.y);
        }
        s.pen = PenIndex();
        s.colour = gfx::ToQColor(State().brush.colour);
        s.rule = State().fillMode == gfx::FillMode::Winding ? Qt::WindingFill : Qt::OddEvenFill;
        shapes.push_back(std::move(s));
    }
    void FillRect(const gfx::Rect& r, const gfx::Brush& brush) override
    {
        if (brush.style != gfx::BrushStyle::Solid) {
            ++unsupported;
            return;
        }
        const gfx::Rect d = GetMapping().ToDevice(r.Normalized());
        if (d.IsEmpty())
            return;
        Shape s{Shape::Fill};
        s.rect = QRect(d.left, d.top, d.Width(), d.Height());
        s.colour = gfx::ToQColor(brush.colour);
        shapes.push_back(std::move(s));
    }

    void Polyline(std::span<const gfx::Point>) override { ++unsupported; }
    void Rectangle(const gfx::Rect&) override { ++unsupported; }
    void RoundRect(const gfx::Rect&, gfx::Size) override { ++unsupported; }
    void Ellipse(const gfx::Rect&) override { ++unsupported; }
    void Arc(const gfx::Rect&, gfx::Point, gfx::Point) override { ++unsupported; }
    void Chord(const gfx::Rect&, gfx::Point, gfx::Point) override { ++unsupported; }
    void Pie(const gfx::Rect&, gfx::Point, gfx::Point) override { ++unsupported; }
    gfx::Colour SetPixel(gfx::Point, gfx::Colour c) override
    {
        ++unsupported;
        return c;
    }
    gfx::Colour GetPixel(gfx::Point) const override { return 0xFFFFFFFF; }
    void PatBlt(const gfx::Rect&, gfx::PatternOp) override { ++unsupported; }
    void DrawFocusRect(const gfx::Rect&) override { ++unsupported; }
    gfx::Size GetTextExtent(std::string_view) const override { return {}; }
    gfx::TextMetrics GetTextMetrics() const override { return {}; }
    void DrawBitmap(const gfx::Bitmap&, const gfx::Rect&, const gfx::Rect&, gfx::BlitOp) override { ++unsupported; }
    using DeviceContext::DrawBitmap;
    void DrawTransparentBitmap(const gfx::Bitmap&, const gfx::Rect&, const gfx::Rect&, gfx::Colour) override
    {
        ++unsupported;
    }

    std::vector<Shape> shapes;
    std::vector<QPen> pens;
    int unsupported = 0;

protected:
    void DrawTextRun(gfx::Point, std::string_view, const gfx::Rect*) override { ++unsupported; }

private:
    bool PlainPen()
    {
        const gfx::DrawState& s = State();
        if (s.rasterOp != gfx::RasterOp::CopyPen || s.pen.width > 1 ||
            (s.pen.style != gfx::PenStyle::Solid && s.pen.style != gfx::PenStyle::Null)) {
            ++unsupported;
            return false;
        }
        return true;
    }
    // Pens are made once, as plain painting code keeps its pens.
    int PenIndex()
    {
        const gfx::Pen& p = State().pen;
        QPen pen(Qt::NoPen);
        if (p.style != gfx::PenStyle::Null) {
            pen = QPen(gfx::ToQColor(p.colour), 0);
            pen.setCapStyle(Qt::FlatCap);
            pen.setJoinStyle(Qt::MiterJoin);
        }
        for (std::size_t i = 0; i < pens.size(); ++i)
            if (pens[i] == pen)
                return static_cast<int>(i);
        pens.push_back(pen);
        return static_cast<int>(pens.size() - 1);
    }

    gfx::Size size_;
};

/// The reference: a widget that draws the page's shapes straight with a QPainter.
class PlainPage : public QWidget {
public:
    explicit PlainPage(const PageShapes& page) : page_(page) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        int pen = -1;
        for (const Shape& s : page_.shapes) {
            switch (s.kind) {
            case Shape::Fill: painter.fillRect(s.rect, s.colour); break;
            case Shape::Line:
                if (s.pen != pen)
                    painter.setPen(page_.pens[static_cast<std::size_t>(pen = s.pen)]);
                painter.drawLine(s.line);
                break;
            case Shape::Polygon:
                if (s.pen != pen)
                    painter.setPen(page_.pens[static_cast<std::size_t>(pen = s.pen)]);
                painter.setBrush(s.colour);
                painter.drawPolygon(s.polygon, s.rule);
                break;
            }
        }
    }

private:
    const PageShapes& page_;
};

/// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

/// A new design of 20 devices from the shipped library and a map window whose page holds 1,000
/// controls in rows of 50: faders on continuous values and switches on discrete ones, taking
/// turns, each bound to its own value where there are enough; the page in Operate mode.
struct ShowPage {
    ShowPage()
    {
        platform::SetUi(&ui);
        RegisterModelClasses();
        RegisterValueClasses();
        RegisterNetworkClasses();
        RegisterDocClasses();
        RegisterMapWindowClasses();
        RegisterMapViewClasses();
        RegisterControlClasses();
        laws.BuildLawTable();
        LoadClassLibrary(library, {KORVALIN_BINARY_DIR "/bin", {}, {}});
        library.CompleteLoad();
        doc = std::make_unique<CAPPKorvalinDoc>(&library);
        doc->OnNewDocument();
        SetDesignRegistry(&doc->Registry());
        for (int d = 0; d < kDevices; ++d)
            doc->Network()->CreateDevice(773, CAES24Path("", "D" + std::to_string(d), ""));
        for (CCOMManagedAES24Link* v : doc->Network()->GetValues())
            if (auto* c = dynamic_cast<CCOMManagedContinuous*>(v))
                continuous.push_back(c);
            else
                discrete.push_back(v);

        doc->RouteCommand(doc_cmd::kNewWindow);
        window = mapwin::ui::OpenMapWindow(nullptr, *doc, *doc->nextFrameRecord, nullptr);
        view = &window->Frame().ViewAt(0);
        mapwin::cCVSObjectList& page = *view->Container();
        page.snapToGrid = 0;
        for (int i = 0; i < kControls; ++i) {
            const auto n = static_cast<std::size_t>(i / 2);
            const int x = (i % kColumns) * kPitchX, y = (i / kColumns) * kPitchY;
            mapwin::cCVSControl* c = nullptr;
            if (i % 2 == 0) {
                auto* fader = new controls::cCVSFader;
                fader->AssignIdentity(continuous[n % continuous.size()]->GetIdentity());
                fader->SetRect({x, y, x + kFaderSize.cx, y + kFaderSize.cy});
                c = fader;
            } else {
                auto* button = new controls::cCVSSwitch;
                button->AssignIdentity(discrete[n % discrete.size()]->GetIdentity());
                button->SetRect({x, y, x + kSwitchSize.cx, y + kSwitchSize.cy});
                c = button;
            }
            page.AddItem(c, {});
            c->AttachView(view);
        }
        // Values spread over their ranges, so the thumbs and lamps do not all stand alike.
        for (std::size_t i = 0; i < continuous.size(); ++i) {
            double low = 0, high = 0;
            continuous[i]->law.GetPositionRange(low, high);
            continuous[i]->law.SetPosition(low + (high - low) * static_cast<double>(i % 7) / 6);
            Changed(*continuous[i]);
        }
        view->RouteCommand(mapwin::view_cmd::kOperate);
        window->resize(kColumns * kPitchX + 60, (kControls / kColumns) * kPitchY + 120);
        window->show();
        QApplication::processEvents();
        viewport = &Host().Viewport();
        viewport->installEventFilter(&paints);
    }
    ~ShowPage()
    {
        if (doc)
            mapwin::ui::CloseMapWindows(*doc);
        doc.reset();
        SetDesignRegistry(nullptr);
        library.RemoveAll();
        laws.Clear();
        platform::SetUi(nullptr);
    }
    ShowPage(const ShowPage&) = delete;
    ShowPage& operator=(const ShowPage&) = delete;

    uikit::ui::QtScrollViewHost& Host() { return window->HostAt(0); }
    /// Whether the viewport shows the whole page.
    bool ShowsWholePage() const
    {
        return viewport->width() >= kColumns * kPitchX && viewport->height() >= (kControls / kColumns) * kPitchY;
    }

    /// Tells the value's holders that it changed, as the network's report path does.
    static void Changed(CCOMManagedContinuous& value)
    {
        PossessionValueNotice changed(kNoticeValueChanged, 0);
        changed.isReal = 1;
        changed.realValue = value.law.GetValue();
        value.NotifyHolders(changed, nullptr, true, true);
    }

    platform::RecordingUiServices ui;
    LawTable laws;
    PRSInfo library;
    std::unique_ptr<CAPPKorvalinDoc> doc;
    std::vector<CCOMManagedContinuous*> continuous;
    std::vector<CCOMManagedAES24Link*> discrete;
    mapwin::ui::MapWindow* window = nullptr;
    mapwin::CCVSView* view = nullptr;
    QWidget* viewport = nullptr;
    PaintCounter paints;
};

ShowPage& Window()
{
    return bench::SharedUntilQtEnds<ShowPage>();
}

void BM_RepaintThroughHost(benchmark::State& state)
{
    ShowPage& window = Window();
    if (!window.ShowsWholePage()) {
        state.SkipWithError("the window does not show the whole page");
        return;
    }
    QImage image(window.viewport->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        window.viewport->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_RepaintThroughHost)->Unit(benchmark::kMillisecond);

/// The same shapes drawn straight with a QPainter on a widget of the viewport's size: the floor
/// the host is held to. `differing_pixels` compares its picture with the host's (0: the same
/// picture); `shapes` counts what it draws.
void BM_RepaintPlainQPainter(benchmark::State& state)
{
    ShowPage& window = Window();
    const QSize size = window.viewport->size();
    PageShapes shapes({size.width(), size.height()});
    window.view->OnPaint(shapes);
    if (shapes.unsupported != 0) {
        state.SkipWithError("the page draws what the plain painter does not");
        return;
    }
    PlainPage plain(shapes);
    plain.resize(size);
    QImage host(size, QImage::Format_RGB32), image(size, QImage::Format_RGB32);
    window.viewport->render(&host);
    for (auto _ : state) {
        plain.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    std::int64_t differing = 0;
    for (int y = 0; y < size.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(host.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < size.width(); ++x)
            differing += (a[x] & 0xFFFFFF) != (b[x] & 0xFFFFFF) ? 1 : 0;
    }
    state.counters["differing_pixels"] = static_cast<double>(differing);
    state.counters["shapes"] = static_cast<double>(shapes.shapes.size());
    if (const char* grab = std::getenv("KORVALIN_BENCH_GRAB"))
        host.save(QString::fromLocal8Bit(grab));
}
BENCHMARK(BM_RepaintPlainQPainter)->Unit(benchmark::kMillisecond);

/// A level reported by a device, as the network's report path delivers it, until the window
/// has repainted the fader bound to it.
void BM_DeviceValueToScreen(benchmark::State& state)
{
    ShowPage& window = Window();
    CCOMManagedContinuous& level = *window.continuous.front();
    double low = 0, high = 0;
    level.law.GetValueRange(low, high);
    bool up = false;
    for (auto _ : state) {
        const int before = window.paints.paints;
        up = !up;
        level.law.SetValue(up ? high : low);
        ShowPage::Changed(level);
        QApplication::processEvents();
        if (window.paints.paints == before) {
            state.SkipWithError("the fader was not repainted");
            break;
        }
    }
}
BENCHMARK(BM_DeviceValueToScreen)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvalin
