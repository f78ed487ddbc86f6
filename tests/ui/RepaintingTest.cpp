// What the designer puts on the screen with the example open, seen through the pixels the
// windows flushed rather than through a fresh paint: a control dragged out of a panel, onto a
// map window or elsewhere, is still drawn in the panel; the macro creation window made full size
// shows its layout on one ground, framed apart from the panel's white page; and while nothing
// changes the designer paints nothing.
#include "ExampleOnScreen.h"
#include "tests/support/ui/ScreenPixels.h"

#include "mapwin/cCVSObjectList.h"
#include "mapwin/view/CCVSDataSet.h"
#include "mapwin/view/CCVSView.h"
#include "mapwin/view/MapViewCommands.h"
#include "mapwin/ui/MapWindow.h"
#include "ui/MainFrameBars.h"
#include "ui/MainWindow.h"

#include <QColor>
#include <QImage>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <map>

namespace korvalin {
namespace {

using namespace korvalin::testing;
using test::OnScreen;

const std::filesystem::path& Pictures()
{
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::path(KORVALIN_PICTURE_DIR) / "repainting";
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

void Mouse(QWidget& on, QEvent::Type type, QPoint at, Qt::MouseButtons held)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), on.mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(&on, &event);
}

class Repainting : public ExampleOnScreen {
protected:
    Repainting() : ExampleOnScreen("repainting") {}
    /// Puts the design window's frame at `place` in the main window's client area.
    void Place(QWidget& window, const QRect& place)
    {
        for (QMdiSubWindow* sub : Client().subWindowList())
            if (sub->widget() == &window) {
                sub->showNormal();
                sub->setGeometry(place);
            }
        QApplication::processEvents();
    }
};

TEST_F(Repainting, AControlDraggedOutOfAPanelStaysDrawnInThePanel)
{
    ASSERT_TRUE(Choose(*main_, QStringLiteral("Design"), QStringLiteral("New Window")));
    QMdiSubWindow* newest = Client().currentSubWindow();
    auto* map = newest ? dynamic_cast<mapwin::ui::MapWindow*>(newest->widget()) : nullptr;
    ASSERT_NE(map, nullptr);
    cfgwin::ui::ConfigWindow* config = Configuration();
    ASSERT_NE(config, nullptr);
    auto* panel = dynamic_cast<mapwin::ui::MapWindow*>(PanelOf(*config, "Gain"));
    ASSERT_NE(panel, nullptr);
    const QRect client = ClientRect();
    Place(*config, QRect(0, client.height() / 2, client.width(), client.height() / 2));
    Place(*panel, QRect(0, 0, client.width() / 2, client.height() / 2));
    Place(*map, QRect(client.width() / 2, 0, client.width() / 2, client.height() / 2));
    map->Frame().ViewAt(0).RouteCommand(mapwin::view_cmd::kDesign);
    mapwin::CCVSView& view = panel->Frame().ViewAt(0);
    view.RouteCommand(mapwin::view_cmd::kDesign);
    mapwin::cCVSObjectList& page = *view.Container();
    ASSERT_EQ(page.mode, mapwin::kModeCopy) << "a panel's controls are copied from, not moved";
    ASSERT_FALSE(page.ItemList().empty());
    diagram::CDiagramItem* control = page.ItemList().front();
    const std::size_t onMap = map->Frame().ViewAt(0).Container()->ItemList().size();

    QWidget& from = panel->HostAt(0).Viewport();
    QWidget& to = map->HostAt(0).Viewport();
    const gfx::Rect placed = control->ItemRect();
    const gfx::Point scroll = view.ScrollPosition();
    const QPoint grip((placed.left + placed.right) / 2 - scroll.x, (placed.top + placed.bottom) / 2 - scroll.y);
    // A click selects the control: the picture the drag must leave behind.
    Mouse(from, QEvent::MouseButtonPress, grip, Qt::LeftButton);
    Mouse(from, QEvent::MouseButtonRelease, grip, Qt::NoButton);
    const QImage before = OnScreen(from);
    before.save(QString::fromStdString((Pictures() / "panel-before-drag.png").string()));

    struct Drop {
        const char* where;
        QWidget* onto;
        bool copied;
    };
    for (const Drop& d :
         {Drop{"onto the map window", &to, true}, Drop{"onto the configuration window", config, false}}) {
        SCOPED_TRACE(d.where);
        const QPoint drop = from.mapFromGlobal(d.onto->mapToGlobal(QPoint(60, 60)));
        Mouse(from, QEvent::MouseButtonPress, grip, Qt::LeftButton);
        Mouse(from, QEvent::MouseMove, grip + QPoint(20, 10), Qt::LeftButton);
        QApplication::processEvents();
        Mouse(from, QEvent::MouseMove, drop, Qt::LeftButton);
        QApplication::processEvents();
        // The panel's grid is not the map's: the designer offers to change the map's, and is
        // told no.
        ModalUser user;
        if (d.copied)
            user.Then(Box(QStringLiteral("The object(s) you are placing"), QMessageBox::No));
        Mouse(from, QEvent::MouseButtonRelease, drop, Qt::NoButton);
        EXPECT_TRUE(user.Done());
        EXPECT_EQ(map->Frame().ViewAt(0).Container()->ItemList().size(), onMap + 1) << "the map window took one copy";
        EXPECT_EQ(control->ItemRect(), placed) << "the control stays in the panel";
        const QImage after = OnScreen(from);
        const std::string name = d.copied ? "panel-after-drag-to-map.png" : "panel-after-drag-elsewhere.png";
        after.save(QString::fromStdString((Pictures() / name).string()));
        EXPECT_TRUE(after == before) << "the panel still shows the control where it was";
    }
}

/// Counts the paint events of every widget, by widget, while it lives.
class PaintCounter : public QObject {
public:
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    std::map<QString, int> painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            const auto* widget = static_cast<QWidget*>(watched);
            ++painted[QString::fromLatin1(widget->metaObject()->className()) + " " + widget->objectName()];
        }
        return false;
    }
};

TEST_F(Repainting, NothingIsPaintedWhileNothingChanges)
{
    // The bars' periodic pass is the heartbeat of an idle designer: the test counts its rounds,
    // not the time they take.
    const QList<QTimer*> timers = main_->Bars().findChildren<QTimer*>(Qt::FindDirectChildrenOnly);
    ASSERT_FALSE(timers.empty());
    int rounds = 0;
    for (QTimer* timer : timers)
        QObject::connect(timer, &QTimer::timeout, &Client(), [&rounds] { ++rounds; });
    auto waitRounds = [&](int n) {
        const int until = rounds + n;
        return WaitFor([&] { return rounds >= until; }, 60000);
    };
    // What opening the example set off has been painted after a few rounds.
    ASSERT_TRUE(waitRounds(3));
    PaintCounter counter;
    ASSERT_TRUE(waitRounds(8));
    QString painted;
    for (const auto& [widget, count] : counter.painted)
        painted += widget + ": " + QString::number(count) + "; ";
    EXPECT_TRUE(counter.painted.empty()) << painted.toStdString();
}

/// The colour most of the picture has.
QRgb Ground(const QImage& picture)
{
    std::map<QRgb, int> colours;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ++colours[picture.pixel(x, y)];
    const auto most = [](const auto& a, const auto& b) { return a.second < b.second; };
    return std::max_element(colours.begin(), colours.end(), most)->first;
}

int Lightness(QRgb colour)
{
    return QColor(colour).lightness();
}

TEST_F(Repainting, TheMacroWindowsLayoutMadeFullSizeHasOneGroundFramedApartFromThePanel)
{
    App().Document().Network()->SelectDevice(&Rack());
    ASSERT_TRUE(Choose(*main_, QStringLiteral("View"), QStringLiteral("Macro Creation View")));
    auto* macro = ChildOfKind<cfgwin::ui::MacroWindow>();
    ASSERT_NE(macro, nullptr);
    const int opened = macro->LayoutHost().Viewport().width();
    ASSERT_TRUE(Choose(*main_, QStringLiteral("Design"), QStringLiteral("Make Full Size")));
    QWidget& layout = macro->LayoutHost().Viewport();
    QWidget& panel = macro->PanelHost().Viewport();
    ASSERT_GT(layout.width(), opened) << "the layout grew with the window";
    const QImage window = OnScreen(*macro);
    window.save(QString::fromStdString((Pictures() / "macro-window-full-size.png").string()));

    // The layout is its tiled ground and the grid's dots across its whole width: the tile's two
    // near greys, nothing of the panel's white.
    const QImage ground = OnScreen(layout);
    ground.save(QString::fromStdString((Pictures() / "macro-layout-full-size.png").string()));
    std::map<QRgb, int> light;
    for (int y = 0; y < ground.height(); ++y)
        for (int x = 0; x < ground.width(); ++x)
            if (Lightness(ground.pixel(x, y)) > 64)
                ++light[ground.pixel(x, y)];
    const QRgb tile = Ground(ground);
    EXPECT_LE(light.size(), 2u);
    for (const auto& [colour, count] : light)
        EXPECT_LT(std::abs(Lightness(colour) - Lightness(tile)), 32) << std::hex << colour << " beside " << tile;

    // Between the layout's ground and the panel's white page a dark edge shows where one pane
    // ends and the next begins, as the splitter's pane borders draw it.
    const QRgb page = Ground(OnScreen(panel));
    ASSERT_NE(page, tile);
    const int row = layout.height() / 2;
    const int from = layout.mapTo(macro, QPoint(layout.width(), row)).x();
    const int to = panel.mapTo(macro, QPoint(0, row)).x();
    const int y = layout.mapTo(macro, QPoint(0, row)).y();
    ASSERT_LT(from, to);
    int darkest = 255;
    for (int x = from; x < to; ++x)
        darkest = std::min(darkest, Lightness(window.pixel(x, y)));
    EXPECT_LT(darkest, std::min(Lightness(tile), Lightness(page)) - 40) << "between x " << from << " and " << to;
}

}  // namespace
}  // namespace korvalin
