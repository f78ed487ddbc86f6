// The shipped parametric equaliser's control panel, built from its class's dialog-box
// descriptor, in a real map window: the window paints the panel's background and controls,
// an operated fader changes the equaliser's value, and the tabs' titles can be read on the
// pages' colours (the panel's dark one among them).
#include "../../view/MapViewFixture.h"

#include "widgets/RenameDialog.h"
#include "controls/ControlClasses.h"
#include "controls/cCVSFader.h"
#include "controls/cCVSParametricEqGraph.h"
#include "document/DocCommands.h"
#include "mapwin/descriptors/PageFromDescriptor.h"
#include "mapwin/ui/MapWindow.h"
#include "mapwin/view/CCVSView.h"
#include "mapwin/view/CMAPFrame.h"
#include "mapwin/view/MapViewCommands.h"
#include "uikit/DialogHost.h"
#include "uikit/ui/QtScrollViewHost.h"

#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace korvalin::test {
namespace {

// QApplication takes argc by reference and keeps argv, so both must outlive it. At namespace scope
// they do, whichever test builds the application.
int argc = 1;
// A writable array, because argv needs a char* and a string literal would give a const one.
char arg0[] = "mapdescriptors_ui_tests";
char* argv[] = {arg0, nullptr};

// The tests share one shape: an application on the stack, then a design whose registry is made the
// current one, then the equaliser's panel opened in a window. The window is closed first, then the
// design is reset, and the application, declared first, goes last.
class ControlPanelWindowTest : public MapDesignTest {
protected:
    void SetUp() override
    {
        MapDesignTest::SetUp();
        RegisterControlClasses();
    }
    void TearDown() override
    {
        // The registry set here belongs to the test's own document, which is gone by now. Clearing
        // it also covers a test that an ASSERT ended early.
        SetDesignRegistry(nullptr);
        MapDesignTest::TearDown();
    }
    /// The control-panel page of the shipped equaliser on a new device "Stage", in the design;
    /// null when the class has no panel.
    mapwin::CCVSDataSet* EqPanelPage(CAPPKorvalinDoc& doc)
    {
        CDEVDeviceInstance* stage = doc.Network()->CreateDevice(kProcessor, CAES24Path("", "Stage", ""));
        // Without a device there is no configuration to place the object in, so eq stays null and
        // the check below turns either failure into a null page.
        CDEVProcessingObjectInstance* eq =
            stage ? doc.Network()->AddProcessingObject(kEq, stage->Configurations[0].get(), stage) : nullptr;
        const DialogBoxDescriptorRecord* descriptor = library.GetClassDialog(kEq, 0);
        if (!eq || !descriptor)
            return nullptr;
        // The page is held by the unique_ptr until the document has been given it. The release at
        // the end then hands back a plain pointer, which the tests never delete.
        std::unique_ptr<mapwin::CCVSDataSet> panel = mapwin::MakeControlPanelPage(
            eq->Path.GetText(), *descriptor, &library, mapwin::ValuesOf(*eq, doc.Registry()), {nullptr, eq});
        if (!panel)
            return nullptr;
        panel->suffix = " : " + eq->Path.GetText();
        doc.AddMapPage(panel.get());
        return panel.release();
    }
};

TEST_F(ControlPanelWindowTest, TheEqualisersPanelShowsInAMapWindowAndOperates)
{
    QApplication app{argc, argv};
    auto doc = NewDesign();
    SetDesignRegistry(&doc->Registry());
    mapwin::CCVSDataSet* panel = EqPanelPage(*doc);
    ASSERT_NE(panel, nullptr);
    mapwin::CCVSDataSet& page = *panel;
    CMapWindowRecord* record = doc->NewMapWindowRecord();
    // The page joins the record before the window opens on it, so it is the view and tab at index
    // 0 that the checks below use.
    record->AddPage(&page);
    {
        mapwin::ui::MapWindow* window = mapwin::ui::OpenMapWindow(nullptr, *doc, *record, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // A fixed size keeps the pixel sampled below, 340 across and 150 down, within the picture.
        window->resize(360, 380);
        QApplication::processEvents();
        mapwin::CCVSView& view = window->Frame().ViewAt(0);
        ASSERT_EQ(view.DataSet(), &page);
        EXPECT_EQ(window->Tabs().tabText(0).toStdString(), "EQ Controls");
        mapwin::cCVSObjectList& controls = page.Container();
        EXPECT_EQ(controls.mode, mapwin::kModeOperate);

        QWidget* viewport = &window->HostAt(0).Viewport();
        QImage shown = viewport->grab().toImage();
        const std::filesystem::path pictures = std::filesystem::path(KORVALIN_BINARY_DIR) / "pictures" / "mapdescriptors";
        std::filesystem::create_directories(pictures);
        shown.save(QString::fromStdString((pictures / "eq-control-panel.png").string()));
        // The solid background of the descriptor shows where no control lies.
        EXPECT_EQ(shown.pixelColor(340, 150), QColor(0x30, 0x30, 0x30));

        // The first band's gain fader, dragged down in Operate mode, lowers the band's gain.
        controls::cCVSFader* fader = nullptr;
        // The assignment in the condition keeps the last cast's result: the loop stops at the
        // first fader in list order, and if no item is one, fader ends null and the ASSERT reports
        // it.
        for (diagram::CDiagramItem* item : controls.ItemList())
            if ((fader = dynamic_cast<controls::cCVSFader*>(item)) != nullptr)
                break;
        ASSERT_NE(fader, nullptr);
        auto* gain = dynamic_cast<CCOMManagedContinuous*>(fader->BoundValue());
        ASSERT_NE(gain, nullptr);
        // Read before the drag, as the check afterwards compares only the direction of the change
        // and not its amount.
        const double before = gain->law.GetPosition();
        const gfx::Rect r = fader->ItemRect();
        const gfx::Point scroll = view.ScrollPosition();
        // Item rectangles are in page coordinates and mouse events in the viewport's, so the
        // scroll position is taken off. A fader from 100 to 120 across, with the page scrolled by
        // 30, is pressed at 110 - 30 = 80.
        const QPoint centre((r.left + r.right) / 2 - scroll.x, (r.top + r.bottom) / 2 - scroll.y);
        // The events go straight to the viewport, in the order of a real drag. The release is at
        // the point of the move, so it adds no travel of its own.
        QTest::mousePress(viewport, Qt::LeftButton, {}, centre);
        QTest::mouseMove(viewport, centre + QPoint(0, 40));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, centre + QPoint(0, 40));
        EXPECT_LT(gain->law.GetPosition(), before);

        // The panel's response graph is bound to the same band: its curve dips with the fader.
        controls::cCVSParametricEqGraph* graph = nullptr;
        for (diagram::CDiagramItem* item : controls.ItemList())
            if (auto* found = dynamic_cast<controls::cCVSParametricEqGraph*>(item))
                graph = found;
        // The loop above runs to the end, so with several graphs the last one would be tested.
        ASSERT_NE(graph, nullptr);
        EXPECT_TRUE(graph->IsBound());
        // An ASSERT, since the next lines index the first band.
        ASSERT_EQ(graph->Bands().size(), 4u);
        EXPECT_NEAR(graph->Bands()[0].gain, gain->law.GetValue(), 1e-3);
        // Being lower than before is not enough for a dip: the gain has to end below zero.
        EXPECT_LT(graph->Bands()[0].gain, 0.0);
        QApplication::processEvents();
        viewport->grab().save(QString::fromStdString((pictures / "eq-control-panel-band-lowered.png").string()));
        window->close();
    }
    // The window and the references into the page are out of use by here, while the application
    // still exists.
    doc.reset();
}

TEST_F(ControlPanelWindowTest, EveryTabsTitleCanBeReadOnItsPagesColour)
{
    QApplication app{argc, argv};
    auto doc = NewDesign();
    SetDesignRegistry(&doc->Registry());
    mapwin::CCVSDataSet* panel = EqPanelPage(*doc);
    ASSERT_NE(panel, nullptr);
    CMapWindowRecord* record = doc->NewMapWindowRecord();
    record->AddPage(panel);
    {
        mapwin::ui::MapWindow* window = mapwin::ui::OpenMapWindow(nullptr, *doc, *record, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->resize(480, 380);
        // Beside the panel's dark page, a black page, a white one and one of the bar's grey.
        struct Case {
            std::uint32_t background;
            QColor fill;
        };
        // The order is that of the tabs: entry 0 is the panel's page and the others are the pages
        // added below. The expected fill is not always the page's colour: a white page is to have
        // a grey tab. All the colours have equal red, green and blue, so the byte order of a
        // colour plays no part.
        const std::vector<Case> cases = {{0x303030, QColor(0x30, 0x30, 0x30)},
                                         {0x000000, QColor(Qt::black)},
                                         {0xFFFFFF, QColor(0xC0, 0xC0, 0xC0)},
                                         {0xC0C0C0, QColor(0xC0, 0xC0, 0xC0)}};
        // Starts at 1 because the panel's page already has its tab.
        for (std::size_t i = 1; i < cases.size(); ++i)
            window->Frame().NewTab().DataSet()->BackgroundColour = cases[i].background;
        // Makes the panel's tab the current one, whichever tab the additions left selected.
        window->Tabs().setCurrentIndex(0);
        QApplication::processEvents();
        QTabBar* bar = window->Tabs().tabBar();
        ASSERT_EQ(bar->count(), static_cast<int>(cases.size()));
        const QImage tabs = bar->grab().toImage();
        const std::filesystem::path pictures = std::filesystem::path(KORVALIN_BINARY_DIR) / "pictures" / "mapdescriptors";
        std::filesystem::create_directories(pictures);
        tabs.save(QString::fromStdString((pictures / "tab-colours.png").string()));
        // The picture is in device pixels and tabRect in logical ones. At a ratio of 2, logical
        // point 10 is pixel 20.
        const qreal scale = tabs.devicePixelRatio();
        for (std::size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(bar->tabText(static_cast<int>(i)).toStdString());
            // Four pixels in from each side keeps the tab's border out of the samples.
            const QRect inner = bar->tabRect(static_cast<int>(i)).adjusted(4, 4, -4, -4);
            const QPoint corner(static_cast<int>(inner.left() * scale), static_cast<int>(inner.top() * scale));
            EXPECT_EQ(tabs.pixelColor(corner), cases[i].fill) << "the tab's fill";
            // The title's strokes stand out from the fill as far as black or white can.
            int strokes = 0;
            // QRect's bottom and right are the last row and column inside it, hence the inclusive
            // comparisons.
            for (int y = inner.top(); y <= inner.bottom(); ++y)
                for (int x = inner.left(); x <= inner.right(); ++x) {
                    const QColor c = tabs.pixelColor(static_cast<int>(x * scale), static_cast<int>(y * scale));
                    // A threshold of 110 lets just one of black and white pass on each fill. On
                    // 0x30 (grey 48) white differs by 207 and black by 48; on 0xC0 (192) black
                    // differs by 192 and white by 63. A title in the wrong one counts no strokes.
                    strokes += std::abs(qGray(c.rgb()) - qGray(cases[i].fill.rgb())) > 110 ? 1 : 0;
                }
            EXPECT_GT(strokes, 10) << "the title shows on its tab";
        }
        window->close();
        // No event loop runs here to carry out a deleteLater, so pending deletions are delivered
        // by hand, before the document goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    doc.reset();
}

TEST_F(ControlPanelWindowTest, RenamingThePanelsWindowMakesItAMapWindowOfTheDesign)
{
    QApplication app{argc, argv};
    auto doc = NewDesign();
    SetDesignRegistry(&doc->Registry());
    mapwin::CCVSDataSet* panel = EqPanelPage(*doc);
    ASSERT_NE(panel, nullptr);
    mapwin::CCVSDataSet& page = *panel;
    // A control panel's record is not one of the design's.
    CMapWindowRecord panelRecord;
    panelRecord.AddPage(&page);
    // Taken before the rename, so that the check afterwards shows exactly one record added.
    const std::size_t records = doc->records.size();
    uikit::ScriptedDialogHost dialogs;
    uikit::SetDialogHost(&dialogs);
    {
        mapwin::ui::MapWindow* window = mapwin::ui::OpenMapWindow(nullptr, *doc, panelRecord, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->resize(360, 380);
        ASSERT_TRUE(window->Frame().IsControlPanel());

        // Both answers are queued before the command, because the message box and the dialog are
        // answered while RouteCommand runs.
        ui.QueueAnswer(platform::MessageBoxResult::Ok);
        dialogs.Queue([](uikit::Dialog& d) {
            d.UserTypes(RenameDialog::kEditId, "Stage EQ");
            d.UserClicks(uikit::kIdOk);
        });
        ASSERT_TRUE(window->Frame().RouteCommand(mapwin::view_cmd::kRename));
        ASSERT_EQ(ui.Boxes().size(), 1u);
        EXPECT_EQ(ui.Boxes()[0].text, "This operation will turn this control panel into a map window.");
        EXPECT_FALSE(window->Frame().IsControlPanel());
        ASSERT_EQ(doc->records.size(), records + 1);
        // The frame has left the local panelRecord for the record just added at the end of the
        // design's list.
        EXPECT_EQ(window->Frame().Record(), doc->records.back().get());
        EXPECT_EQ(window->Tabs().tabText(0).toStdString(), "Stage EQ");
        EXPECT_EQ(window->windowTitle().toStdString(), "Stage EQ");
        EXPECT_EQ(page.Container().mode, mapwin::kModeOperate) << "a panel opened in Operate stays there";
        QApplication::processEvents();
        const std::filesystem::path pictures = std::filesystem::path(KORVALIN_BINARY_DIR) / "pictures" / "mapdescriptors";
        std::filesystem::create_directories(pictures);
        window->grab().save(QString::fromStdString((pictures / "panel-turned-map-window.png").string()));
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The host is a local object, so the pointer to it is cleared before it goes out of scope.
    uikit::SetDialogHost(nullptr);
    doc.reset();
}

}  // namespace
}  // namespace korvalin::test
