// A map window operated end to end through its real widgets (offscreen) against the real
// `comms`: a control moved in Operate mode whose value never reaches the device, a linked value
// left behind, a page that comes back from the file without its controls or bindings, or a
// viewer who can still move or edit would fail an engineer on a show day.
#include "../MapViewFixture.h"
#include "StageOnline.h"

#include "controls/cCVSRotary.h"
#include "controls/ControlClasses.h"
#include "controls/ControlClock.h"
#include "controls/cCVSComboBox.h"
#include "controls/cCVSDropListBox.h"
#include "controls/cCVSFader.h"
#include "controls/cCVSLinkButton.h"
#include "controls/cCVSSwitch.h"
#include "document/DocCommands.h"
#include "document/SecurityDialogs.h"
#include "mapwin/linking/MapLinking.h"
#include "mapwin/scripts/DocumentScriptHost.h"
#include "mapwin/ui/MapWindow.h"
#include "mapwin/view/CCVSView.h"
#include "mapwin/view/CMAPFrame.h"
#include "mapwin/view/MapViewCommands.h"
#include "network/NetworkDeviceEntry.h"
#include "uikit/DialogHost.h"
#include "uikit/ui/QtScrollViewHost.h"
#include "uikit/ui/QtWindowHost.h"
#include "values/LawTable.h"
#include "values/Links.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <csignal>

namespace korvalin::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace view_cmd = mapwin::view_cmd;

int argc = 1;
char arg0[] = "mapoperate_ui_tests";
char* argv[] = {arg0, nullptr};

/// A fader that jumps to where it is clicked: the bottom of its rectangle is the range's
/// start, the top its end. It is placed at its own size, as every control is.
struct ClickedFader : TestFader {
    ClickedFader() { SetRect({0, 0, 30, 120}); }
    ClickedFader(ClickedFader& source) : cCVSAttributeBase(source), TestFader(source) {}
    diagram::CDiagramItem* Duplicate() override { return new ClickedFader(*this); }
    void OnOperateLButtonDown(unsigned, gfx::Point p, gfx::Point offset) override
    {
        gfx::Rect r;
        GetRect(r);
        const double fraction = static_cast<double>(r.bottom - (p.y + offset.y)) / std::max(r.Height(), 1);
        SetValueFromControl(PositionAtFraction(std::clamp(fraction, 0.0, 1.0)), true);
    }
    /// A slot with the knob at the position.
    void Draw(gfx::DeviceContext& dc, diagram::Point offset) override
    {
        const gfx::Rect r = ItemRect();
        dc.FillSolidRect({r.left + r.Width() / 2 - 2, r.top, r.left + r.Width() / 2 + 2, r.bottom}, gfx::kBlack);
        const int y = r.bottom - static_cast<int>(PositionFraction(current) * r.Height());
        dc.FillSolidRect({r.left, std::max(y - 5, r.top), r.right, std::min(y + 5, r.bottom)}, gfx::Rgb(0, 0, 160));
        TestFader::Draw(dc, offset);
    }
};

/// A switch that changes state on every click.
struct ClickedSwitch : TestSwitch {
    ClickedSwitch() { SetRect({0, 0, 40, 30}); }
    ClickedSwitch(ClickedSwitch& source) : cCVSAttributeBase(source), TestSwitch(source) {}
    diagram::CDiagramItem* Duplicate() override { return new ClickedSwitch(*this); }
    void OnOperateLButtonDown(unsigned, gfx::Point, gfx::Point) override { SetState(currentState == 0 ? 1 : 0); }
    /// Green when on, grey when off.
    void Draw(gfx::DeviceContext& dc, diagram::Point offset) override
    {
        dc.FillSolidRect(ItemRect(), currentState != 0 ? gfx::Rgb(0, 170, 0) : gfx::Rgb(160, 160, 160));
        TestSwitch::Draw(dc, offset);
    }
};

class MapOperateTest : public MapDesignTest {
protected:
    void SetUp() override
    {
        MapDesignTest::SetUp();
        mapwin::RegisterMapObjectType(mapwin::kMapFader, [] { return new ClickedFader; });
        mapwin::RegisterMapObjectType(mapwin::kMapSwitch, [] { return new ClickedSwitch; });
        mapwin::RegisterMapObjectType(mapwin::kMapLinkButton, [] { return new controls::cCVSLinkButton; });
        uikit::SetDialogHost(&dialogs);
    }
    void TearDown() override
    {
        uikit::SetDialogHost(nullptr);
        SetDesignRegistry(nullptr);
        MapDesignTest::TearDown();
    }

    /// The stage's value with that method number.
    static CCOMManagedAES24Link* StageValue(CAPPKorvalinDoc& doc, std::uint32_t methodCode)
    {
        for (CCOMManagedAES24Link* v : doc.Network()->GetValues())
            if (static_cast<std::uint32_t>(v->methodCode) == methodCode)
                return v;
        return nullptr;
    }
    /// The stage's "Master Level".
    static CCOMManagedAES24Link* MasterLevel(CAPPKorvalinDoc& doc)
    {
        for (CCOMManagedAES24Link* v : doc.Network()->GetValues())
            if ((v->methodCode & 0xFFFF) == 1)
                return v;
        return nullptr;
    }
    /// Two two-state values the design's laws can link in either order.
    static std::pair<CCOMManagedAES24Link*, CCOMManagedAES24Link*> LinkablePair(CAPPKorvalinDoc& doc)
    {
        std::vector<CCOMManagedAES24Link*> twoState;
        for (CCOMManagedAES24Link* v : doc.Network()->GetValues())
            if (auto* d = dynamic_cast<CCOMManagedDiscrete*>(v); d && d->stateCount == 2 && v->methodCode != 0)
                twoState.push_back(v);
        for (std::size_t i = 0; i < twoState.size(); ++i)
            for (std::size_t j = i + 1; j < twoState.size(); ++j) {
                const std::vector<CCOMManagedAES24Link*> pair{twoState[i], twoState[j]};
                const std::vector<CCOMManagedAES24Link*> reversed{twoState[j], twoState[i]};
                if (!GetDesignLawTable().FindApplicable(pair, false).empty() &&
                    !GetDesignLawTable().FindApplicable(reversed, false).empty())
                    return {twoState[i], twoState[j]};
            }
        return {};
    }

    /// Whether the device holds what the design holds for `value`: the design's copy is
    /// disturbed quietly, so only the device's reports can bring it back.
    bool DeviceHoldsContinuous(OnlineSide& online, CCOMManagedContinuous& value)
    {
        const double held = value.law.GetValue();
        double low = 0, high = 0;
        value.law.GetValueRange(low, high);
        value.law.SetValue(low == held ? high : low);
        return online.services.PumpUntil([&] { return std::abs(value.law.GetValue() - held) < 0.01; }, 10s);
    }
    bool DeviceHoldsState(OnlineSide& online, CCOMManagedAES24Link& value)
    {
        const std::int32_t held = value.intValue;
        value.intValue = held == 0 ? 1 : 0;
        return online.services.PumpUntil([&] { return value.intValue == held; }, 10s);
    }
    /// Whether the message sets the value on its device.
    static bool SetsValue(const DeviceMessage& m, const CCOMManagedAES24Link& value)
    {
        return m.Type() == value.GetValueKey() && m.Destination() == static_cast<std::uint32_t>(value.parameterAddress);
    }
    /// A new map window of the design, shown, its page placing where clicked (no grid).
    static mapwin::ui::MapWindow* OpenNewWindow(CAPPKorvalinDoc& doc)
    {
        doc.RouteCommand(doc_cmd::kNewWindow);
        if (doc.nextFrameRecord == nullptr)
            return nullptr;
        mapwin::ui::MapWindow* window = mapwin::ui::OpenMapWindow(nullptr, doc, *doc.nextFrameRecord, nullptr);
        if (!QTest::qWaitForWindowExposed(window))
            return nullptr;
        window->Frame().ViewAt(0).Container()->snapToGrid = 0;
        return window;
    }
    /// The stage in the design, loaded and with the data check the simulated device announces.
    static CDEVDeviceInstance* AddStage(CAPPKorvalinDoc& doc)
    {
        CDEVDeviceInstance* stage = doc.Network()->CreateDevice(kProcessor, CAES24Path("", "Stage", ""));
        if (stage != nullptr) {
            stage->NeedsLoad = 0;
            stage->DataCheckWord = 0x55;
        }
        return stage;
    }
    /// A new map window, shown, with a new second tab to work on; null when it did not show.
    static mapwin::ui::MapWindow* OpenWindowWithNewTab(CAPPKorvalinDoc& doc)
    {
        doc.RouteCommand(doc_cmd::kNewWindow);
        if (doc.nextFrameRecord == nullptr)
            return nullptr;
        mapwin::ui::MapWindow* window = mapwin::ui::OpenMapWindow(nullptr, doc, *doc.nextFrameRecord, nullptr);
        if (!QTest::qWaitForWindowExposed(window))
            return nullptr;
        window->Frame().RouteCommand(view_cmd::kNewTab);
        return window;
    }
    /// Starts comms, then finds the stage and gives it and its values their handles.
    void GoOnline(OnlineSide& online, CDEVDeviceInstance& stage)
    {
        ASSERT_TRUE(online.session.StartComms()) << (ui.Boxes().empty() ? "" : ui.Boxes().back().text);
        test::GoOnline(online, stage);
    }
    static QPoint Centre(diagram::CDiagramItem& item, int dy = 0)
    {
        gfx::Rect r;
        item.GetRect(r);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2 + dy};
    }

    SimulatedNetworkFile file{kStageDescription};
    OnlineLinkHost linkHost{file.Folder()};
    uikit::ScriptedDialogHost dialogs;
};

TEST_F(MapOperateTest, ControlsOperatedInAWindowReachTheDeviceAndComeBackFromTheFile)
{
    QApplication app{argc, argv};
    const fs::path path = dir / "operated.kdf";
    std::uint32_t levelMethod = 0, firstMethod = 0, secondMethod = 0;
    {
        auto doc = NewDesign();
        SetDesignRegistry(&doc->Registry());
        CDEVDeviceInstance* stage = AddStage(*doc);
        ASSERT_NE(stage, nullptr);
        OnlineSide online(linkHost, *doc->Network());
        GoOnline(online, *stage);
        ASSERT_FALSE(HasFatalFailure());
        auto* level = dynamic_cast<CCOMManagedContinuous*>(MasterLevel(*doc));
        const auto [first, second] = LinkablePair(*doc);
        ASSERT_NE(level, nullptr);
        ASSERT_NE(first, nullptr) << "no two values of the stage share a law";
        levelMethod = static_cast<std::uint32_t>(level->methodCode);
        firstMethod = static_cast<std::uint32_t>(first->methodCode);
        secondMethod = static_cast<std::uint32_t>(second->methodCode);
        for (CCOMManagedAES24Link* v : {static_cast<CCOMManagedAES24Link*>(level), first, second})
            online.services.SubscribeValue(*v);

        // New Window, then a tab of its own for the controls.
        mapwin::ui::MapWindow* window = OpenWindowWithNewTab(*doc);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window->Tabs().count(), 2);
        ASSERT_EQ(window->Tabs().currentIndex(), 1);
        mapwin::CCVSView& view = window->Frame().ViewAt(1);
        mapwin::cCVSObjectList& page = *view.Container();
        ASSERT_EQ(page.mode, mapwin::kModeDesign);
        page.snapToGrid = 0;
        QWidget* viewport = &window->HostAt(1).Viewport();

        // A control of each base, placed where clicked and bound to the stage's values.
        struct Placing {
            uikit::CommandId command;
            QPoint at;
            CCOMManagedAES24Link* value;
        };
        for (const Placing& p : {Placing{32807, {30, 20}, level}, Placing{32822, {120, 20}, first},
                                 Placing{32822, {200, 20}, second}}) {
            view.RouteCommand(p.command);
            QTest::mouseClick(viewport, Qt::LeftButton, {}, p.at);
            auto* placed = dynamic_cast<mapwin::cCVSControl*>(page.ItemList().back());
            ASSERT_NE(placed, nullptr);
            dynamic_cast<mapwin::ManagedValueRef&>(*placed).AssignIdentity(p.value->GetIdentity());
            placed->AttachView(&view);
        }
        ASSERT_EQ(page.ItemList().size(), 3u);
        auto* fader = dynamic_cast<ClickedFader*>(page.ItemList()[0]);
        auto* firstSwitch = dynamic_cast<ClickedSwitch*>(page.ItemList()[1]);
        auto* secondSwitch = dynamic_cast<ClickedSwitch*>(page.ItemList()[2]);
        ASSERT_TRUE(fader && firstSwitch && secondSwitch);
        ASSERT_EQ(fader->BoundValue(), level);
        ASSERT_EQ(secondSwitch->BoundValue(), second);

        // The two switches selected with the mouse and linked as a matched group.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, Centre(*firstSwitch));
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, Centre(*secondSwitch));
        ASSERT_EQ(page.CountSelected(), 2);
        const auto laws = GetDesignLawTable().FindApplicable({first, second}, false);
        const auto matched = std::find_if(laws.begin(), laws.end(), [](auto* law) { return law->name == "Matched group"; });
        ASSERT_NE(matched, laws.end());
        dialogs.Queue([index = static_cast<int>(matched - laws.begin())](uikit::Dialog& d) {
            d.UserSelects(PickListDialog::kListId, index);
            d.UserClicks(uikit::kIdOk);
        });
        dialogs.Queue([](uikit::Dialog& d) { d.UserClicks(uikit::kIdOk); });
        view.RouteCommand(mapwin::kCmdLink);
        ASSERT_NE(first->GetLinkGroup(), nullptr);
        ASSERT_EQ(second->GetLinkGroup(), first->GetLinkGroup());

        // Operate: the fader clicked near its top moves the level, and the device takes it.
        view.RouteCommand(view_cmd::kOperate);
        ASSERT_EQ(page.mode, mapwin::kModeOperate);
        const double before = level->law.GetValue();
        gfx::Rect faderRect;
        fader->GetRect(faderRect);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(Centre(*fader).x(), faderRect.top + 2));
        EXPECT_NE(level->law.GetValue(), before);
        EXPECT_EQ(fader->current, level->law.GetPosition()) << "the fader shows the law's position";
        EXPECT_TRUE(DeviceHoldsContinuous(online, *level));

        // The linked switch reaches the device; while online the device keeps its linked
        // parameters together, so the designer leaves the second value to the device's reports.
        const std::int32_t stateBefore = first->intValue;
        const std::int32_t secondBefore = second->intValue;
        QTest::mouseClick(viewport, Qt::LeftButton, {}, Centre(*firstSwitch));
        EXPECT_EQ(first->intValue, stateBefore == 0 ? 1 : 0);
        EXPECT_EQ(firstSwitch->currentState, first->intValue);
        EXPECT_TRUE(DeviceHoldsState(online, *first));
        EXPECT_EQ(second->intValue, secondBefore);

        // The link's button, which the Link command put on the page, switches the link off and
        // on again; it holds the press until the release comes.
        mapwin::cCVSControl* linkButton = nullptr;
        for (diagram::CDiagramItem* item : page.ItemList())
            if (auto* control = dynamic_cast<mapwin::cCVSControl*>(item); control && control->GetKind() == mapwin::kMapLinkButton)
                linkButton = control;
        ASSERT_NE(linkButton, nullptr) << "the Link command gave the link no button";
        auto* link = dynamic_cast<CLNKAssociation*>(first->GetLinkGroup());
        ASSERT_NE(link, nullptr);
        const bool linkedBefore = link->IsEnabled();
        mapwin::DocumentScriptHost scripts(*doc);  // what the designer installs for an open design
        mapwin::SetActionScriptHost(&scripts);
        for (bool expected : {!linkedBefore, linkedBefore}) {
            const QPoint at = Centre(*linkButton);
            QTimer::singleShot(30, viewport, [viewport, at] { QTest::mouseRelease(viewport, Qt::LeftButton, {}, at); });
            QTest::mousePress(viewport, Qt::LeftButton, {}, at);
            QApplication::processEvents();
            EXPECT_EQ(link->IsEnabled(), expected);
        }
        mapwin::SetActionScriptHost(nullptr);

        // What the engineer sees in Operate mode.
        QImage shown = window->grab().toImage();
        const fs::path pictures = fs::path(KORVALIN_BINARY_DIR) / "pictures" / "mapview";
        fs::create_directories(pictures);
        shown.save(QString::fromStdString((pictures / "map-window-operate.png").string()));

        ASSERT_TRUE(doc->OnSaveDocument(path.string()));
        mapwin::ui::CloseMapWindows(*doc);
        EXPECT_EQ(mapwin::ui::MapViewCount(*doc), 0);
    }

    // Opened again: the window's record lists both its pages, and the page has its controls,
    // each bound to the reopened design's value, the switches still linked.
    auto back = Open(path);
    ASSERT_NE(back, nullptr) << (ui.Boxes().empty() ? "" : ui.Boxes().back().text);
    SetDesignRegistry(&back->Registry());
    ASSERT_EQ(back->records.size(), 2u);
    CMapWindowRecord& record = *back->records[1];
    ASSERT_EQ(record.pages.size(), 2u);
    auto* operated = dynamic_cast<mapwin::CCVSDataSet*>(record.pages[1].page);
    ASSERT_NE(operated, nullptr);
    back->currentUserLevel = 3;
    operated->MoveLevel = 2;
    operated->designLevel = 2;
    operated->CopyLevel = 2;
    {
        mapwin::ui::MapWindow* window = mapwin::ui::OpenMapWindow(nullptr, *back, record, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        ASSERT_EQ(window->Tabs().count(), 2);
        window->Tabs().setCurrentIndex(1);
        mapwin::CCVSView& view = window->Frame().ViewAt(1);
        mapwin::cCVSObjectList& page = *view.Container();
        ASSERT_EQ(page.ItemList().size(), 4u) << "the controls and the link's button";
        EXPECT_EQ(dynamic_cast<mapwin::cCVSControl&>(*page.ItemList()[3]).GetKind(), mapwin::kMapLinkButton);
        auto* fader = dynamic_cast<ClickedFader*>(page.ItemList()[0]);
        auto* firstSwitch = dynamic_cast<ClickedSwitch*>(page.ItemList()[1]);
        auto* secondSwitch = dynamic_cast<ClickedSwitch*>(page.ItemList()[2]);
        ASSERT_TRUE(fader && firstSwitch && secondSwitch);
        CCOMManagedAES24Link* level = StageValue(*back, levelMethod);
        CCOMManagedAES24Link* first = StageValue(*back, firstMethod);
        CCOMManagedAES24Link* second = StageValue(*back, secondMethod);
        EXPECT_EQ(fader->GetBoundValue(), level);
        EXPECT_EQ(firstSwitch->GetBoundValue(), first);
        EXPECT_EQ(secondSwitch->GetBoundValue(), second);
        ASSERT_NE(first->GetLinkGroup(), nullptr);
        EXPECT_EQ(second->GetLinkGroup(), first->GetLinkGroup());

        // A viewer above the page's levels: Operate only, and no control moves or goes.
        EXPECT_EQ(page.mode, mapwin::kModeOperate);
        QWidget* viewport = &window->HostAt(1).Viewport();
        const double levelBefore = dynamic_cast<CCOMManagedContinuous&>(*level).law.GetValue();
        const std::int32_t stateBefore = first->intValue;
        gfx::Rect faderRect;
        fader->GetRect(faderRect);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(Centre(*fader).x(), faderRect.bottom - 2));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, Centre(*firstSwitch));
        EXPECT_EQ(dynamic_cast<CCOMManagedContinuous&>(*level).law.GetValue(), levelBefore);
        EXPECT_EQ(first->intValue, stateBefore);
        view.RouteCommand(view_cmd::kDesign);
        EXPECT_EQ(page.mode, mapwin::kModeOperate);
        fader->selected = 1;
        QTest::keyClick(viewport, Qt::Key_Delete);
        EXPECT_EQ(page.ItemList().size(), 4u) << "nothing deleted";
        mapwin::ui::CloseMapWindows(*back);
    }
    back.reset();
}

/// A mouse event over the viewport as Qt delivers one: the left button going down, held while
/// moving, or coming up.
QMouseEvent* LeftMouse(QEvent::Type type, QPoint at)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    return new QMouseEvent(type, QPointF(at), QPointF(at), button, held, Qt::NoModifier);
}

/// Runs `step` once the events posted before it have been delivered: in order, and inside the
/// nested loop of a press that waits for its release.
void PostStep(QObject* receiver, std::function<void()> step)
{
    QMetaObject::invokeMethod(receiver, std::move(step), Qt::QueuedConnection);
}

TEST_F(MapOperateTest, TheRealWindowTracksAHeldSwitchAndADraggedFaderToTheDevice)
{
    QApplication app{argc, argv};
    RegisterControlClasses();
    std::int64_t now = 1000;
    controls::SetControlClock([&now] { return now; });
    auto doc = NewDesign();
    SetDesignRegistry(&doc->Registry());
    CDEVDeviceInstance* stage = AddStage(*doc);
    ASSERT_NE(stage, nullptr);
    OnlineSide online(linkHost, *doc->Network());
    GoOnline(online, *stage);
    ASSERT_FALSE(HasFatalFailure());
    auto* level = dynamic_cast<CCOMManagedContinuous*>(MasterLevel(*doc));
    CCOMManagedAES24Link* mute = LinkablePair(*doc).first;
    ASSERT_NE(level, nullptr);
    ASSERT_NE(mute, nullptr);
    online.services.SubscribeValue(*level);
    online.services.SubscribeValue(*mute);

    // What leaves for the device, as the design held it when it went: the level's positions
    // and the mute's states.
    std::vector<double> levelsSent;
    std::vector<std::int32_t> statesSent;
    online.host.watch = [&](const DeviceMessage& m) {
        if (SetsValue(m, *level))
            levelsSent.push_back(level->law.GetPosition());
        if (SetsValue(m, *mute))
            statesSent.push_back(mute->intValue);
    };

    mapwin::ui::MapWindow* window = OpenNewWindow(*doc);
    ASSERT_NE(window, nullptr);
    mapwin::CCVSView& view = window->Frame().ViewAt(0);
    mapwin::cCVSObjectList& page = *view.Container();
    QWidget* viewport = &window->HostAt(0).Viewport();
    for (const auto& [command, at, value] : {std::tuple{32807, QPoint(30, 20), static_cast<CCOMManagedAES24Link*>(level)},
                                            std::tuple{32822, QPoint(120, 20), mute}}) {
        view.RouteCommand(command);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        auto* placed = dynamic_cast<mapwin::cCVSControl*>(page.ItemList().back());
        ASSERT_NE(placed, nullptr);
        dynamic_cast<mapwin::ManagedValueRef&>(*placed).AssignIdentity(value->GetIdentity());
        placed->AttachView(&view);
    }
    auto* fader = dynamic_cast<controls::cCVSFader*>(page.ItemList()[0]);
    auto* button = dynamic_cast<controls::cCVSSwitch*>(page.ItemList()[1]);
    ASSERT_TRUE(fader && button);
    button->momentary = 1;
    view.RouteCommand(view_cmd::kOperate);
    ASSERT_EQ(page.mode, mapwin::kModeOperate);
    const fs::path pictures = fs::path(KORVALIN_BINARY_DIR) / "pictures" / "mapview";
    fs::create_directories(pictures);

    // The momentary switch sends its press state when pressed and holds it while the button
    // stays down, however the pointer moves; the release sends the resting state.
    bool held = false;
    QCoreApplication::postEvent(viewport, LeftMouse(QEvent::MouseButtonPress, Centre(*button)));
    PostStep(window, [&] {
        held = true;
        EXPECT_EQ(statesSent, (std::vector<std::int32_t>{1}));
        EXPECT_EQ(button->pressed, 1);
        EXPECT_TRUE(DeviceHoldsState(online, *mute));
        EXPECT_EQ(mute->intValue, 1);
        window->grab().save(QString::fromStdString((pictures / "map-window-switch-held.png").string()));
        QCoreApplication::postEvent(viewport, LeftMouse(QEvent::MouseMove, Centre(*button) + QPoint(200, 90)));
        QCoreApplication::postEvent(viewport, LeftMouse(QEvent::MouseButtonRelease, Centre(*button) + QPoint(200, 90)));
    });
    QCoreApplication::processEvents();
    ASSERT_TRUE(held) << "the press did not wait for its release";
    EXPECT_EQ(statesSent, (std::vector<std::int32_t>{1, 0}));
    EXPECT_EQ(button->pressed, 0);
    EXPECT_TRUE(DeviceHoldsState(online, *mute));
    EXPECT_EQ(mute->intValue, 0);

    // The fader dragged from its thumb: a move sends once 100 ms have passed since the last
    // send, a quicker one is held back, and the release sends where the thumb stopped (14
    // pixels of the groove are 100 positions of the level).
    level->law.SetPosition(500);
    fader->current = 500;
    gfx::Rect slot;
    fader->GetRect(slot);
    ASSERT_EQ(slot.Height(), 160) << "a fader placed at its own size";
    const int x = (slot.left + slot.right) / 2;
    auto send = [&](QEvent::Type type, int y, std::int64_t later) {
        now += later;
        std::unique_ptr<QMouseEvent> event(LeftMouse(type, {x, slot.top + y}));
        QApplication::sendEvent(viewport, event.get());
    };
    send(QEvent::MouseButtonPress, 80, 0);
    send(QEvent::MouseMove, 66, 40);
    EXPECT_TRUE(levelsSent.empty());
    send(QEvent::MouseMove, 52, 60);
    send(QEvent::MouseMove, 38, 10);
    window->grab().save(QString::fromStdString((pictures / "map-window-fader-dragged.png").string()));
    send(QEvent::MouseButtonRelease, 38, 0);
    EXPECT_EQ(levelsSent, (std::vector<double>{700, 800}));
    EXPECT_EQ(level->law.GetPosition(), 800);
    EXPECT_TRUE(DeviceHoldsContinuous(online, *level));

    controls::SetControlClock({});
    mapwin::ui::CloseMapWindows(*doc);
}

// comms stopped while the fader is dragged (a machine under load), for longer than the link
// offers a change: the change it did not take is owed, the newest of its value, and reaches the
// device once comms goes on, with the main frame's tick; the device ends where the thumb stopped.
TEST_F(MapOperateTest, AFaderDraggedWhileCommsIsStoppedLeavesTheDeviceWhereTheThumbStopped)
{
    QApplication app{argc, argv};
    RegisterControlClasses();
    std::int64_t now = 1000;
    controls::SetControlClock([&now] { return now; });
    auto doc = NewDesign();
    SetDesignRegistry(&doc->Registry());
    CDEVDeviceInstance* stage = AddStage(*doc);
    ASSERT_NE(stage, nullptr);
    OnlineSide online(linkHost, *doc->Network());
    GoOnline(online, *stage);
    ASSERT_FALSE(HasFatalFailure());
    auto* level = dynamic_cast<CCOMManagedContinuous*>(MasterLevel(*doc));
    ASSERT_NE(level, nullptr);
    online.services.SubscribeValue(*level);

    mapwin::ui::MapWindow* window = OpenNewWindow(*doc);
    ASSERT_NE(window, nullptr);
    mapwin::CCVSView& view = window->Frame().ViewAt(0);
    QWidget* viewport = &window->HostAt(0).Viewport();
    view.RouteCommand(32807);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(30, 20));
    auto* fader = dynamic_cast<controls::cCVSFader*>(view.Container()->ItemList().back());
    ASSERT_NE(fader, nullptr);
    fader->AssignIdentity(level->GetIdentity());
    fader->AttachView(&view);
    view.RouteCommand(view_cmd::kOperate);
    level->law.SetPosition(500);
    fader->current = 500;
    ASSERT_TRUE(online.services.SendValue(*level));
    ASSERT_TRUE(DeviceHoldsContinuous(online, *level));

    // Dragged up the groove while comms is stopped: the move at 52 sends 700, the release 800.
    int sent = 0;
    online.host.watch = [&](const DeviceMessage& m) { sent += SetsValue(m, *level) ? 1 : 0; };
    const pid_t comms = online.session.Client()->ProcessId();
    ASSERT_EQ(::kill(comms, SIGSTOP), 0);
    gfx::Rect slot;
    fader->GetRect(slot);
    const int x = (slot.left + slot.right) / 2;
    auto send = [&](QEvent::Type type, int y, std::int64_t later) {
        now += later;
        std::unique_ptr<QMouseEvent> event(LeftMouse(type, {x, slot.top + y}));
        QApplication::sendEvent(viewport, event.get());
    };
    send(QEvent::MouseButtonPress, 80, 0);
    send(QEvent::MouseMove, 52, 100);
    send(QEvent::MouseMove, 38, 10);
    send(QEvent::MouseButtonRelease, 38, 0);
    ::kill(comms, SIGCONT);
    EXPECT_EQ(sent, 2) << "each change handed to the link once";
    EXPECT_EQ(level->law.GetPosition(), 800);

    // The main frame's tick hands over what is owed once comms takes writes again.
    EXPECT_TRUE(online.services.PumpUntil(
        [&] {
            online.services.OnTimerTick();
            return online.services.OwedValueCount() == 0;
        },
        kOnlineWait));
    EXPECT_TRUE(DeviceHoldsContinuous(online, *level));
    EXPECT_NEAR(level->law.GetPosition(), 800, 0.5);
    EXPECT_TRUE(ui.Boxes().empty());

    online.host.watch = nullptr;
    controls::SetControlClock({});
    mapwin::ui::CloseMapWindows(*doc);
}

TEST_F(MapOperateTest, AComboPlacedInTheWindowPopsUpItsListAndSendsTheStatePicked)
{
    QApplication app{argc, argv};
    RegisterControlClasses();
    auto doc = NewDesign();
    SetDesignRegistry(&doc->Registry());
    CDEVDeviceInstance* stage = AddStage(*doc);
    ASSERT_NE(stage, nullptr);
    OnlineSide online(linkHost, *doc->Network());
    GoOnline(online, *stage);
    ASSERT_FALSE(HasFatalFailure());
    // The stage's discrete value of the most states.
    CCOMManagedDiscrete* value = nullptr;
    for (CCOMManagedAES24Link* v : doc->Network()->GetValues())
        if (auto* d = dynamic_cast<CCOMManagedDiscrete*>(v);
            d && d->stateCount >= 2 && v->methodCode != 0 && (!value || d->stateCount > value->stateCount))
            value = d;
    ASSERT_NE(value, nullptr);
    online.services.SubscribeValue(*value);
    std::vector<std::int32_t> statesSent;
    online.host.watch = [&](const DeviceMessage& m) {
        if (SetsValue(m, *value))
            statesSent.push_back(value->intValue);
    };

    mapwin::ui::MapWindow* window = OpenNewWindow(*doc);
    ASSERT_NE(window, nullptr);
    mapwin::CCVSView& view = window->Frame().ViewAt(0);
    mapwin::cCVSObjectList& page = *view.Container();
    QWidget* viewport = &window->HostAt(0).Viewport();
    view.RouteCommand(32837);  // New Combo Box
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(40, 30));
    auto* combo = dynamic_cast<controls::cCVSComboBox*>(page.ItemList().back());
    ASSERT_NE(combo, nullptr);
    combo->AssignIdentity(value->GetIdentity());
    combo->AttachView(&view);
    for (int state = 0; state < value->stateCount; ++state)
        combo->stateNames.push_back("Scene " + std::to_string(state + 1));
    value->intValue = 0;
    combo->currentState = 0;
    view.RouteCommand(view_cmd::kOperate);

    QTest::mouseClick(viewport, Qt::LeftButton, {}, Centre(*combo));
    ASSERT_TRUE(controls::DropList().IsOpenFor(*combo));
    uikit::ui::QtWindowHost* list = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* host = qobject_cast<uikit::ui::QtWindowHost*>(w); host && &host->Hosted() == &controls::DropList())
            list = host;
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isVisible());
    const int shown = static_cast<int>(controls::DropList().Entries().size());
    const int itemHeight = list->height() / (shown + 1);
    const QPoint under = viewport->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(list->geometry().topLeft(), under + QPoint(40, 52)) << "under the combo, 2 pixels down";

    // What the engineer sees: the window with the list open over it.
    QImage picture = window->grab().toImage();
    {
        QPainter painter(&picture);
        painter.drawPixmap(list->geometry().topLeft() - window->mapToGlobal(QPoint(0, 0)), list->grab());
    }
    const fs::path pictures = fs::path(KORVALIN_BINARY_DIR) / "pictures" / "mapview";
    fs::create_directories(pictures);
    picture.save(QString::fromStdString((pictures / "map-window-combo-list.png").string()));

    // The second entry picked: its state goes to the device, and the list closes.
    const int picked = combo->ShownStates().at(1);
    QTest::mousePress(list, Qt::LeftButton, {}, QPoint(10, itemHeight + itemHeight / 2));
    EXPECT_FALSE(controls::DropList().IsOpen());
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(statesSent, (std::vector<std::int32_t>{picked}));
    EXPECT_EQ(combo->currentState, picked);
    EXPECT_TRUE(DeviceHoldsState(online, *value));
    EXPECT_EQ(value->intValue, picked);
    mapwin::ui::CloseMapWindows(*doc);
}

}  // namespace
}  // namespace korvalin::test

namespace korvalin::test {
namespace {

/// The real rotary on a page of a design online with the stage: placed from its object command,
/// turned in Operate mode by a drag of the real widget, its value must reach the device.
class RotaryOperateTest : public MapOperateTest {
protected:
    void SetUp() override
    {
        MapOperateTest::SetUp();
        mapwin::RegisterMapObjectType(mapwin::kMapRotary, [] { return new controls::cCVSRotary; });
    }
    void TearDown() override
    {
        mapwin::UnregisterMapObjectType(mapwin::kMapRotary);
        controls::SetRotaryDragMethod(controls::kRotaryHorizontal);
        MapOperateTest::TearDown();
    }
    /// A press at the knob's centre, a drag of `dx` across and `dy` down in steps, a release.
    static void Turn(QWidget* viewport, QPoint centre, int dx, int dy)
    {
        QTest::mousePress(viewport, Qt::LeftButton, {}, centre);
        for (int step = 1; step <= 5; ++step)
            QTest::mouseMove(viewport, centre + QPoint(dx * step / 5, dy * step / 5));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, centre + QPoint(dx, dy));
    }
};

TEST_F(RotaryOperateTest, ARotaryTurnedWithTheMouseSetsTheDevicesValue)
{
    QApplication app{argc, argv};
    auto doc = NewDesign();
    SetDesignRegistry(&doc->Registry());
    CDEVDeviceInstance* stage = AddStage(*doc);
    ASSERT_NE(stage, nullptr);
    OnlineSide online(linkHost, *doc->Network());
    GoOnline(online, *stage);
    auto* level = dynamic_cast<CCOMManagedContinuous*>(MasterLevel(*doc));
    ASSERT_NE(level, nullptr);
    online.services.SubscribeValue(*level);

    mapwin::ui::MapWindow* window = OpenWindowWithNewTab(*doc);
    ASSERT_NE(window, nullptr);
    mapwin::CCVSView& view = window->Frame().ViewAt(1);
    mapwin::cCVSObjectList& page = *view.Container();
    page.snapToGrid = 0;
    QWidget* viewport = &window->HostAt(1).Viewport();

    // The rotary's object command, a click where it goes, then bound to the stage's level.
    view.RouteCommand(32836);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(60, 40));
    ASSERT_EQ(page.ItemList().size(), 1u);
    auto* rotary = dynamic_cast<controls::cCVSRotary*>(page.ItemList()[0]);
    ASSERT_NE(rotary, nullptr);
    rotary->SetRect({60, 40, 120, 100});
    rotary->AssignIdentity(level->GetIdentity());
    rotary->AttachView(&view);
    ASSERT_EQ(rotary->BoundValue(), level);
    view.RouteCommand(view_cmd::kOperate);
    ASSERT_EQ(page.mode, mapwin::kModeOperate);
    const double lowest = rotary->positionMin, range = rotary->positionMax - rotary->positionMin;
    ASSERT_GT(range, 0);

    // Turned all the way down, then half way up: 75 pixels to the right is half the range.
    const QPoint centre = Centre(*rotary);
    Turn(viewport, centre, -200, 0);
    EXPECT_EQ(level->law.GetPosition(), lowest);
    Turn(viewport, centre, 75, 0);
    EXPECT_NEAR(level->law.GetPosition(), lowest + range / 2, range / 50) << "snapped to the law's step";
    EXPECT_EQ(rotary->current, level->law.GetPosition());
    EXPECT_FALSE(rotary->IsTracking());
    EXPECT_TRUE(DeviceHoldsContinuous(online, *level));

    // Vertically: 40 pixels up is a fifth of the range more.
    controls::SetRotaryDragMethod(controls::kRotaryVertical);
    const double before = level->law.GetPosition();
    Turn(viewport, centre, 0, -40);
    EXPECT_NEAR(level->law.GetPosition(), before + range / 5, range / 50);
    EXPECT_TRUE(DeviceHoldsContinuous(online, *level));

    // What the engineer sees while turning: the knob and its read-out.
    QTest::mousePress(viewport, Qt::LeftButton, {}, centre);
    QTest::mouseMove(viewport, centre + QPoint(0, -10));
    QImage shown = window->grab().toImage();
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, centre + QPoint(0, -10));
    const fs::path pictures = fs::path(KORVALIN_BINARY_DIR) / "pictures" / "mapview";
    fs::create_directories(pictures);
    shown.save(QString::fromStdString((pictures / "rotary-operate.png").string()));
    mapwin::ui::CloseMapWindows(*doc);
}

}  // namespace
}  // namespace korvalin::test
