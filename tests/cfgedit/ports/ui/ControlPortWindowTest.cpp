// The control-port window through its real widgets (offscreen): a fader dragged out of a map
// window onto a port block becomes an assignment, and the window shows the blocks.
#include "../../../mapwin/view/MapViewFixture.h"

#include "cfgedit/dialogs/ConfigurationsDialog.h"
#include "cfgedit/ports/ControlPortFrame.h"
#include "cfgedit/ports/DeviceWatch.h"
#include "cfgedit/ports/ui/ControlPortWindow.h"
#include "controls/cCVSParamPresetBar.h"
#include "diagram/CDiagramModel.h"
#include "model/UndoHistory.h"
#include "mapwin/ui/MapWindow.h"
#include "mapwin/view/CMAPFrame.h"
#include "uikit/DialogHost.h"
#include "uikit/ui/QtScrollViewHost.h"
#include "uikit/ui/QtWindowHost.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QTabWidget>
#include <QTest>

namespace korvalin::test {
namespace {

// QApplication keeps references to these instead of copying them, so they must outlive it; at
// namespace scope they do. The array ends with a null pointer, as the argv of main does.
int argc = 1;
char arg0[] = "cfgedit_ports_ui_tests";
char* argv[] = {arg0, nullptr};

/// A QApplication for the windows and a design of one device whose registry is the test's;
/// the design goes before the application, however the test ends.
class ControlPortWindowTest : public MapDesignTest {
protected:
    // Has to come first in each test: doc is null until then, and the design's registry is made
    // the current one here. One test calls it once for each round of its loop.
    void OpenDesign()
    {
        doc = NewDesign(1);
        SetDesignRegistry(&doc->Registry());
    }
    void TearDown() override
    {
        // The design goes while its registry is still the current one. The pointer refers into the
        // design, so it is cleared straight afterwards, before the base class cleans up.
        doc.reset();
        SetDesignRegistry(nullptr);
        MapDesignTest::TearDown();
    }

    // Declared before doc because members are destroyed in reverse order, which keeps the
    // application alive until the design is gone even when TearDown did not reset it.
    QApplication app{argc, argv};
    std::unique_ptr<CAPPKorvalinDoc> doc;
};

TEST_F(ControlPortWindowTest, AFaderDraggedFromAMapWindowOntoAPortBecomesAnAnalogInput)
{
    OpenDesign();
    doc->currentUserLevel = 1;
    CDEVDeviceInstance* device = doc->Network()->GetDevices().front();
    uikit::ScriptedDialogHost dialogs;
    uikit::SetDialogHost(&dialogs);
    std::vector<int> asked;
    // The dialog opens during the mouse release further down, inside the call, so the answer has
    // to be queued before the drag. It notes the template's id and picks the analog input.
    dialogs.Queue([&asked](uikit::Dialog& d) {
        asked.push_back(d.Template().id);
        d.UserClicks(ports::RealisationDialog::kAnalogInput);
    });
    {
        // A map window and the control-port window side by side in one top-level window.
        QWidget top;
        // The layout and both windows are children of top, which deletes them when the block ends,
        // before the dialog host is reset and the design destroyed.
        auto* layout = new QHBoxLayout(&top);
        auto* map = new mapwin::ui::MapWindow(*doc, *doc->records.at(0), &top);
        auto* window = new ports::ui::ControlPortWindow(*doc, *device, &top);
        layout->addWidget(map);
        layout->addWidget(window);
        top.resize(900, 420);
        top.show();
        // The widgets have their final places only once the window is shown, and the positions
        // mapped between them below depend on that.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
        EXPECT_EQ(window->Tabs().tabText(0).toStdString(), "Control Ports");
        EXPECT_EQ(window->Tabs().tabText(1).toStdString(), "Serial Input/Output");
        ASSERT_EQ(window->Frame().Ports().Blocks().size(), 2u);

        mapwin::CCVSDataSet& from = *map->Frame().ViewAt(0).DataSet();
        // Snapping is turned off so that the fader keeps the exact rectangle it is given, which is
        // compared again after the drag.
        from.Container().snapToGrid = 0;
        Place<TestFader>(from, Level(*doc), {20, 20, 60, 80});

        QWidget* source = &map->HostAt(0).Viewport();
        QWidget* target = &window->PortsHost().Viewport();
        // The second port of the first block, so the assignment is expected in bank 0 on port 1.
        const gfx::Rect& port = window->Frame().Ports().Blocks()[0].ports[1].rect;
        const QPoint over((port.left + port.right) / 2, (port.top + port.bottom) / 2);
        // Qt sends moves and the release to the widget where the button was pressed, even when the
        // pointer is over another one. The centre of the port is therefore mapped through global
        // coordinates into those of the map's viewport.
        const QPoint drop = source->mapFromGlobal(target->mapToGlobal(over));
        // The press at (30, 30) lies inside the fader's rectangle, which spans 20 to 60 across and
        // 20 to 80 down.
        QTest::mousePress(source, Qt::LeftButton, {}, QPoint(30, 30));
        // A first short move, 10 pixels each way, gets the drag going before the jump to the port.
        // A move event names no button as its cause; the held left button is given in the set of
        // pressed buttons.
        QMouseEvent step(QEvent::MouseMove, QPointF(40, 40), source->mapToGlobal(QPointF(40, 40)), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(source, &step);
        QMouseEvent move(QEvent::MouseMove, QPointF(drop), source->mapToGlobal(QPointF(drop)), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(source, &move);
        QTest::mouseRelease(source, Qt::LeftButton, {}, drop);

        // The dialog was asked for exactly once, and it was the one with template 250.
        EXPECT_EQ(asked, (std::vector<int>{250}));
        const auto& items = device->GetCurrentConfiguration()->PortItems;
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0]->Type, PortAnalog);
        EXPECT_EQ(items[0]->Bank, 0);
        EXPECT_EQ(items[0]->Port, 1);
        // The assignment refers to the fader's value by identity, not to the fader, which is why a
        // different control on that value can light it up later.
        EXPECT_TRUE(items[0]->IsBoundTo(Level(*doc)->GetIdentity()));
        ASSERT_EQ(from.Container().ItemList().size(), 1u);  // the fader stays on its page
        EXPECT_EQ(from.Container().ItemList()[0]->ItemRect(), (gfx::Rect{20, 20, 60, 80}));

        // A click on a control of the configuration's own page lights up its assignments.
        mapwin::cCVSObjectList& lower = *window->Frame().LowerView().Container();
        // As on the map page, snapping would move the control away from the rectangle that the
        // click below aims at.
        lower.snapToGrid = 0;
        auto* own = new TestFader;
        // Bound to the same value as the assignment just made; this shared identity is what links
        // the click to the port item.
        own->AssignIdentity(Level(*doc)->GetIdentity());
        own->SetRect({10, 10, 40, 90});
        lower.AddItem(own, {});
        EXPECT_FALSE(items[0]->Selected);
        // The point (20, 30) is inside the control's rectangle of 10 to 40 by 10 to 90.
        QTest::mouseClick(&window->LowerHost().Viewport(), Qt::LeftButton, {}, QPoint(20, 30));
        QApplication::processEvents();
        EXPECT_TRUE(items[0]->Selected);

        // The window shows the blocks with the assignment; kept to be looked at.
        QApplication::processEvents();
        const QImage shown = window->grab().toImage();
        const std::filesystem::path pictures = std::filesystem::path(KORVALIN_BINARY_DIR) / "pictures" / "ports";
        std::filesystem::create_directories(pictures);
        shown.save(QString::fromStdString((pictures / "control-port-window.png").string()));
        const QImage blocks = target->grab().toImage();
        // A pixel near the corner, outside the blocks, shows the black background, so the picture
        // was really painted.
        EXPECT_EQ(blocks.pixelColor(2, 2), QColor(Qt::black));
        // One port width to the right of the drop point is the middle of the next port, which has
        // no assignment.
        EXPECT_NE(blocks.pixelColor(over), blocks.pixelColor(over + QPoint(ports::kPortWidth, 0)))
            << "the assigned port looks unlike the free one beside it";
    }
    uikit::SetDialogHost(nullptr);
}

TEST_F(ControlPortWindowTest, TheWindowClosesWhenItsDeviceLeavesTheDesign)
{
    OpenDesign();
    CDEVDeviceInstance* device = doc->Network()->GetDevices().front();
    // Two assignments of different kinds: a preset on port 0 that is bound to no value, and an
    // analog input on port 1 that is. The deletion below has to cope with both.
    for (std::int32_t type : {PortPreset, PortAnalog}) {
        auto item = std::make_unique<cCCPPortItem>(cCCPPortItem::kInput);
        item->Type = type;
        item->Port = type == PortAnalog ? 1 : 0;
        if (type == PortAnalog)
            item->Value = Level(*doc)->GetIdentity();  // a value of the device, held by the item
        item->Bind(&doc->Registry());
        device->GetCurrentConfiguration()->PortItems.push_back(std::move(item));
    }
    // The QPointer turns null when the window is destroyed, which lets the test watch a window
    // that deletes itself.
    QPointer<ports::ui::ControlPortWindow> window = new ports::ui::ControlPortWindow(*doc, *device);
    // Without this attribute closing would just hide the window, and the pointer would stay set.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    EXPECT_EQ(window->ConfigurationList().count(), static_cast<int>(device->Configurations.size()));
    ASSERT_EQ(window->Frame().Ports().Blocks()[0].items.size(), 2u);

    // The window cannot be closed inside this call, as the next check shows. Until the events run
    // it is still on the screen without its device, so painting it must not reach for anything the
    // device owned.
    EXPECT_TRUE(doc->Network()->DeleteDevice(device));
    EXPECT_FALSE(window.isNull()) << "closed only after the notice has been delivered";
    window->repaint();  // nothing of the device is reached any more
    QApplication::processEvents();
    // Plain event processing outside an event loop leaves deferred deletions waiting, so they are
    // sent explicitly before the pointer is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(ControlPortWindowTest, DeletingAConfigurationLeavesTheWindowOnWhatIsLeft)
{
    // The shown configuration goes (the window moves to the one left) or another one does.
    struct Case {
        std::size_t deleted;
        const char* left;
        std::size_t assignments;
    };
    // The one assignment is made in "First". Deleting index 0 takes it along and leaves "Second"
    // with none; deleting index 1 leaves "First" with its one.
    for (const Case& c : {Case{0, "Second", 0}, Case{1, "First", 1}}) {
        SCOPED_TRACE(c.deleted);
        OpenDesign();
        CDEVDeviceInstance* device = doc->Network()->GetDevices().front();
        device->Configurations[0]->Name = "First";
        ASSERT_NE(device->AddConfiguration("Second"), nullptr);
        auto item = std::make_unique<cCCPPortItem>(cCCPPortItem::kInput);
        item->Type = PortAnalog;
        item->Value = Level(*doc)->GetIdentity();
        item->Bind(&doc->Registry());
        // "First" is still the current configuration here, since adding "Second" does not switch
        // to it, so the item goes to "First".
        device->GetCurrentConfiguration()->PortItems.push_back(std::move(item));
        QPointer<ports::ui::ControlPortWindow> window = new ports::ui::ControlPortWindow(*doc, *device);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
        // A control on the shown page, bound to the assigned value.
        mapwin::cCVSObjectList& shown = *window->Frame().LowerView().Container();
        shown.snapToGrid = 0;
        auto* fader = new TestFader;
        // This control lives on the page of "First". When that configuration is deleted the
        // control goes with it, while the window still has the page open.
        fader->AssignIdentity(Level(*doc)->GetIdentity());
        fader->SetRect({10, 10, 40, 90});
        shown.AddItem(fader, {});

        ASSERT_TRUE(device->DeleteConfiguration(c.deleted));
        window->repaint();
        // The first click hits the place where the control stands or stood, the second lands among
        // the port blocks. Together with the repaint they make both views use their data, which
        // would bring out a pointer still held to the deleted configuration.
        QTest::mouseClick(&window->LowerHost().Viewport(), Qt::LeftButton, {}, QPoint(20, 30));
        QTest::mouseClick(&window->PortsHost().Viewport(), Qt::LeftButton, {}, QPoint(60, 70));
        QApplication::processEvents();
        ASSERT_FALSE(window.isNull());
        ASSERT_EQ(window->ConfigurationList().count(), 1);
        EXPECT_EQ(window->ConfigurationList().itemText(0).toStdString(), c.left);
        EXPECT_EQ(window->ConfigurationList().currentIndex(), 0);
        // The lower view must show the page of the configuration that is now current, not merely
        // some valid page.
        const CCVSDataSet* current = device->GetCurrentConfiguration()->ContactClosureMap.get();
        EXPECT_EQ(static_cast<const CCVSDataSet*>(window->Frame().LowerView().DataSet()), current);
        EXPECT_EQ(window->Frame().Ports().Blocks()[0].items.size(), c.assignments);
        // Each round opens a new design, so the window is deleted by hand before the design it
        // refers to, and the design before its registry is cleared.
        delete window.data();
        doc.reset();
        SetDesignRegistry(nullptr);
    }
}

TEST_F(ControlPortWindowTest, AConfigurationChosenHereOrAnActivationUndoneIsHeardByTheDevicesOtherWindows)
{
    OpenDesign();
    CDEVDeviceInstance* device = doc->Network()->GetDevices().front();
    device->Configurations[0]->Name = "First";
    ASSERT_NE(device->AddConfiguration("Second"), nullptr);
    // The history is shared by the whole program, so steps from setting up are dropped; the single
    // undo below then takes back the activation.
    UndoHistory::Instance().Clear();
    uikit::ScriptedDialogHost dialogs;
    uikit::SetDialogHost(&dialogs);
    ports::ui::ControlPortWindow window(*doc, *device);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Another window of the device, as every device window hears it.
    ports::DeviceWatch other(*device);
    int heard = 0;
    // The handler captures the local counter by reference, which is why heard is declared before
    // it is set.
    other.configurationsChanged = [&] { ++heard; };

    // The combo box reports the change within this call, so no events need to run before the
    // checks. The other listener must be told exactly once, not once for each part of the change.
    window.ConfigurationList().setCurrentIndex(1);
    EXPECT_EQ(device->CurrentConfiguration, 1);
    EXPECT_EQ(heard, 1);

    // "Activate" on "First" from the configurations dialog, then undone: back on "Second".
    dialogs.Queue([](uikit::Dialog& d) {
        // Row 0 of the list is "First", the configuration that is not current at this point.
        d.UserSelects(ConfigurationsDialog::kList, 0);
        d.UserClicks(ConfigurationsDialog::kActivate);
    });
    EditDeviceConfigurations(*device);
    device->ChooseConfiguration(0);  // as the configuration window takes the dialog's answer
    ASSERT_EQ(window.ConfigurationList().currentIndex(), 0);
    // Activating "First" was heard as well; counting starts again so that the next check covers
    // the undo alone.
    heard = 0;
    UndoHistory::Instance().Undo();
    EXPECT_EQ(device->CurrentConfiguration, 1);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(window.ConfigurationList().currentIndex(), 1) << "the window shows the configuration undone to";
    EXPECT_EQ(static_cast<const CCVSDataSet*>(window.Frame().LowerView().DataSet()),
              device->Configurations[1]->ContactClosureMap.get());
    uikit::SetDialogHost(nullptr);
    // Leaves no step behind that refers to this design, which is destroyed when the test is torn
    // down.
    UndoHistory::Instance().Clear();
}

TEST_F(ControlPortWindowTest, TheTitleFollowsTheDevicesName)
{
    OpenDesign();
    CDEVDeviceInstance* device = doc->Network()->GetDevices().front();
    {
        // The inner block ends the window's life before TearDown destroys the design it refers to.
        ports::ui::ControlPortWindow window(*doc, *device);
        EXPECT_EQ(window.windowTitle().toStdString(), device->GetPath().GetText() + " Control Ports, Serial Input/Output");
        // No events are processed between the renaming and the checks, so the title must be
        // updated within this call.
        doc->Network()->RenameDevice(device, CAES24Path("Net", "Stage left", ""));
        EXPECT_EQ(window.windowTitle().toStdString(), device->GetPath().GetText() + " Control Ports, Serial Input/Output");
        // The check above compares with the device's own path and would also pass if the renaming
        // had done nothing, so the new name is looked for by itself.
        EXPECT_NE(window.windowTitle().indexOf("Stage left"), -1);
    }
}

TEST_F(ControlPortWindowTest, CtrlVPastesTheClipboardOntoTheLowerPageAsOneStepToUndo)
{
    OpenDesign();
    doc->currentUserLevel = 1;
    CDEVDeviceInstance* device = doc->Network()->GetDevices().front();
    {
        ports::ui::ControlPortWindow window(*doc, *device);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        mapwin::cCVSObjectList& lower = *window.Frame().LowerView().Container();
        lower.snapToGrid = 0;
        auto* fader = new TestFader;
        fader->AssignIdentity(Level(*doc)->GetIdentity());
        fader->SetRect({10, 10, 40, 90});
        lower.AddItem(fader, {});
        // Set directly in place of a click, so that the copy below has a selected control to take.
        fader->selected = 1;
        lower.Copy(diagram::CDiagramClipboard::Instance(), {});
        // Clears away the steps from placing the control, so that one undo can be shown to cover
        // the whole paste.
        UndoHistory::Instance().Clear();

        // The focus is on the port blocks, not on the page. The paste must still arrive on the
        // lower page, so the window has to handle the key whichever of its views has the focus.
        window.PortsHost().Viewport().setFocus();
        QTest::keyClick(&window.PortsHost().Viewport(), Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(lower.ItemList().size(), 2u);
        EXPECT_TRUE(lower.ItemList()[1]->selected) << "the pasted control is the page's selection";
        ASSERT_TRUE(UndoHistory::Instance().CanUndo());
        // A single step removes the pasted control and leaves the original, taking the page from
        // two controls back to one.
        UndoHistory::Instance().Undo();
        EXPECT_EQ(lower.ItemList().size(), 1u);
        UndoHistory::Instance().Clear();
        diagram::CDiagramClipboard::Instance().Clear();  // its copies go before the design
    }
}

TEST_F(ControlPortWindowTest, AClickOnAParameterPresetBarLightsUpTheRecallsOfItsStates)
{
    OpenDesign();
    doc->currentUserLevel = 1;
    CDEVDeviceInstance* device = doc->Network()->GetDevices().front();
    {
        ports::ui::ControlPortWindow window(*doc, *device);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        mapwin::cCVSObjectList& lower = *window.Frame().LowerView().Container();
        lower.snapToGrid = 0;
        auto* bar = new controls::cCVSParamPresetBar;
        bar->SetRect({10, 10, 150, 35});
        lower.AddItem(bar, {});
        // The bar has a store for its states once one has been added; the identity of that store
        // is what a recall is bound to.
        bar->AddState("Quiet");
        ASSERT_NE(bar->Store(), nullptr);
        auto& items = device->GetCurrentConfiguration()->PortItems;
        // The list is empty in the first round, which makes a preset recall on port 0 bound to the
        // bar's store. The second round makes an analog input on port 1 bound to the level, which
        // has nothing to do with the bar.
        for (const Identity& bound : {bar->Store()->GetIdentity(), Level(*doc)->GetIdentity()}) {
            auto item = std::make_unique<cCCPPortItem>(cCCPPortItem::kInput);
            item->Type = items.empty() ? PortParameterPreset : PortAnalog;
            item->Port = static_cast<std::int32_t>(items.size());
            item->Value = bound;
            item->Bind(&doc->Registry());
            items.push_back(std::move(item));
        }
        // The items were put straight into the configuration without the window hearing of it, so
        // it is told to read them again.
        window.Frame().Refresh();

        QTest::mouseClick(&window.LowerHost().Viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QApplication::processEvents();
        // The click lights up the item bound to the bar's store and leaves the other dark, so the
        // match is by identity and not by what else is assigned.
        EXPECT_TRUE(items[0]->Selected);
        EXPECT_FALSE(items[1]->Selected);
    }
}

}  // namespace
}  // namespace korvalin::test
