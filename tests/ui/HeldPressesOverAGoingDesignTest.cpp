// A press held down on a map page waits for its release in a loop of its own (a switch, a script
// button, a handle resized), and a menu or a name asked from the page waits in theirs. What the
// program does meanwhile (a timer's work, a link report, a key's command) may take away the
// design or the object pressed. Each is tried so through the real windows: the wait ends as an
// escape, nothing is stored into what went, and the designer goes on without touching it (the
// sanitizers watch that).
#include "../uikit/ui/ModalDialogs.h"
#include "ContextMenus.h"
#include "DesignerOnScreen.h"
#include "ModalUser.h"
#include "OperateClicks.h"

#include "classlib/BoxDescriptorRecord.h"
#include "classlib/CAES24Path.h"
#include "controls/cCVSParamPresetBar.h"
#include "controls/cCVSParametricEqGraph.h"
#include "controls/cCVSPresetButton.h"
#include "controls/cCVSSwitch.h"
#include "controls/cCVSTextObject.h"
#include "diagram/DiagramConstants.h"
#include "document/KorvalinDoc.h"
#include "mapwin/ManagedValueRef.h"
#include "mapwin/MapObjectFactory.h"
#include "mapwin/MapObjectTypes.h"
#include "mapwin/cCVSControl.h"
#include "mapwin/cCVSObjectList.h"
#include "mapwin/ui/MapWindow.h"
#include "mapwin/view/CMAPFrame.h"
#include "mapwin/view/MapViewCommands.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "uikit/CommandIds.h"
#include "uikit/ui/QtMdiArea.h"
#include "uikit/ui/QtScrollViewHost.h"
#include "values/ManagedValue.h"
#include "values/PresetStores.h"

#include "platform/ModalWatch.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace korvalin {
namespace {

int argc = 1;
char arg0[] = "held_going_ui_tests";
char* argv[] = {arg0, nullptr};
using namespace korvalin::testing;

constexpr int kStage = 773;  // a processing device type of the shipped library

/// Delivers what was posted meanwhile, as a slow machine does before the user's next move: a
/// focus change as a window closes, a repaint, a queued signal.
void LetEventsRun()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

void SendMouse(QWidget* viewport, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, at, viewport->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

/// What became of a press held down while something was taken away.
struct Held {
    bool waited = false;        // the press waited for its release, and the take-away ran then
    bool stillWaiting = false;  // the wait went on after what it is about went
};

/// Presses the left button at `at` in `viewport` and holds it. Once the press waits for its
/// release (it holds the mouse), `takeAway` runs there as a timer's work would and the events
/// it leaves are let run. A wait still running after that is ended by the release (or, the
/// window gone, by the wait's own end), so the test fails rather than hangs.
Held HoldWhile(QWidget* viewport, QPoint at, const std::function<void()>& takeAway)
{
    Held held;
    QPointer<QWidget> window(viewport);
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [&held, &takeAway, window, at] {
        if (held.waited) {
            held.stillWaiting = true;
            if (window)
                SendMouse(window, QEvent::MouseButtonRelease, at);
            return;
        }
        if (QWidget::mouseGrabber() == nullptr || QWidget::mouseGrabber() != window)
            return;
        held.waited = true;
        takeAway();
        LetEventsRun();
    });
    poll->start(20);
    SendMouse(viewport, QEvent::MouseButtonPress, at);
    delete poll;
    LetEventsRun();
    return held;
}

class HeldOverAGoingDesign : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetUi(&services_);
        designer_.emplace(services_);
        ASSERT_TRUE(designer_->Start(profile_.Path()));
    }
    void TearDown() override
    {
        if (designer_ && App().HasDesign())
            App().Document().SetModifiedFlag(false);
        designer_.reset();
        platform::SetUi(nullptr);
    }
    DesignerApp& App() { return designer_->App(); }

    /// A new design with a map window in Design mode and a device "Stage".
    void OpenDesign()
    {
        if (App().HasDesign()) {
            App().Document().SetModifiedFlag(false);
            ASSERT_TRUE(App().OnFileClose());
        }
        map_ = designer_->NewDesignWithMapWindow();
        ASSERT_NE(map_, nullptr);
        map_->resize(420, 300);
        if (!splashClosed_) {
            // The first key of a session only closes the splash.
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
            QApplication::sendEvent(map_, &key);
            splashClosed_ = true;
        }
        uikit::ui::BringToFront(map_);
        LetEventsRun();
        Page().snapToGrid = 0;
        viewport_ = &map_->HostAt(0).Viewport();
        CDEVInfo& network = *App().Document().Network();
        stage_ = network.CreateDevice(kStage, CAES24Path("", "Stage", ""));
        ASSERT_NE(stage_, nullptr);
        App().Document().SetModifiedFlag(false);
    }
    mapwin::CCVSView& View() { return map_->Frame().ViewAt(0); }
    mapwin::cCVSObjectList& Page() { return *View().Container(); }
    /// A control of `type` on the page at `at`, bound to `value` when one is given.
    mapwin::cCVSControl* Place(int type, gfx::Rect at, CCOMManagedAES24Link* value = nullptr)
    {
        mapwin::cCVSControl* control = mapwin::MakeMapObject(type);
        if (control == nullptr)
            return nullptr;
        if (auto* ref = dynamic_cast<mapwin::ManagedValueRef*>(control); ref && value)
            ref->AssignIdentity(value->GetIdentity());
        control->SetRect(at);
        Page().AddItem(control, {});
        control->AttachView(&View());
        return control;
    }
    /// The first value of "Stage" that a control of `type` takes.
    CCOMManagedAES24Link* StageValueFor(int type)
    {
        for (CCOMManagedAES24Link* value : App().Document().Network()->GetValues()) {
            if (value->GetDevice() != stage_)
                continue;
            mapwin::cCVSControl* probe = Place(type, {0, 0, 10, 10}, value);
            const bool takes = probe != nullptr && probe->GetBoundValue() == value;
            Page().RemoveItem(probe, {});
            if (takes)
                return value;
        }
        return nullptr;
    }
    void Operate() { ASSERT_TRUE(View().RouteCommand(mapwin::view_cmd::kOperate)); }
    /// File > Close chosen while the press, menu or question waits, as a key's command or a
    /// timer's work asks it: the wait ends as an escape, then the design closes.
    void CloseDesign()
    {
        App().Document().SetModifiedFlag(false);
        EXPECT_TRUE(App().MainFrame()->RouteCommand(uikit::cmd::kFileClose));
    }
    /// `item` alone selected and deleted by the map view's Delete: it goes once the wait has
    /// ended.
    void DeleteAlone(diagram::CDiagramItem* item)
    {
        Page().DeselectAllExcept({}, item);
        Page().SelectItem(item, 1, {});
        EXPECT_TRUE(View().RouteCommand(mapwin::view_cmd::kDelete));
    }
    /// Notes in `modified` whether the design is marked modified once the waiting command has
    /// returned, before the goings asked after this: what that command stored.
    void NoteModifiedBeforeTheGoing(bool& modified)
    {
        platform::WhenLoopsEnd(nullptr, [this, &modified] { modified = App().Document().IsModified(); });
    }
    /// The goings asked have run.
    static void LetGoingsRun() { EXPECT_TRUE(WaitFor([] { return !platform::GoingWaits(); })); }
    /// `point` of the page in the viewport's coordinates.
    QPoint InViewport(gfx::Point point)
    {
        const gfx::Point scroll = View().ScrollPosition();
        return {point.x - scroll.x, point.y - scroll.y};
    }

    QApplication qtApp_{argc, argv};
    ui::QtUiServices services_;
    BlankScreenProfile profile_{"held-going"};
    std::optional<DesignerOnScreen> designer_;
    mapwin::ui::MapWindow* map_ = nullptr;
    QWidget* viewport_ = nullptr;
    CDEVDeviceInstance* stage_ = nullptr;
    bool splashClosed_ = false;
};

// A switch, a script or a window link button held down in Operate mode while the design closes or the control
// leaves its page: the wait ends by itself and the control's release touches nothing.
TEST_F(HeldOverAGoingDesign, AHeldSwitchOrButtonEndsWhenTheDesignOrItGoes)
{
    struct Case {
        const char* name;
        int type;
        bool momentary;
        bool designCloses;  // else the control alone goes
    };
    const Case cases[] = {
        {"a switch, the design closed", mapwin::kMapSwitch, false, true},
        {"a momentary switch, the design closed", mapwin::kMapSwitch, true, true},
        {"a switch, the switch removed", mapwin::kMapSwitch, false, false},
        {"a script button, the design closed", mapwin::kMapScriptButton, false, true},
        {"a script button, the button removed", mapwin::kMapScriptButton, false, false},
        {"a window link button, the design closed", mapwin::kMapWindowLinkButton, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(OpenDesign());
        CCOMManagedAES24Link* value = c.type == mapwin::kMapSwitch ? StageValueFor(c.type) : nullptr;
        ASSERT_TRUE(c.type != mapwin::kMapSwitch || value != nullptr);
        mapwin::cCVSControl* control = Place(c.type, {40, 40, 100, 80}, value);
        ASSERT_NE(control, nullptr);
        if (auto* toggle = dynamic_cast<controls::cCVSSwitch*>(control))
            toggle->momentary = c.momentary ? 1 : 0;
        ASSERT_NO_FATAL_FAILURE(Operate());
        App().Document().SetModifiedFlag(false);
        bool modified = false;
        const Held held = HoldWhile(viewport_, test::CentreOf(*control, View()), [&] {
            if (c.designCloses)
                return CloseDesign();
            NoteModifiedBeforeTheGoing(modified);
            DeleteAlone(control);
        });
        LetGoingsRun();
        EXPECT_TRUE(held.waited) << "the press waited for its release";
        EXPECT_FALSE(held.stillWaiting) << "the wait ended when what it is about went";
        EXPECT_EQ(App().HasDesign(), !c.designCloses);
        EXPECT_FALSE(modified) << "nothing was stored";
    }
}

// A text's resize handle held down while the text is cut by its key, or the design is closed or
// replaced by New: the resize ends without effect and the handle's item is not touched after.
TEST_F(HeldOverAGoingDesign, AHeldHandleEndsWhenTheDesignOrTheItemGoes)
{
    struct Case {
        const char* name;
        std::function<void()> takeAway;
        bool designStays;
    };
    const Case cases[] = {
        {"Edit > Cut", [this] { EXPECT_TRUE(View().RouteCommand(uikit::cmd::kEditCut)); }, true},
        {"File > Close", [this] { CloseDesign(); }, false},
        {"File > New",
         [this] {
             App().Document().SetModifiedFlag(false);
             EXPECT_TRUE(App().MainFrame()->RouteCommand(uikit::cmd::kFileNew));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(OpenDesign());
        mapwin::cCVSControl* text = Place(mapwin::kMapTextObject, {40, 40, 160, 100});
        ASSERT_NE(text, nullptr);
        // A click selects the text and shows its handles; the press then takes the lower right
        // corner's.
        const QPoint centre = test::CentreOf(*text, View());
        SendMouse(viewport_, QEvent::MouseButtonPress, centre);
        SendMouse(viewport_, QEvent::MouseButtonRelease, centre);
        LetEventsRun();
        std::optional<gfx::Point> corner;
        for (int d = -4; d <= 4 && !corner; ++d) {
            const gfx::Point at{text->ItemRect().right + d, text->ItemRect().bottom + d};
            if (text->HitHandle(at, {}))
                corner = at;
        }
        ASSERT_TRUE(corner) << "the text shows its handles";
        const Held held = HoldWhile(viewport_, InViewport(*corner), c.takeAway);
        LetGoingsRun();
        EXPECT_TRUE(held.waited) << "the press waited for its release";
        EXPECT_FALSE(held.stillWaiting) << "the resize ended when what it is about went";
        EXPECT_EQ(App().HasDesign(), c.designStays);
    }
}

// A selection dragged, or a rubber band pulled, with the button held while the dragged object
// is deleted or the design closes: the drag's moves and release touch nothing that went.
TEST_F(HeldOverAGoingDesign, ADragOrRubberBandHeldWhileTheObjectOrDesignGoes)
{
    struct Case {
        const char* name;
        bool onTheObject;   // the press on the object (a drag), else on the empty page (a band)
        bool designCloses;  // else the object is deleted
    };
    const Case cases[] = {
        {"a drag, the object deleted", true, false},
        {"a drag, the design closed", true, true},
        {"a rubber band, the object deleted", false, false},
        {"a rubber band, the design closed", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(OpenDesign());
        mapwin::cCVSControl* text = Place(mapwin::kMapTextObject, {60, 60, 160, 100});
        ASSERT_NE(text, nullptr);
        QPointer<QWidget> viewport(viewport_);
        const QPoint from = c.onTheObject ? test::CentreOf(*text, View()) : QPoint(20, 20);
        SendMouse(viewport, QEvent::MouseButtonPress, from);
        SendMouse(viewport, QEvent::MouseMove, from + QPoint(30, 30));
        ASSERT_EQ(Page().mouseMode, c.onTheObject ? diagram::kModeDragSelection : diagram::kModeRubberBand);
        if (c.designCloses)
            CloseDesign();
        else
            DeleteAlone(text);
        LetEventsRun();
        if (viewport) {
            SendMouse(viewport, QEvent::MouseMove, from + QPoint(60, 50));
            SendMouse(viewport, QEvent::MouseButtonRelease, from + QPoint(60, 50));
        }
        LetGoingsRun();
        EXPECT_EQ(App().HasDesign(), !c.designCloses);
        if (!c.designCloses) {
            EXPECT_EQ(Page().mouseMode, diagram::kModeIdle);
            EXPECT_TRUE(Page().ItemList().empty()) << "the object went";
        }
    }
}

/// What became of a context menu while something was taken away.
struct InsideMenu {
    bool shown = false;
    bool closedByItself = false;
};

/// Once the next context menu shows, `takeAway` runs there and the events it leaves are let
/// run; a menu still open after that has its last item chosen, as a user would go on.
void InsideNextMenu(InsideMenu& inside, std::function<void()> takeAway)
{
    test::WhenNextMenuShows([&inside, takeAway = std::move(takeAway)](QMenu& menu) {
        inside.shown = true;
        QPointer<QMenu> shown(&menu);
        takeAway();
        LetEventsRun();
        inside.closedByItself = !shown || !shown->isVisible();
        if (shown && shown->isVisible() && !shown->actions().isEmpty())
            test::ChooseInMenu(*shown, shown->actions().back()->text());
    });
}

// The in-place edit box's own menu, open while the design closes: it closes choosing nothing,
// and neither the box nor its window is touched after.
TEST_F(HeldOverAGoingDesign, TheInPlaceEditMenuClosesWhenTheDesignGoes)
{
    ASSERT_NO_FATAL_FAILURE(OpenDesign());
    map_->window()->activateWindow();
    auto* text = dynamic_cast<controls::cCVSTextObject*>(Place(mapwin::kMapTextObject, {40, 40, 200, 120}));
    ASSERT_NE(text, nullptr);
    text->EditText(View().ScrollPosition());
    LetEventsRun();
    auto* box = viewport_->findChild<QPlainTextEdit*>();
    ASSERT_NE(box, nullptr) << "the edit box opened";
    InsideMenu inside;
    InsideNextMenu(inside, [&] { CloseDesign(); });
    const QPoint at(10, 8);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, box->viewport()->mapToGlobal(at));
    QApplication::sendEvent(box->viewport(), &menu);
    LetEventsRun();
    LetGoingsRun();
    EXPECT_TRUE(inside.shown);
    EXPECT_TRUE(inside.closedByItself) << "the menu closed when the design went";
    EXPECT_FALSE(App().HasDesign());
}

// The EQ graph's band menu, open while the design closes or the graph leaves its page: it
// closes choosing nothing, and the graph is not touched after.
TEST_F(HeldOverAGoingDesign, TheEqBandMenuClosesWhenTheDesignOrTheGraphGoes)
{
    for (const bool designCloses : {true, false}) {
        SCOPED_TRACE(designCloses ? "the design closed" : "the graph removed");
        ASSERT_NO_FATAL_FAILURE(OpenDesign());
        auto* graph = dynamic_cast<controls::cCVSParametricEqGraph*>(Place(mapwin::kMapParametricEqGraph, {20, 20, 220, 120}));
        ASSERT_NE(graph, nullptr);
        const int band = graph->AddLocalBand(1000.0, -6.0);
        ASSERT_NO_FATAL_FAILURE(Operate());
        LetEventsRun();
        const QPoint at = InViewport(graph->Bands()[static_cast<std::size_t>(band)].handle.Position());
        InsideMenu inside;
        InsideNextMenu(inside, [&] {
            if (designCloses)
                CloseDesign();
            else
                DeleteAlone(graph);
        });
        SendMouse(viewport_, QEvent::MouseButtonPress, at, Qt::RightButton);
        LetEventsRun();
        LetGoingsRun();
        EXPECT_TRUE(inside.shown) << "the band's menu showed";
        EXPECT_TRUE(inside.closedByItself) << "the menu closed when what it is about went";
        EXPECT_EQ(App().HasDesign(), !designCloses);
    }
}

// Add State of a parameter-preset bar asks the new state's name: the design closed, or the bar
// alone removed, while it is asked closes the question as Cancel, and OK pressed after adds
// nothing and marks nothing modified.
TEST_F(HeldOverAGoingDesign, AddStateClosesAsCancelWhenTheDesignOrTheBarGoes)
{
    for (const bool designCloses : {true, false}) {
        SCOPED_TRACE(designCloses ? "the design closed" : "the bar removed");
        ASSERT_NO_FATAL_FAILURE(OpenDesign());
        CCOMManagedAES24Link* value = StageValueFor(mapwin::kMapFader);
        ASSERT_NE(value, nullptr);
        ASSERT_NE(Place(mapwin::kMapFader, {10, 10, 40, 90}, value), nullptr);
        auto* bar = dynamic_cast<controls::cCVSParamPresetBar*>(Place(mapwin::kMapParamPresetBar, {60, 100, 250, 130}));
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(bar->Store() != nullptr && bar->Store()->valueSource != nullptr) << "the bar has values to hold";
        Page().SelectItem(bar, 1, {});
        App().Document().SetModifiedFlag(false);
        bool seen = false;
        bool closedByItself = false;
        bool modified = false;
        test::WhenDialogShows([&](QDialog& dialog) {
            seen = true;
            QPointer<QDialog> shown(&dialog);
            if (auto* name = dialog.findChild<QLineEdit*>())
                name->setText(QStringLiteral("Encore"));
            if (designCloses) {
                CloseDesign();
            } else {
                NoteModifiedBeforeTheGoing(modified);
                DeleteAlone(bar);
            }
            LetEventsRun();
            closedByItself = !shown || !shown->isVisible();
            if (shown && shown->isVisible())
                if (auto* buttons = shown->findChild<QDialogButtonBox*>())
                    if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
                        ok->click();
            if (shown && shown->isVisible())
                shown->reject();
        });
        View().RouteCommand(static_cast<uikit::CommandId>(controls::kCmdAddState));
        EXPECT_TRUE(WaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 30000));
        EXPECT_TRUE(seen) << "the name was asked";
        EXPECT_TRUE(closedByItself) << "the question closed when what it is about went";
        LetGoingsRun();
        EXPECT_EQ(App().HasDesign(), !designCloses);
        EXPECT_FALSE(modified) << "nothing was added";
    }
}

// A preset button that restores the windows it captured, clicked in Operate mode while a load's
// wait pumps the events (the loading window is modeless: the user may click on a map): its
// release closes the map windows (the one it is on too) and opens those it captured, once the
// wait has ended, so the wait's code finds what it may hold.
TEST_F(HeldOverAGoingDesign, APresetButtonThatRestoresWindowsClosesThemOnceTheLoopsHaveEnded)
{
    ASSERT_NO_FATAL_FAILURE(OpenDesign());
    auto* button = dynamic_cast<controls::cCVSPresetButton*>(Place(mapwin::kMapPresetButton, {40, 40, 120, 80}));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->OnControlCommand(controls::kCmdCapture));
    ASSERT_FALSE(button->windowStates.empty()) << "the open map window was captured";
    ASSERT_NO_FATAL_FAILURE(Operate());
    QPointer<mapwin::ui::MapWindow> before(map_);
    {
        // The load's wait, as it registers itself while it pumps.
        const platform::RunningModal loadsWait(nullptr);
        test::ClickHeld(viewport_, test::CentreOf(*button, View()));
        LetEventsRun();
        EXPECT_FALSE(before.isNull()) << "the windows stay while the wait runs";
    }
    LetEventsRun();
    LetGoingsRun();
    EXPECT_TRUE(WaitFor([&] { return before.isNull(); })) << "the window the button was on closed";
    EXPECT_TRUE(WaitFor([&] { return mapwin::ui::FindMapWindowOf(*App().Document().nextViewPage) != nullptr ||
                                     mapwin::ui::ActiveMapView() != nullptr; }))
        << "the captured window opened again";
}

// A device block being placed (Device... chosen, the block not yet put down) is dropped when
// the user chooses another object to place (its device with it) or presses Escape. Done while a
// load's wait pumps the events (the loading window is modeless), the block and the device go
// once the wait has ended: the load may hold the device.
TEST_F(HeldOverAGoingDesign, ADeviceBlockBeingPlacedIsDroppedOnceTheLoopsHaveEnded)
{
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "another object chosen");
        ASSERT_NO_FATAL_FAILURE(OpenDesign());
        const BoxDescriptorRecord* processor = App().Library().FindBox(0x305);
        ASSERT_NE(processor, nullptr);
        ModalUser user;
        user.Then(NewDevice(QString::fromStdString(processor->GetName()), "Foyer"));
        ASSERT_TRUE(View().RouteCommand(mapwin::view_cmd::kDevice));
        ASSERT_TRUE(WaitFor([&] { return user.Done(); }));
        ASSERT_NE(View().ObjectBeingPlaced(), nullptr);
        ASSERT_EQ(App().Document().Network()->GetDevices().size(), 2u);
        {
            // The load's wait, as it registers itself while it pumps.
            const platform::RunningModal loadsWait(nullptr);
            if (escape) {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(viewport_, &key);
            } else {
                ASSERT_TRUE(View().RouteCommand(mapwin::view_cmd::kObjectCommands[0].command));
            }
            EXPECT_EQ(App().Document().Network()->GetDevices().size(), 2u) << "kept while the wait runs";
            // Escape drops what no loop holds: the wait goes on. The device's deletion ends it.
            EXPECT_EQ(loadsWait.Ended(), !escape);
        }
        LetGoingsRun();
        EXPECT_EQ(View().ObjectBeingPlaced() == nullptr, escape) << "dropped, or the new object chosen instead";
        if (!escape)
            EXPECT_EQ(App().Document().Network()->GetDevices().size(), 1u) << "the device placed for went";
    }
}

}  // namespace
}  // namespace korvalin
