// The page designer in real windows (offscreen): a fader dragged from a map window that does not
// land on the key under the pointer, a Simulate that shows no panel, or a face laid out wrong
// would leave the engineer designing a panel they cannot see.
#include "../../../mapwin/view/MapViewFixture.h"
#include "../../../mapwin/view/ui/MapDrag.h"

#include "mapwin/ui/MapWindow.h"
#include "mapwin/view/CMAPFrame.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "panel/designer/PageEditing.h"
#include "panel/designer/PageItemEditing.h"
#include "panel/designer/PanelItemDialogs.h"
#include "panel/designer/ui/GlyphCombo.h"
#include "panel/designer/ui/PageDesignerWindow.h"
#include "platform/RecordingUiServices.h"
#include "tests/uikit/ui/ModalDialogs.h"
#include "uikit/ui/QtDialogHost.h"
#include "panel/ui/PanelSimulatorWindow.h"
#include "uikit/ui/QtScrollViewHost.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <filesystem>

namespace korvalin::test {
namespace {

using test::Control;
using test::WhenDialogShows;

// QApplication keeps a reference to argc and uses argv for as long as it lives, so both have
// static lifetime here.
int argc = 1;
char arg0[] = "panel_designer_ui_tests";
char* argv[] = {arg0, nullptr};

// Writes a picture of the widget below the build folder for somebody to look at; no test compares
// it with anything.
void SavePicture(QWidget& widget, const std::string& name)
{
    const std::filesystem::path folder = KORVALIN_BINARY_DIR "/shots";
    std::filesystem::create_directories(folder);
    widget.grab().save(QString::fromStdString((folder / name).string()));
}

// Opens the page designer on a real design whose panel device has the pages "Main Menu" and
// "Mixer". Key 0 of the first page already leads to "Mixer", which gives the tests an occupied key
// beside five empty ones.
class PageDesignerQtTest : public MapDesignTest {
protected:
    void SetUp() override
    {
        MapDesignTest::SetUp();
        doc = NewDesign(1);
        SetDesignRegistry(&doc->Registry());
        doc->currentUserLevel = 1;
        device = doc->Network()->GetDevices().at(0);
        // The page is added only when the device has none, so that "Mixer" follows it and the page
        // indices used by the tests hold.
        if (device->Pages.empty())
            device->AddPage("Main Menu", "Main Menu");
        device->AddPage("Mixer", "Mixer");
        CDEVPageKey& link = device->Pages[0]->Keys[0];
        link.Kind = kKeyPage;
        link.TargetPage = link.Label = "Mixer";
    }
    void TearDown() override
    {
        doc.reset();
        SetDesignRegistry(nullptr);
        MapDesignTest::TearDown();
    }

    // Qt needs its application object before the first widget. As a member it exists before SetUp
    // runs, and being declared ahead of the document it is destroyed after it.
    QApplication qt{argc, argv};
    std::unique_ptr<CAPPKorvalinDoc> doc;
    // Belongs to the document's network and is only borrowed here; it dangles once the device is
    // deleted or the document is gone.
    CDEVDeviceInstance* device = nullptr;
};

TEST_F(PageDesignerQtTest, AFaderDraggedFromAMapWindowLandsOnTheEmptyKeyUnderThePointer)
{
    QWidget top;
    auto* layout = new QHBoxLayout(&top);
    auto* map = new mapwin::ui::MapWindow(*doc, *doc->records.at(0), &top);
    auto* designer = new paneldesigner::ui::PageDesignerWindow(*device, paneldesigner::ui::DesignServices(*doc), &top);
    layout->addWidget(map);
    layout->addWidget(designer);
    top.resize(1100, 420);
    top.show();
    // The drop points are converted through screen coordinates, which mean something only once the
    // window is shown and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
    mapwin::CCVSDataSet& page = *map->Frame().ViewAt(0).DataSet();
    // With the grid off the fader stays exactly where it is placed, as its rectangle is compared
    // at the end.
    page.Container().snapToGrid = 0;
    CCOMManagedAES24Link* level = Level(*doc);
    ASSERT_NE(level, nullptr);
    Place<TestFader>(page, level, {20, 20, 60, 80});

    QWidget* source = &map->HostAt(0).Viewport();
    QWidget* target = &designer->ViewWidget();
    const auto dragTo = [&](QPoint onDesigner) {
        // The whole drag is sent to the map's viewport, so the release point on the designer is
        // translated into the viewport's coordinates. The grab at 30, 30 lies inside the fader.
        DragSelection(source, QPoint(30, 30), source->mapFromGlobal(target->mapToGlobal(onDesigner)));
    };
    const CDEVPage& shown = *designer->View().CurrentPage();
    // The first two drops must change nothing and the third must take. Keys are counted from 1 in
    // these remarks and from 0 in the array, so key 5 is Keys[4].
    dragTo({60, 150});  // key 1 changes pages already
    EXPECT_EQ(shown.Keys[0].Kind, kKeyPage);
    dragTo({100, 190});  // the title takes no control
    dragTo({150, 240});  // key 5
    EXPECT_EQ(shown.Keys[4].Kind, kKeyEncoderValue);
    EXPECT_EQ(shown.Keys[4].TargetLink.GetName(), level->GetIdentity().GetName());
    EXPECT_EQ(shown.Keys[4].TargetLink.GetNumber(), level->GetIdentity().GetNumber());
    // Together with the two keys checked above these make all six, so a drop landing on a
    // neighbour would show.
    for (int key : {1, 2, 3, 5})
        EXPECT_EQ(shown.Keys[static_cast<std::size_t>(key)].Kind, kKeyNone) << key;
    // The fader stays where it was on its page.
    ASSERT_EQ(page.Container().ItemList().size(), 1u);
    EXPECT_EQ(page.Container().ItemList()[0]->ItemRect(), (gfx::Rect{20, 20, 60, 80}));
    EXPECT_TRUE(doc->IsModified());
    SavePicture(top, "page-designer-drop.png");
}

TEST_F(PageDesignerQtTest, TheWindowShowsThePagesAndSimulateShowsThePanelUntilItsEndButton)
{
    paneldesigner::ui::PageDesignerWindow window(*device, paneldesigner::ui::DesignServices(*doc));
    window.resize(540, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.PageCombo().count(), 2);
    EXPECT_EQ(window.PageCombo().currentText(), "Main Menu");
    // Deleting is closed while the first page is shown and opens on the second.
    EXPECT_FALSE(window.DeleteButton().isEnabled());
    window.PageCombo().setCurrentIndex(1);
    EXPECT_EQ(window.View().CurrentPage(), device->Pages[1].get());
    EXPECT_TRUE(window.DeleteButton().isEnabled());
    window.PageCombo().setCurrentIndex(0);
    QTest::mouseClick(&window.ViewWidget(), Qt::LeftButton, {}, QPoint(60, 150));
    EXPECT_EQ(window.View().SelectedElement(), 0);
    SavePicture(window, "page-designer.png");

    QTest::mouseClick(&window.ViewWidget(), Qt::LeftButton, {}, QPoint(410, 300));  // Simulate
    ASSERT_TRUE(window.View().Simulating());
    auto* simulator = window.SimulatorWindow();
    EXPECT_TRUE(simulator->isVisible());
    // Choosing another page makes no sense while the panel runs, so the combo is hidden until the
    // simulation ends.
    EXPECT_FALSE(window.PageCombo().isVisible());
    // The firmware draws the first page's title on the simulated LCD.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const panel::PreviewBitmap lcd = window.View().Simulator().LcdImage();
        // A byte other than 0 and 0xFF mixes dark and light pixels, which a blank or completely
        // filled LCD never has. The wait is needed because the picture appears only after the
        // simulated firmware has run for a while.
        return std::any_of(lcd.begin(), lcd.end(), [](std::uint8_t b) { return b != 0xFF && b != 0; });
    }));
    SavePicture(window, "page-designer-simulating.png");
    QTest::mouseClick(simulator, Qt::LeftButton, {}, QPoint(400, 240));  // the end button
    EXPECT_FALSE(window.View().Simulating());
    EXPECT_TRUE(window.PageCombo().isVisible());
}

TEST_F(PageDesignerQtTest, TheWindowFollowsItsDeviceUntilTheDeviceLeavesTheDesign)
{
    // QPointer turns null by itself when the window is destroyed, which is how the test sees the
    // window go. Nothing else here owns it; closing it deletes it.
    QPointer<paneldesigner::ui::PageDesignerWindow> window =
        new paneldesigner::ui::PageDesignerWindow(*device, paneldesigner::ui::DesignServices(*doc));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    EXPECT_EQ(window->windowTitle().toStdString(), device->GetPath().GetText() + " Button Setup");
    doc->Network()->RenameDevice(device, CAES24Path("Net", "Lobby panel", ""));
    EXPECT_EQ(window->windowTitle().toStdString(), device->GetPath().GetText() + " Button Setup");
    // The comparison before would also hold if neither the name nor the title had changed, so the
    // new name is looked for as well.
    EXPECT_NE(window->windowTitle().indexOf("Lobby panel"), -1);

    // Another page and one of its keys are selected first, so the window holds on to parts of the
    // device at the moment it is deleted.
    window->PageCombo().setCurrentIndex(1);
    QTest::mouseClick(&window->ViewWidget(), Qt::LeftButton, {}, QPoint(60, 150));
    ASSERT_TRUE(doc->Network()->DeleteDevice(device));
    EXPECT_FALSE(window.isNull()) << "closed only after the notice has been delivered";
    window->repaint();  // nothing of the device is reached any more
    QTest::mouseClick(&window->ViewWidget(), Qt::LeftButton, {}, QPoint(60, 150));
    QTest::keyClick(&window->ViewWidget(), Qt::Key_Delete);
    QApplication::processEvents();
    // Outside a running event loop processEvents leaves deferred deletions waiting, so they are
    // sent explicitly before the pointer is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

/// Each item dialog in its window, for a look at its layout; the glyph lists draw the panel's
/// characters.
TEST_F(PageDesignerQtTest, TheItemDialogsStandInTheirWindows)
{
    platform::RecordingUiServices ui;
    platform::SetUi(&ui);
    uikit::ui::QtDialogHost host;
    paneldesigner::ui::InstallPageDesignerDialogs(host);
    uikit::SetDialogHost(&host);
    CDEVPage& page = *device->Pages[0];
    // The action tool picks its dialog by kind: a discrete key gets the glyph dialog, a key with a
    // list the list dialog.
    page.Keys[1].Kind = kKeyDiscrete;
    page.Keys[2].Kind = kKeyStoreList;
    page.Keys[2].HasList = 1;
    struct Shot {
        int element;
        unsigned tool;
        const char* file;
    };
    const Shot shots[] = {{0, kToolPage, "panel-page-dialog.png"},   {0, kToolPreset, "panel-preset-dialog.png"},
                          {0, kToolPassword, "panel-password-dialog.png"}, {1, kToolAction, "panel-action-dialog.png"},
                          {2, kToolAction, "panel-list-dialog.png"},  {0, kToolText, "panel-text-dialog.png"}};
    PageItemServices services;
    for (const Shot& shot : shots) {
        // All checks sit in the callback, which would never run if no dialog opened; this flag
        // turns that silence into a failure.
        bool shown = false;
        WhenDialogShows([&](QDialog& dialog) {
            shown = true;
            if (auto* on = Control<QComboBox>(dialog, CPanelActionDialog::kOnCombo)) {
                EXPECT_EQ(on->count(), CPanelActionDialog::kGlyphCount);
                EXPECT_EQ(on->currentIndex(), 0x81 - CPanelActionDialog::kFirstGlyph);
            }
            SavePicture(dialog, shot.file);
            // EditElement blocks in the modal dialog until it is ended. Rejecting it leaves the
            // key unchanged for the next shot.
            dialog.reject();
        });
        EditElement(page, shot.element, shot.tool, services);
        EXPECT_TRUE(shown) << shot.file;
    }
    // Both objects are local to this test, so the global pointers are cleared before they go out
    // of scope.
    uikit::SetDialogHost(nullptr);
    platform::SetUi(nullptr);
}

}  // namespace
}  // namespace korvalin::test
