// The map window through its real widgets (offscreen): a tab that does not paint its page, a
// click on the widget that places an object elsewhere than under the pointer, or a new tab the
// window does not show would leave the user laying out controls blind.
#include "../MapViewFixture.h"
#include "MapDrag.h"

#include "controls/cCVSDropListBox.h"
#include "controls/cCVSParamPresetBar.h"
#include "mapwin/ui/MapPrinting.h"
#include "mapwin/ui/MapWindow.h"
#include "mapwin/view/CMAPFrame.h"
#include "mapwin/view/MapViewCommands.h"
#include "uikit/ui/QtScrollViewHost.h"
#include "uikit/ui/QtWindowHost.h"
#include "values/ManagedValue.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPrinter>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace korvalin::test {
namespace {

// QApplication takes argc by reference and goes on using argv for as long as it lives, so both sit
// at file scope. Each test builds its own application on the stack from them, and it is gone
// before the next test builds another.
int argc = 1;
char arg0[] = "mapview_ui_tests";
char* argv[] = {arg0, nullptr};

using MapWindowTest = MapDesignTest;

// Drives one window by routed commands and by mouse events on its viewport, then reads the result
// back from the page, the widgets and grabbed pixels. The inner block destroys the window while
// the document and its registry still exist.
TEST_F(MapWindowTest, PlacesWhereClickedAddsTabsAndPaintsThePage)
{
    QApplication app{argc, argv};
    auto doc = NewDesign(1);
    // The registry belongs to the document, so the pointer set here must not outlive it: the test
    // ends by destroying the document and then setting the pointer back to null.
    SetDesignRegistry(&doc->Registry());
    {
        mapwin::ui::MapWindow window(*doc, *doc->records.at(0));
        window.resize(480, 360);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        mapwin::CCVSView& view = window.Frame().ViewAt(0);
        mapwin::CCVSDataSet& page = *view.DataSet();
        // With the snap off, the object's corner can be compared with the click point to the pixel
        // instead of with a nearby grid point.
        page.Container().snapToGrid = 0;

        // The command chooses what to place and the next click on the viewport says where. The
        // cast below requires that this number yields a TestFader.
        view.RouteCommand(32807);
        QWidget* viewport = &window.HostAt(0).Viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(40, 30));
        ASSERT_EQ(page.Container().ItemList().size(), 1u);
        gfx::Rect r;
        page.Container().ItemList()[0]->GetRect(r);
        // The click point becomes the top left corner of the new control, not its centre. The page
        // is not scrolled, so viewport and page coordinates agree here.
        EXPECT_EQ(std::make_pair(r.left, r.top), std::make_pair(40, 30));
        auto* placed = dynamic_cast<TestFader*>(page.Container().ItemList()[0]);
        ASSERT_NE(placed, nullptr);
        // Bound to the design's level before the grab, so that the pictures show a control with a
        // value behind it.
        placed->AssignIdentity(Level(*doc)->GetIdentity());

        // The page paints: grid dots on white, the control over them.
        QImage shown = viewport->grab().toImage();
        // The pictures are there for a person to look at; the checks read the grabbed images in
        // memory. Creating the folder again when it already exists is not an error.
        const std::filesystem::path pictures = std::filesystem::path(KORVALIN_BINARY_DIR) / "pictures" / "mapview";
        std::filesystem::create_directories(pictures);
        shown.save(QString::fromStdString((pictures / "map-window.png").string()));
        // Both sample points lie above and to the left of the control at (40, 30), so they test
        // the page's own painting: (5, 5) falls between the grid dots and (10, 10) on one.
        EXPECT_EQ(shown.pixelColor(5, 5), QColor(Qt::white));
        EXPECT_EQ(shown.pixelColor(10, 10), QColor(Qt::black)) << "a grid dot";

        // One page fills the window: no tab bar until there is a second page to choose.
        EXPECT_FALSE(window.Tabs().tabBar()->isVisible());
        // Measures the top of the first page in window coordinates anew at each call, so the same
        // measure serves before and after the tab bar appears.
        const auto pageTop = [&window] { return window.HostAt(0).mapTo(&window, QPoint(0, 0)).y(); };
        // A hidden bar need not have been laid out, so its size hint stands for the height it
        // would take. Once the bar is visible, its real height is used instead.
        EXPECT_LT(pageTop(), window.Tabs().tabBar()->sizeHint().height()) << "the page takes the bar's place";
        window.grab().save(QString::fromStdString((pictures / "map-window-one-page.png").string()));
        // The new tab is asked for at the frame, not at the tab widget. The checks then require
        // the widget to have followed: two tabs, the new one current and carrying its own title.
        window.Frame().RouteCommand(mapwin::view_cmd::kNewTab);
        ASSERT_EQ(window.Tabs().count(), 2);
        EXPECT_TRUE(window.Tabs().tabBar()->isVisible());
        EXPECT_GE(pageTop(), window.Tabs().tabBar()->height()) << "the pages below the bar";
        window.grab().save(QString::fromStdString((pictures / "map-window-two-pages.png").string()));
        EXPECT_EQ(window.Tabs().currentIndex(), 1);
        EXPECT_EQ(window.Tabs().tabText(1).toStdString(), "Map Window 2");
        // The other direction: a tab chosen in the widget has to be written back to the document's
        // record.
        window.Tabs().setCurrentIndex(0);
        EXPECT_EQ(doc->records[0]->currentPage, 0);

        // Each tab wears its page's background colour: the new page's grey, and the first
        // page's red once it repainted in it.
        page.BackgroundColour = 0x0000FF;
        // repaint() paints before it returns, where update() would only queue a paint event; the
        // tab bar grabbed next depends on this paint having happened.
        viewport->repaint();
        QTabBar* bar = window.Tabs().tabBar();
        QImage tabs = bar->grab().toImage();
        tabs.save(QString::fromStdString((pictures / "map-window-tabs.png").string()));
        const QRect first = bar->tabRect(0), second = bar->tabRect(1);
        // Four pixels in from the tab's corner, to miss its edge and still hit the background: a
        // tab starting at (0, 0) is sampled at (4, 4).
        EXPECT_EQ(tabs.pixelColor(first.left() + 4, first.top() + 4), QColor(Qt::red));
        EXPECT_EQ(tabs.pixelColor(second.left() + 4, second.top() + 4), QColor(0xC0, 0xC0, 0xC0));
    }
    // Destroying the window marks its record as closed. This can only be checked here, after the
    // block has ended and before the document that holds the record goes.
    EXPECT_EQ(doc->records[0]->open, 0);
    doc.reset();
    SetDesignRegistry(nullptr);
}

// The designer's map windows and control panels are top-level windows of their own; a drag
// that only counted windows of its own top-level window would never reach another one.
TEST_F(MapWindowTest, ControlsDraggedIntoAnotherMapWindowAreCopiedThere)
{
    QApplication app{argc, argv};
    // The first round makes both map windows children of one widget, the second gives them no
    // parent. The drag and the expected result are the same in both, and each round has a document
    // of its own.
    for (const bool oneTopLevel : {true, false}) {
        SCOPED_TRACE(oneTopLevel ? "side by side in one top-level window" : "two top-level windows");
        auto doc = NewDesign(1);
        SetDesignRegistry(&doc->Registry());
        doc->currentUserLevel = 1;
        CMapWindowRecord& second = *doc->NewMapWindowRecord();
        // The second record needs a page of its own, since the right window's view 0 is the target
        // of the drop.
        second.AddPage(doc->NewMapPage());
        {
            QWidget top;
            auto* left = new mapwin::ui::MapWindow(*doc, *doc->records.at(0), oneTopLevel ? &top : nullptr);
            auto* right = new mapwin::ui::MapWindow(*doc, second, oneTopLevel ? &top : nullptr);
            // These own the windows only in the second round. In the first they stay empty, and
            // the parent widget deletes both windows as its children.
            std::unique_ptr<QWidget> ownLeft, ownRight;
            if (oneTopLevel) {
                auto* layout = new QHBoxLayout(&top);
                layout->addWidget(left);
                layout->addWidget(right);
                top.resize(800, 360);
                top.show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
            } else {
                ownLeft.reset(left);
                ownRight.reset(right);
                // The left window covers x from 0 to 390 and the right one starts at 420, so they
                // do not overlap and the drag has to cross a gap that belongs to neither.
                left->setGeometry(0, 0, 390, 360);
                right->setGeometry(420, 0, 390, 360);
                left->show();
                right->show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(left));
                ASSERT_TRUE(QTest::qWaitForWindowExposed(right));
            }
            mapwin::CCVSDataSet& from = *left->Frame().ViewAt(0).DataSet();
            mapwin::CCVSDataSet& to = *right->Frame().ViewAt(0).DataSet();
            from.Container().snapToGrid = to.Container().snapToGrid = 0;
            Place<TestFader>(from, Level(*doc), {20, 20, 60, 80});

            QWidget* source = &left->HostAt(0).Viewport();
            QWidget* target = &right->HostAt(0).Viewport();
            // While a button is held, mouse events keep going to the widget that was pressed. The
            // drop point is therefore given in the source's coordinates, by way of global ones,
            // and lies outside the source.
            const QPoint drop = source->mapFromGlobal(target->mapToGlobal(QPoint(70, 50)));
            DragSelection(source, QPoint(30, 30), drop);

            ASSERT_EQ(to.Container().ItemList().size(), 1u);
            // The control is gripped at (30, 30), 10 pixels right of and below its corner at (20,
            // 20). Dropped at (70, 50), its corner lands at (60, 40), and its size of 40 by 60
            // gives the far corner (100, 100).
            EXPECT_EQ(to.Container().ItemList()[0]->ItemRect(), (gfx::Rect{60, 40, 100, 100}));
            ASSERT_EQ(from.Container().ItemList().size(), 1u);
            // The original neither leaves its page nor moves, which is what makes the drop a copy.
            EXPECT_EQ(from.Container().ItemList()[0]->ItemRect(), (gfx::Rect{20, 20, 60, 80}));
        }
        doc.reset();
        SetDesignRegistry(nullptr);
    }
}

// Ctrl held down while a selection is dragged makes the drop a copy, and the cursor says so;
// Ctrl let go turns it back into a move before the mouse moves again.
TEST_F(MapWindowTest, CtrlPressedAndLetGoDuringADragTurnsItIntoACopyAndBack)
{
    QApplication app{argc, argv};
    auto doc = NewDesign(1);
    SetDesignRegistry(&doc->Registry());
    doc->currentUserLevel = 1;
    {
        mapwin::ui::MapWindow window(*doc, *doc->records.at(0));
        window.resize(480, 360);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        mapwin::CCVSDataSet& page = *window.Frame().ViewAt(0).DataSet();
        page.Container().snapToGrid = 0;
        Place<TestFader>(page, Level(*doc), {20, 20, 60, 80});
        QWidget* viewport = &window.HostAt(0).Viewport();
        viewport->setFocus();
        QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(30, 30));
        // A move has no button as its cause but lists the left one as still held, which tells a
        // drag from mere hovering. sendEvent() delivers it before returning, so the mode can be
        // checked at once.
        QMouseEvent moved(QEvent::MouseMove, QPointF(50, 50), viewport->mapToGlobal(QPointF(50, 50)), Qt::NoButton,
                          Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &moved);
        ASSERT_EQ(page.Container().mouseMode, diagram::kModeDragSelection);
        // The drag has to start as a move; otherwise the check after Ctrl goes down would prove
        // nothing.
        ASSERT_EQ(page.Container().copyDrag, 0);
        // No mouse move is sent between the key events and their checks, so the key events
        // themselves have to switch the flag.
        QTest::keyPress(viewport, Qt::Key_Control, Qt::ControlModifier);
        EXPECT_EQ(page.Container().copyDrag, 1) << "Ctrl down: a copy";
        QTest::keyRelease(viewport, Qt::Key_Control, Qt::NoModifier);
        EXPECT_EQ(page.Container().copyDrag, 0) << "Ctrl up: a move again";
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(50, 50));
        ASSERT_EQ(page.Container().ItemList().size(), 1u);
        // From the press at (30, 30) to the release at (50, 50) is 20 pixels each way, which takes
        // {20, 20, 60, 80} to {40, 40, 80, 100}. A single item on the page shows that the drop was
        // a move.
        EXPECT_EQ(page.Container().ItemList()[0]->ItemRect(), (gfx::Rect{40, 40, 80, 100}));
    }
    doc.reset();
    SetDesignRegistry(nullptr);
}

TEST_F(MapWindowTest, AParameterPresetBarPlacedInTheWindowRecallsTheStatePickedFromItsList)
{
    QApplication app{argc, argv};
    // The type is registered for this test alone. The last line takes it out again, after the
    // document and any bar on its pages are gone, so that later tests do not find it.
    mapwin::RegisterMapObjectType(mapwin::kMapParamPresetBar, [] { return new controls::cCVSParamPresetBar; });
    auto doc = NewDesign(1);
    SetDesignRegistry(&doc->Registry());
    doc->currentUserLevel = 1;
    auto* level = dynamic_cast<CCOMManagedContinuous*>(Level(*doc));
    ASSERT_NE(level, nullptr);
    {
        mapwin::ui::MapWindow window(*doc, *doc->records.at(0));
        window.resize(480, 360);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        mapwin::CCVSView& view = window.Frame().ViewAt(0);
        mapwin::CCVSDataSet& page = *view.DataSet();
        page.Container().snapToGrid = 0;
        // The only other control on the page, bound to the level whose position the bar is to
        // store and recall.
        Place<TestFader>(page, level, {20, 20, 60, 140});

        // The object command places a new bar where the user clicks.
        view.RouteCommand(32883);
        QWidget* viewport = &window.HostAt(0).Viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(100, 40));
        auto* bar = dynamic_cast<controls::cCVSParamPresetBar*>(page.Container().ItemList().back());
        ASSERT_NE(bar, nullptr);
        // The corner is at the click and the bar has its initial size of 190 by 30. The later
        // clicks at (150, 55) rely on falling inside this rectangle.
        EXPECT_EQ(bar->ItemRect(), (gfx::Rect{100, 40, 290, 70}));
        ASSERT_NE(bar->Store(), nullptr);
        // In Design mode the bar's tip names its store.
        const std::string label = bar->Store()->storeId != 0 ? "Id:" + std::to_string(bar->Store()->storeId)
                                                             : std::string("*Undefined*");
        EXPECT_EQ(view.ToolTipAt({150, 55}), label);
        // A state takes in the level's position at the moment it is added, so the level is moved
        // before each call: "Verse" holds 250 and "Chorus" 750.
        level->law.SetPosition(250);
        bar->AddState("Verse");
        level->law.SetPosition(750);
        bar->AddState("Chorus");

        view.RouteCommand(mapwin::view_cmd::kOperate);
        // A position that neither state holds, so that 250 at the end can only come from the
        // recall.
        level->law.SetPosition(500);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(150, 55));
        ASSERT_TRUE(controls::DropList().IsOpenFor(*bar));
        // The drop list knows its host by an interface; the cast reaches the real widget behind
        // it, which can be clicked and grabbed.
        auto* list = dynamic_cast<QWidget*>(controls::DropList().Host());
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->isVisible());

        const std::filesystem::path pictures = std::filesystem::path(KORVALIN_BINARY_DIR) / "pictures" / "mapview";
        std::filesystem::create_directories(pictures);
        viewport->grab().save(QString::fromStdString((pictures / "preset-bar.png").string()));
        list->grab().save(QString::fromStdString((pictures / "preset-bar-list.png").string()));

        // The first entry of the list: "Verse".
        QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(10, 5));
        EXPECT_FALSE(controls::DropList().IsOpen());
        EXPECT_NEAR(level->law.GetPosition(), 250, 0.5);
        // States are numbered from 0 in the order they were added, so "Verse" is 0.
        EXPECT_EQ(bar->Store()->current, 0);
    }
    doc.reset();
    SetDesignRegistry(nullptr);
    mapwin::UnregisterMapObjectType(mapwin::kMapParamPresetBar);
}

TEST_F(MapWindowTest, PrintsThePageToPdfOnePrinterPagePerTile)
{
    QApplication app{argc, argv};
    auto doc = NewDesign(1);
    SetDesignRegistry(&doc->Registry());
    doc->showTitleBlocks = 1;
    doc->drawFrame = 1;
    {
        // The window is not shown: printing goes through the view and needs no exposed widget.
        mapwin::ui::MapWindow window(*doc, *doc->records.at(0));
        mapwin::CCVSView& view = window.Frame().ViewAt(0);
        mapwin::CCVSDataSet& page = *view.DataSet();
        Place<TestFader>(page, Level(*doc), {20, 20, 60, 200});
        auto* far = Place<TestFader>(page, Level(*doc), {100, 100, 140, 200});

        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const std::filesystem::path folder = std::filesystem::path(KORVALIN_BINARY_DIR) / "pictures" / "mapview";
        std::filesystem::create_directories(folder);
        struct Case {
            const char* file;
            gfx::Rect far;  // where the second control stands
            int pages;
        };
        // A control past the first tile's right edge needs a second column of pages.
        const Case cases[] = {{"one-page.pdf", {100, 100, 140, 200}, 1}, {"two-pages.pdf", {900, 100, 940, 200}, 2}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.file);
            far->SetRect(c.far);
            const QString pdf = QString::fromStdString((folder / c.file).string());
            // A file left by an earlier run must not pass for the output of this one.
            QFile::remove(pdf);
            printer.setOutputFileName(pdf);
            // The tiling is worked out from the printable area in printer pixels and the
            // resolution on both axes. Checking its page count first separates a wrong layout from
            // a fault in the printing that follows.
            const auto tiling = view.PreparePrinting({printer.pageLayout().paintRectPixels(printer.resolution()).width(),
                                                      printer.pageLayout().paintRectPixels(printer.resolution()).height()},
                                                     {printer.resolution(), printer.resolution()});
            ASSERT_TRUE(tiling.has_value());
            ASSERT_EQ(tiling->PageCount(), c.pages);
            EXPECT_EQ(mapwin::ui::PrintMapView(view, printer), c.pages);
            QFile file(pdf);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            EXPECT_TRUE(bytes.startsWith("%PDF"));
            // Counts the page objects in the file. The character after "Page" is part of each
            // pattern because the PDF's page tree has the type "/Pages", which a shorter pattern
            // would count as one page too many.
            EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), c.pages);
        }
        // The view prints the page; the commands are there while a printer is installed.
        mapwin::ui::InstallMapPrinting(&window);
        uikit::CommandUi print(uikit::cmd::kFilePrint);
        view.RouteUpdate(print);
        EXPECT_TRUE(print.Enabled());
        mapwin::SetMapPrinter(nullptr);
        // A fresh object, since the first one already carries the enabled state from the earlier
        // query.
        uikit::CommandUi without(uikit::cmd::kFilePrint);
        view.RouteUpdate(without);
        EXPECT_FALSE(without.Enabled());
    }
    doc.reset();
    SetDesignRegistry(nullptr);
}

}  // namespace
}  // namespace korvalin::test
