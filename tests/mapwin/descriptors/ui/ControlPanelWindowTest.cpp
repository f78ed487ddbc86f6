// The shipped parametric equaliser's control panel, built from its class's dialog-box
// descriptor, in a real map window: the window paints the panel's background and controls,
// and an operated fader changes the equaliser's value.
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
#include <QTabWidget>
#include <QTest>

#include <filesystem>

namespace korvalin::test {
namespace {

int argc = 1;
char arg0[] = "mapdescriptors_ui_tests";
char* argv[] = {arg0, nullptr};

class ControlPanelWindowTest : public MapDesignTest {
protected:
    void SetUp() override
    {
        MapDesignTest::SetUp();
        RegisterControlClasses();
    }
    void TearDown() override
    {
        SetDesignRegistry(nullptr);
        MapDesignTest::TearDown();
    }
    /// The control-panel page of the shipped equaliser on a new device "Stage", in the design;
    /// null when the class has no panel.
    mapwin::CCVSDataSet* EqPanelPage(CAPPKorvalinDoc& doc)
    {
        CDEVDeviceInstance* stage = doc.Network()->CreateDevice(kProcessor, CAES24Path("", "Stage", ""));
        CDEVProcessingObjectInstance* eq =
            stage ? doc.Network()->AddProcessingObject(kEq, stage->Configurations[0].get(), stage) : nullptr;
        const DialogBoxDescriptorRecord* descriptor = library.GetClassDialog(kEq, 0);
        if (!eq || !descriptor)
            return nullptr;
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
    record->AddPage(&page);
    {
        mapwin::ui::MapWindow* window = mapwin::ui::OpenMapWindow(nullptr, *doc, *record, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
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
        for (diagram::CDiagramItem* item : controls.ItemList())
            if ((fader = dynamic_cast<controls::cCVSFader*>(item)) != nullptr)
                break;
        ASSERT_NE(fader, nullptr);
        auto* gain = dynamic_cast<CCOMManagedContinuous*>(fader->BoundValue());
        ASSERT_NE(gain, nullptr);
        const double before = gain->law.GetPosition();
        const gfx::Rect r = fader->ItemRect();
        const gfx::Point scroll = view.ScrollPosition();
        const QPoint centre((r.left + r.right) / 2 - scroll.x, (r.top + r.bottom) / 2 - scroll.y);
        QTest::mousePress(viewport, Qt::LeftButton, {}, centre);
        QTest::mouseMove(viewport, centre + QPoint(0, 40));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, centre + QPoint(0, 40));
        EXPECT_LT(gain->law.GetPosition(), before);

        // The panel's response graph is bound to the same band: its curve dips with the fader.
        controls::cCVSParametricEqGraph* graph = nullptr;
        for (diagram::CDiagramItem* item : controls.ItemList())
            if (auto* found = dynamic_cast<controls::cCVSParametricEqGraph*>(item))
                graph = found;
        ASSERT_NE(graph, nullptr);
        EXPECT_TRUE(graph->IsBound());
        ASSERT_EQ(graph->Bands().size(), 4u);
        EXPECT_NEAR(graph->Bands()[0].gain, gain->law.GetValue(), 1e-3);
        EXPECT_LT(graph->Bands()[0].gain, 0.0);
        QApplication::processEvents();
        viewport->grab().save(QString::fromStdString((pictures / "eq-control-panel-band-lowered.png").string()));
        window->close();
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
    const std::size_t records = doc->records.size();
    uikit::ScriptedDialogHost dialogs;
    uikit::SetDialogHost(&dialogs);
    {
        mapwin::ui::MapWindow* window = mapwin::ui::OpenMapWindow(nullptr, *doc, panelRecord, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->resize(360, 380);
        ASSERT_TRUE(window->Frame().IsControlPanel());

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
    uikit::SetDialogHost(nullptr);
    doc.reset();
}

}  // namespace
}  // namespace korvalin::test
