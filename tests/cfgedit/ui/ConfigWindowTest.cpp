// A configuration window through its real widgets (offscreen): a device's signal path built by
// dragging classes from the tree and wiring them with the mouse, the gauge following the
// background check, every edit undone, and the layout printed; the layout scrolled to its far
// corner.
#include "../window/ConfigFrameFixture.h"
#include "LayoutMouse.h"
#include "tests/support/ui/ScreenPixels.h"

#include "cfgedit/elements/CCFGTextObject.h"
#include "cfgedit/ui/ConfigWindow.h"
#include "cfgedit/ui/ObjectsPane.h"
#include "mapwin/ui/InPlaceEdit.h"
#include "uikit/ui/QtScrollViewHost.h"
#include "uikit/ui/QtWindowHost.h"

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <tuple>
#include <utility>

namespace korvalin::test {
namespace {

// Each test creates its own QApplication, which refers to these variables for as long as it lives,
// so they stand outside the tests.
int argc = 1;
char arg0[] = "cfgwin_ui_tests";
char* argv[] = {arg0, nullptr};

using ConfigWindowTest = ConfigFrameTest;

/// Drags the class's row of the tree to a point of the layout, as the user's mouse would.
void DragClass(cfgwin::ui::ConfigWindow& window, std::uint32_t classId, QPoint onLayout)
{
    // The prefix is needed: this wrapper has the same name as the shared helper and would hide it.
    // The wrapper supplies the tree, both viewports and the class, so that a test gives just the
    // class and the point.
    test::DragClass(window.Frame().ObjectsPane().Tree(), &window.Objects().TreeHost().Viewport(),
                    &window.LayoutHost().Viewport(), classId, onLayout);
}

void Wire(cfgwin::ui::ConfigWindow& window, const CCFGPin* from, const CCFGPin* to)
{
    // The helper needs the view as well as the widget, because the pins are known by their place
    // in the layout and the mouse by its place on the widget.
    test::Wire(&window.LayoutHost().Viewport(), window.Frame().LayoutView(), from, to);
}

TEST_F(ConfigWindowTest, BuildsChecksUndoesAndPrintsASignalPath)
{
    // Created before the window and, as a local variable, destroyed after the window is deleted at
    // the end of the test; a widget must not outlive its application.
    QApplication app{argc, argv};
    cfgwin::ui::ConfigWindow* window = cfgwin::ui::OpenConfigurationWindow(nullptr, registry);
    ASSERT_NE(window, nullptr);
    window->resize(900, 600);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(cfgwin::ui::OpenConfigurationWindow(nullptr, registry), window) << "Configure... again: the same window";
    EXPECT_EQ(window->windowTitle().toStdString(), device->GetPath().GetText() + " - " + configuration().Name);
    EXPECT_EQ(window->ConfigurationList().count(), 1);
    // Lets the check started by opening the window finish, so that the text read next is that of
    // an empty layout and not a passing state.
    DeliverChecks();
    cfgwin::CCFGProcessingObjectsView& objects = window->Frame().ObjectsPane();
    const std::string emptyGauge = objects.Gauge().Text();

    CCFGLayoutModel& model = *window->Frame().LayoutView().Model();
    // The device's input and output, placed with a click each.
    QWidget* canvas = &window->LayoutHost().Viewport();
    // The input goes far left and the output far right, leaving room for the three objects between
    // them. Being placed first, they are items 0 and 1 of the model.
    for (auto [command, name, at] : {std::tuple{cfgwin::layout_cmd::kNewInput, "In1", QPoint(20, 200)},
                                     std::tuple{cfgwin::layout_cmd::kNewOutput, "Out1", QPoint(560, 200)}}) {
        // Replaces the prompt for a name, which would otherwise wait for a user. The name is
        // captured by value, so the function stays valid after the round that set it.
        cfgwin::Services().askName = [name](const std::string&, const std::string&) { return std::optional<std::string>(name); };
        // The command just chooses what to place; the click that follows gives the position.
        window->Frame().LayoutView().RouteCommand(command);
        QTest::mouseClick(canvas, Qt::LeftButton, {}, at);
    }
    // Dropped from left to right in signal order, so gain, mixer and equaliser become items 2, 3
    // and 4.
    DragClass(*window, kGainClass, {120, 200});
    DragClass(*window, kMixerClass, {260, 200});
    DragClass(*window, kEqClass, {420, 200});
    ASSERT_EQ(model.ItemList().size(), 5u);
    // The input and the output are boxes of the layout but not processing objects, hence five
    // items and three objects.
    EXPECT_EQ(configuration().GetProcessingObjects().size(), 3u);
    // Item 3 is the mixer; its left edge is at the x of the drop point.
    EXPECT_EQ(model.ItemList()[3]->ItemRect().left, 260);

    // In1 -> gain -> mixer -> equaliser -> Out1.
    for (int i = 0; i < 4; ++i) {
        // The input and output stand first in the list, so the ends of the chain need special
        // indices. The four rounds join items 0 to 2, 2 to 3, 3 to 4 and 4 to 1.
        diagram::CDiagramItem* from = model.ItemList()[i == 0 ? 0 : i + 1];
        diagram::CDiagramItem* to = model.ItemList()[i == 3 ? 1 : i + 2];
        Wire(*window, FirstPin(from, CCFGPin::kOutput), FirstPin(to, CCFGPin::kInput));
    }
    ASSERT_EQ(model.WireList().size(), 4u);

    // The edits put the gauge in its updating state; the check's result replaces it.
    EXPECT_EQ(objects.Gauge().Text(), "Updating...");
    // The timer is triggered by hand instead of being waited for. It starts the check, and
    // DeliverChecks then brings the result to the gauge.
    window->Frame().LayoutView().OnTimer(cfgwin::kResourceCheckTimer);
    DeliverChecks();
    EXPECT_NE(objects.Gauge().Text(), "Updating...");
    // Differs from the text of the empty layout too, so the new objects were counted and the old
    // text did not simply come back.
    EXPECT_NE(objects.Gauge().Text(), emptyGauge);

    const std::filesystem::path pictures = std::filesystem::path(KORVALIN_BINARY_DIR) / "pictures" / "cfgwin";
    std::filesystem::create_directories(pictures);
    window->grab().save(QString::fromStdString((pictures / "config-window.png").string()));

    // Output to a PDF file needs no printer on the machine that runs the test.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const std::filesystem::path pdf = pictures / "layout.pdf";
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    EXPECT_EQ(cfgwin::ui::PrintLayout(window->Frame().LayoutView(), printer), 1);
    // A rough lower limit that tells a page with a drawing from an empty or broken file.
    EXPECT_GT(std::filesystem::file_size(pdf), 1000u);

    // Undoing to the very start must remove the boxes, the wires and also the configuration's
    // processing objects, which the layout merely shows.
    while (UndoHistory::Instance().CanUndo())
        UndoHistory::Instance().Undo();
    EXPECT_TRUE(model.ItemList().empty());
    EXPECT_TRUE(model.WireList().empty());
    EXPECT_TRUE(configuration().GetProcessingObjects().empty());

    delete window;
}

TEST_F(ConfigWindowTest, TheControlRowGivesWayAndComesBack)
{
    QApplication app{argc, argv};
    cfgwin::ui::ConfigWindow* window = cfgwin::ui::OpenConfigurationWindow(nullptr, registry);
    window->resize(600, 500);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const int form = window->Frame().FormHeight();
    // The height must be above 30, or the squeezed row below could not be told from one that kept
    // its height.
    ASSERT_GT(form, 30);
    // 80 pixels are too few for the whole form, so the control row shrinks to 30 and leaves the
    // rest to the layout.
    window->resize(600, 80);
    QApplication::processEvents();
    EXPECT_EQ(window->InnerSplitter().sizes().value(0), 30);
    window->resize(600, 500);
    QApplication::processEvents();
    // The row returns to its full height by itself, so the squeezed height of 30 was not kept as
    // its new size.
    EXPECT_EQ(window->InnerSplitter().sizes().value(0), form);
    // Handle 1 is the bar between the first two panes; Qt numbers handles from 0, and handle 0 is
    // hidden.
    EXPECT_FALSE(window->InnerSplitter().handle(1)->isEnabled()) << "the row bar cannot be dragged";
    EXPECT_TRUE(window->OuterSplitter().handle(1)->isEnabled());
    delete window;
}

TEST_F(ConfigWindowTest, ATextIsPlacedTypedAndShown)
{
    QApplication app{argc, argv};
    // Lets the layout open a real editor widget for a text; undone at the end of the test, because
    // the setting is not tied to this window.
    mapwin::ui::InstallInPlaceEdits();
    cfgwin::ui::ConfigWindow* window = cfgwin::ui::OpenConfigurationWindow(nullptr, registry);
    window->resize(700, 400);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->Frame().LayoutView().DropProcessingObject(kGainClass, {60, 60});
    QWidget* canvas = &window->LayoutHost().Viewport();
    window->Frame().LayoutView().RouteCommand(cfgwin::layout_cmd::kTextObject);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(200, 60));
    // The search goes through all levels below the window, so it does not matter which widget the
    // editor was put in.
    auto* editor = window->findChild<QPlainTextEdit*>();
    ASSERT_NE(editor, nullptr) << "the new text is typed at once";
    QTest::keyClicks(editor, "Main bus");
    // Return starts a new line and does not end the editing, as the "\n" in the expected text
    // shows.
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, "left");
    // Losing the focus is what ends the editing and stores the text. The event is sent directly,
    // so the test does not depend on real focus changes offscreen.
    QFocusEvent leave(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(editor, &leave);
    // The editor is not destroyed at once but marked for deletion, so this has to run before the
    // search that expects to find none.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A new item is added at the end of the list. The cast gives null if something other than a
    // text is there, which the next line catches.
    auto* text = dynamic_cast<CCFGTextObject*>(window->Frame().LayoutView().Model()->ItemList().back());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text, "Main bus\nleft");
    EXPECT_EQ(window->findChild<QPlainTextEdit*>(), nullptr);
    EXPECT_LT(text->ItemRect().Width(), 100) << "sized to its text";

    const std::filesystem::path pictures = std::filesystem::path(KORVALIN_BINARY_DIR) / "pictures" / "cfgwin";
    std::filesystem::create_directories(pictures);
    window->grab().save(QString::fromStdString((pictures / "layout-text.png").string()));
    mapwin::ui::RemoveInPlaceEdits();
    delete window;
}

TEST_F(ConfigWindowTest, TheLayoutScrollsToItsFarthestBoxAndWhileABandLeavesTheView)
{
    QApplication app{argc, argv};
    cfgwin::ui::ConfigWindow* window = cfgwin::ui::OpenConfigurationWindow(nullptr, registry);
    window->resize(600, 450);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // A pointer and not a reference, because it is set again when the window is opened a second
    // time at the end.
    cfgwin::CCFGDeviceLayoutView* view = &window->Frame().LayoutView();
    CCFGLayoutModel& model = *view->Model();
    QWidget* canvas = &window->LayoutHost().Viewport();
    QScrollBar* across = nullptr;
    QScrollBar* down = nullptr;
    // Looks among the direct children of the host and sorts the bars by direction. It is run again
    // for the second window, since the first one's bars die with it.
    auto findBars = [&] {
        for (QScrollBar* bar : window->LayoutHost().findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
            (bar->orientation() == Qt::Horizontal ? across : down) = bar;
    };
    findBars();
    ASSERT_TRUE(across && down);
    // The bottom right corner of what the user sees with both bars pulled to their ends.
    auto farthestShown = [&] {
        // Bars that appear narrow the view; the user pulls them once it has settled.
        for (int round = 0; round < 2; ++round) {
            QApplication::processEvents();
            across->setValue(across->maximum());
            down->setValue(down->maximum());
        }
        // The scroll position is the layout point in the top left corner, so adding the size of
        // the viewport gives the layout point in the bottom right one.
        return std::pair(view->ScrollPosition().x + canvas->width(), view->ScrollPosition().y + canvas->height());
    };
    // Taken while the layout is empty and no bars are narrowing the view; later comparisons rely
    // on this full size.
    const QSize shown = canvas->size();
    const auto empty = farthestShown();
    EXPECT_EQ(empty, std::pair(shown.width(), shown.height())) << "an empty layout does not scroll";

    // Dropped 5 pixels inside the corner, so that the box reaches past both edges and both
    // directions have to scroll. The two checks below make sure it does.
    DragClass(*window, kEqClass, {shown.width() - 5, shown.height() - 5});
    ASSERT_EQ(model.ItemList().size(), 1u);
    diagram::CDiagramItem* box = model.ItemList()[0];
    // Both rectangles are kept: the display rectangle decides how far one can scroll, the item
    // rectangle shows whether the undo brings the box back exactly.
    const gfx::Rect dropped = box->DisplayRect();
    const gfx::Rect placed = box->ItemRect();
    ASSERT_GT(dropped.right, shown.width());
    ASSERT_GT(dropped.bottom, shown.height());
    EXPECT_EQ(farthestShown(), std::pair(dropped.right, dropped.bottom)) << "the box just dropped can be reached";
    const std::filesystem::path pictures = std::filesystem::path(KORVALIN_BINARY_DIR) / "pictures" / "cfgwin";
    std::filesystem::create_directories(pictures);
    window->grab().save(QString::fromStdString((pictures / "layout-scrolled.png").string()));

    // The box dragged back to the top left corner: nothing is left to scroll to.
    const gfx::Point offset = view->ScrollPosition();
    // The rectangle is in layout coordinates and the mouse in those of the viewport, so the scroll
    // position is subtracted.
    const QPoint grip((dropped.left + dropped.right) / 2 - offset.x, (dropped.top + dropped.bottom) / 2 - offset.y);
    // Shifts the grip by as much as takes the box's top left corner to (20, 20) in the viewport.
    // With the corner at (300, 200), for example, the mouse moves by (-280, -180).
    const QPoint release = grip - QPoint(dropped.left - offset.x, dropped.top - offset.y) + QPoint(20, 20);
    Send(canvas, QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
    Send(canvas, QEvent::MouseMove, (grip + release) / 2, Qt::LeftButton);
    Send(canvas, QEvent::MouseMove, release, Qt::LeftButton);
    Send(canvas, QEvent::MouseButtonRelease, release, Qt::NoButton, Qt::LeftButton);
    ASSERT_LT(box->DisplayRect().right, shown.width());
    EXPECT_EQ(farthestShown(), empty);
    // The view was scrolled to the end when the drag began, so it must also return to the origin
    // once the range is gone.
    EXPECT_EQ(view->ScrollPosition(), gfx::Point{});

    // Undoing the move gives the far corner back.
    UndoHistory::Instance().Undo();
    ASSERT_EQ(box->ItemRect(), placed);
    EXPECT_EQ(farthestShown(), std::pair(box->DisplayRect().right, box->DisplayRect().bottom));

    // A rubber band pulled out at the bottom right scrolls 10 pixels a move each way.
    across->setValue(0);
    down->setValue(0);
    // The end of the range differs in the two directions. Across it must exceed 30 so that three
    // steps fit; down it may be shorter, which is why the checks below use the smaller of 30 and
    // end.y.
    const gfx::Point end = view->MaxPosition();
    ASSERT_GT(end.x, 30);
    const QPoint outside(shown.width() + 40, shown.height() + 40);
    // The press at (10, 10) hits empty layout, as the box is back in the far corner, so it starts
    // a band and does not drag the box.
    Send(canvas, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
    for (int move = 0; move < 3; ++move)
        Send(canvas, QEvent::MouseMove, outside, Qt::LeftButton);
    EXPECT_EQ(view->ScrollPosition(), (gfx::Point{30, std::min(30, end.y)}));
    EXPECT_EQ(std::pair(across->value(), down->value()), std::pair(30, std::min(30, end.y)));
    // Up to 1000 more pixels each way, enough here to reach the end, so that the limit is tested
    // and not just the steps.
    for (int move = 0; move < 100; ++move)
        Send(canvas, QEvent::MouseMove, outside, Qt::LeftButton);
    EXPECT_EQ(std::pair(across->value(), down->value()), std::pair(across->maximum(), down->maximum()))
        << "up to the end of the range, no further";
    EXPECT_EQ(view->ScrollPosition(), view->MaxPosition());
    Send(canvas, QEvent::MouseButtonRelease, outside, Qt::NoButton, Qt::LeftButton);
    // The band starts in the top left and, with the view scrolled to its end, extends over the box
    // in the far corner.
    EXPECT_TRUE(box->selected) << "the band reached the box";
    delete window;

    // Opened again, the window can reach the box at once.
    window = cfgwin::ui::OpenConfigurationWindow(nullptr, registry);
    window->resize(600, 450);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    view = &window->Frame().LayoutView();
    // The layout model belongs to the configuration and not to the window, so the references to
    // the model and the box taken earlier are still valid.
    ASSERT_EQ(view->Model(), &model);
    ASSERT_EQ(box->ItemRect(), placed);
    // The old viewport was deleted with the first window; this and the scroll bars have to be
    // fetched again before farthestShown is used.
    canvas = &window->LayoutHost().Viewport();
    findBars();
    EXPECT_EQ(farthestShown(), std::pair(box->DisplayRect().right, box->DisplayRect().bottom));
    delete window;
}

TEST_F(ConfigWindowTest, ABoxDraggedWhileTheObjectsAreLockedStaysDrawnWithItsWires)
{
    QApplication app{argc, argv};
    cfgwin::ui::ConfigWindow* window = cfgwin::ui::OpenConfigurationWindow(nullptr, registry);
    window->resize(700, 450);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    cfgwin::CCFGDeviceLayoutView& view = window->Frame().LayoutView();
    CCFGLayoutModel& model = *view.Model();
    QWidget* canvas = &window->LayoutHost().Viewport();
    DragClass(*window, kGainClass, {80, 80});
    DragClass(*window, kEqClass, {300, 80});
    ASSERT_EQ(model.ItemList().size(), 2u);
    diagram::CDiagramItem* gain = model.ItemList()[0];
    diagram::CDiagramItem* eq = model.ItemList()[1];
    Wire(*window, FirstPin(gain, CCFGPin::kOutput), FirstPin(eq, CCFGPin::kInput));
    ASSERT_EQ(model.WireList().size(), 1u);
    // Locked after the boxes are placed and wired, so the lock is in force for the drags alone.
    view.RouteCommand(cfgwin::layout_cmd::kLockObjects);
    const std::filesystem::path pictures = std::filesystem::path(KORVALIN_BINARY_DIR) / "pictures" / "cfgwin";
    std::filesystem::create_directories(pictures);

    // The wire leaves the gain and enters the equaliser, so the two rounds cover a box with a wire
    // at its output and one with a wire at its input.
    for (diagram::CDiagramItem* box : {gain, eq}) {
        SCOPED_TRACE(box == gain ? "the gain" : "the equaliser");
        const gfx::Rect placed = box->ItemRect();
        const QPoint grip((placed.left + placed.right) / 2, (placed.top + placed.bottom) / 2);
        // A click selects the box; the picture then is what the drag must leave.
        QTest::mouseClick(canvas, Qt::LeftButton, {}, grip);
        ASSERT_TRUE(box->selected);
        // Taken after the click, so the marks of the selection are in both pictures and do not
        // count as a difference.
        const QImage before = OnScreen(*canvas);
        const std::string name = box == gain ? "gain" : "equaliser";
        before.save(QString::fromStdString((pictures / ("locked-" + name + "-before-drag.png")).string()));
        const QPoint release = grip + QPoint(60, 150);
        Send(canvas, QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
        Send(canvas, QEvent::MouseMove, (grip + release) / 2, Qt::LeftButton);
        Send(canvas, QEvent::MouseMove, release, Qt::LeftButton);
        // Lets the picture of the drag in progress be painted before the release, so that anything
        // it leaves behind would show in the second picture.
        QApplication::processEvents();
        Send(canvas, QEvent::MouseButtonRelease, release, Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(box->ItemRect(), placed) << "locked, the box stays where it was";
        const QImage after = OnScreen(*canvas);
        after.save(QString::fromStdString((pictures / ("locked-" + name + "-after-drag.png")).string()));
        EXPECT_TRUE(after == before) << "the box and its wire are drawn where they were";
    }
    delete window;
}

TEST_F(ConfigWindowTest, DeletingTheDeviceClosesItsWindow)
{
    QApplication app{argc, argv};
    QPointer<cfgwin::ui::ConfigWindow> window = cfgwin::ui::OpenConfigurationWindow(nullptr, registry);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->Frame().LayoutView().DropProcessingObject(kGainClass, {40, 40});
    // Starts a resource check that is still unanswered when the device is deleted; its result is
    // delivered at the very end of the test.
    window->Frame().LayoutView().OnTimer(cfgwin::kResourceCheckTimer);
    ASSERT_TRUE(network->DeleteDevice(device));
    // The fixture's pointer refers to the device just deleted, so it is cleared for whatever runs
    // after this.
    device = nullptr;
    // The window closes once the notice is delivered.
    QCoreApplication::processEvents();
    // The window is deleted by a deferred event, which the processing above does not deliver
    // outside an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    // The result of the check now arrives with both the device and its window gone, and must find
    // nothing to update.
    DeliverChecks();
}

}  // namespace
}  // namespace korvalin::test
