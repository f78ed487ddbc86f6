// What a new user meets in the example design's map window, on the two screens the guide is
// walked on: the Map preferences' numbers stepped with their spin arrows, a bound fader copied
// and pasted with the Edit menu and with the keys, two faders linked through the law list, and
// the windows the guide brings up, Button Setup among them, placed where the user needs them.
#include "ExampleOnScreen.h"
#include "tests/support/ui/WindowsInView.h"

#include "mapwin/ManagedValueRef.h"
#include "mapwin/MapObjectTypes.h"
#include "mapwin/MapObjectFactory.h"
#include "mapwin/linking/MapLinking.h"
#include "values/ManagedValue.h"
#include "mapwin/cCVSControl.h"
#include "mapwin/cCVSObjectList.h"
#include "mapwin/ui/MapWindow.h"
#include "mapwin/view/CCVSView.h"
#include "mapwin/view/MapViewCommands.h"

#include <QAbstractButton>
#include <QTest>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace korvalin {
namespace {

using namespace korvalin::testing;

class WhatANewUserMeets : public ExampleOnScreen, public ::testing::WithParamInterface<QSize> {
protected:
    WhatANewUserMeets() : ExampleOnScreen("newuser", GetParam()) {}

    /// The example's map window, active, its page in Design mode.
    mapwin::ui::MapWindow* MapInDesign()
    {
        auto* map = ChildOfKind<mapwin::ui::MapWindow>();
        if (map == nullptr)
            return nullptr;
        uikit::ui::BringToFront(map);
        QApplication::setActiveWindow(main_);
        QApplication::processEvents();
        mapwin::CCVSView& view = map->Frame().ViewAt(0);
        if (view.Container()->mode != mapwin::kModeDesign)
            view.RouteCommand(mapwin::view_cmd::kDesign);
        return view.Container()->mode == mapwin::kModeDesign ? map : nullptr;
    }

    /// Whether some of `sub` shows in the client area, for a click that brings it up.
    bool PartShown(QMdiSubWindow& sub)
    {
        const QRect r = sub.geometry() & ClientRect();
        for (int y = r.top(); y <= r.bottom(); y += 8)
            for (int x = r.left(); x <= r.right(); x += 8)
                for (QWidget* w = Client().viewport()->childAt(x, y); w != nullptr; w = w->parentWidget())
                    if (w == &sub)
                        return true;
        return false;
    }

    static std::vector<mapwin::cCVSControl*> Faders(mapwin::CCVSView& view)
    {
        std::vector<mapwin::cCVSControl*> found;
        for (diagram::CDiagramItem* item : view.Container()->ItemList())
            if (item->GetKind() == mapwin::kMapFader)
                found.push_back(dynamic_cast<mapwin::cCVSControl*>(item));
        return found;
    }
};

TEST_P(WhatANewUserMeets, TheMapPreferencesSpinsStepTheGridWithinItsRange)
{
    mapwin::ui::MapWindow* map = MapInDesign();
    ASSERT_NE(map, nullptr);
    mapwin::cCVSObjectList& page = *map->Frame().ViewAt(0).Container();
    const int spacing = page.gridX;
    ASSERT_LT(spacing, 100);
    ModalUser user;
    user.Then([&](QWidget& w) {
        auto* spacingBox = Control<QLineEdit>(w, 1011);
        auto* everyBox = Control<QLineEdit>(w, 1012);
        auto* spacingUp = w.findChild<QAbstractButton*>(QStringLiteral("1138 up"));
        auto* everyUp = w.findChild<QAbstractButton*>(QStringLiteral("1139 up"));
        auto* everyDown = w.findChild<QAbstractButton*>(QStringLiteral("1139 down"));
        if (!spacingBox || !everyBox)
            return false;
        EXPECT_TRUE(spacingUp && everyUp && everyDown) << "each number has its spin arrows";
        if (!spacingUp || !everyUp || !everyDown)
            return false;
        EXPECT_TRUE(spacingUp->isVisible() && everyUp->isVisible());
        EXPECT_EQ(spacingBox->text(), QString::number(spacing));
        QTest::mouseClick(spacingUp, Qt::LeftButton);
        EXPECT_EQ(spacingBox->text(), QString::number(spacing + 1));
        // Display Every stops at 10, however often its up arrow is pressed.
        for (int i = 0; i < 12; ++i)
            QTest::mouseClick(everyUp, Qt::LeftButton);
        EXPECT_EQ(everyBox->text(), QStringLiteral("10"));
        QTest::mouseClick(everyDown, Qt::LeftButton);
        EXPECT_EQ(everyBox->text(), QStringLiteral("9"));
        test::ExpectTextsWhole(w);
        const auto folder = std::filesystem::path(KORVALIN_PICTURE_DIR) / "newuser";
        std::filesystem::create_directories(folder);
        w.grab().save(QString::fromStdString((folder / ("map-preferences-" + std::to_string(GetParam().width()) + ".png")).string()));
        if (auto* buttons = w.findChild<QDialogButtonBox*>())
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        return true;
    });
    ASSERT_TRUE(Choose(*main_, QStringLiteral("Preferences..."), QStringLiteral("Map...")));
    ASSERT_TRUE(WaitFor([&] { return user.Done(); }));
    EXPECT_EQ(page.gridX, spacing + 1) << "OK takes what the arrows set";
    EXPECT_EQ(page.dotX, 9);
}

TEST_P(WhatANewUserMeets, ABoundFaderCopiedAndPastedGetsACopyOnTheSameValueOrTheUserIsToldWhyNot)
{
    mapwin::ui::MapWindow* map = MapInDesign();
    ASSERT_NE(map, nullptr);
    mapwin::CCVSView& view = map->Frame().ViewAt(0);
    QWidget* page = &map->HostAt(0).Viewport();
    ASSERT_EQ(Faders(view).size(), 1u) << "the example's fader";
    mapwin::cCVSControl* original = Faders(view).front();
    const CCOMManagedAES24Link* value = dynamic_cast<mapwin::ManagedValueRef&>(*original).BoundValue();
    ASSERT_NE(value, nullptr) << "the fader is bound";
    main_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main_));
    const gfx::Rect r = original->ItemRect();
    const gfx::Point scroll = view.ScrollPosition();
    const QPoint at((r.left + r.right) / 2 - scroll.x, (r.top + r.bottom) / 2 - scroll.y);
    auto copyAndPaste = [&](bool withKeys) {
        QTest::mouseMove(page, at);
        QTest::mouseClick(page, Qt::LeftButton, {}, at);
        QApplication::processEvents();
        if (withKeys) {
            QTest::keyClick(page, Qt::Key_C, Qt::ControlModifier);
            QTest::keyClick(page, Qt::Key_V, Qt::ControlModifier);
        } else {
            ASSERT_TRUE(Choose(*main_, QStringLiteral("Edit"), QStringLiteral("Copy")));
            ASSERT_TRUE(Choose(*main_, QStringLiteral("Edit"), QStringLiteral("Paste")));
        }
        QApplication::processEvents();
    };
    // In Design mode the copy joins the page where the copied fader stands, selected, to be
    // dragged to its place; it works the same value.
    for (const bool withKeys : {false, true}) {
        SCOPED_TRACE(withKeys ? "keys" : "Edit menu");
        const std::size_t before = Faders(view).size();
        copyAndPaste(withKeys);
        const std::vector<mapwin::cCVSControl*> faders = Faders(view);
        ASSERT_EQ(faders.size(), before + 1) << "the copy joins the page";
        mapwin::cCVSControl* copy = faders.back();
        EXPECT_TRUE(copy->selected) << "the copy is the selection";
        EXPECT_EQ(std::count_if(faders.begin(), faders.end(), [](mapwin::cCVSControl* f) { return f->selected != 0; }), 1);
        EXPECT_EQ(copy->ItemRect(), r) << "where the copied fader stands";
        EXPECT_EQ(dynamic_cast<mapwin::ManagedValueRef&>(*copy).BoundValue(), value) << "works the same value";
    }
    // In Operate mode the page takes nothing: the user is told why.
    view.RouteCommand(mapwin::view_cmd::kOperate);
    ASSERT_EQ(view.Container()->mode, mapwin::kModeOperate);
    const std::size_t before = Faders(view).size();
    ModalUser user;
    user.Then(Box(QStringLiteral("Objects are pasted in Design mode")));
    ASSERT_TRUE(Choose(*main_, QStringLiteral("Edit"), QStringLiteral("Paste")));
    EXPECT_TRUE(WaitFor([&] { return user.Done(); })) << "the user is told why nothing was pasted";
    EXPECT_EQ(Faders(view).size(), before);
}

TEST_P(WhatANewUserMeets, TheLawTheLinkDialogShowsPickedIsPickedAndItsOkLinks)
{
    mapwin::ui::MapWindow* map = MapInDesign();
    ASSERT_NE(map, nullptr);
    mapwin::CCVSView& view = map->Frame().ViewAt(0);
    mapwin::cCVSObjectList& page = *view.Container();
    ASSERT_EQ(Faders(view).size(), 1u) << "the example's fader";
    mapwin::cCVSControl* first = Faders(view).front();
    CCOMManagedAES24Link* firstValue = first->GetBoundValue();
    ASSERT_NE(firstValue, nullptr);
    // A second fader, on another of the rack's values a fader works.
    mapwin::cCVSControl* second = nullptr;
    for (CCOMManagedAES24Link* value : App().Document().Network()->GetValues()) {
        if (value == firstValue || value->GetDevice() != &Rack())
            continue;
        mapwin::cCVSControl* fader = mapwin::MakeMapObject(mapwin::kMapFader);
        ASSERT_NE(fader, nullptr);
        dynamic_cast<mapwin::ManagedValueRef&>(*fader).AssignIdentity(value->GetIdentity());
        fader->SetRect({400, 40, 440, 240});
        page.AddItem(fader, {});
        if (fader->GetBoundValue() == value) {
            second = fader;
            break;
        }
        page.RemoveItem(fader, {});
    }
    ASSERT_NE(second, nullptr) << "a second value a fader works";
    page.SelectItem(first, 1, {});
    page.SelectItem(second, 1, {});

    // The law list opens with a row drawn as picked: it is the list's selection, OK takes it.
    ModalUser user;
    QString law;
    user.Then([&](QWidget& w) {
        auto* list = Control<QListWidget>(w, 1004);
        auto* ok = Control<QPushButton>(w, 1);
        if (!list || !ok || !list->hasFocus())
            return false;
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Select a law to bind these controls"));
        EXPECT_GE(list->currentRow(), 0) << "the list, focused, draws a row as picked";
        QListWidgetItem* shown = list->currentItem();
        EXPECT_TRUE(shown && shown->isSelected()) << "the row drawn as picked is the selection";
        EXPECT_TRUE(ok->isEnabled()) << "OK takes the row shown picked";
        law = shown ? shown->text() : QString();
        test::ExpectTextsWhole(w);
        const auto folder = std::filesystem::path(KORVALIN_PICTURE_DIR) / "newuser";
        std::filesystem::create_directories(folder);
        w.grab().save(QString::fromStdString((folder / ("link-law-" + std::to_string(GetParam().width()) + ".png")).string()));
        QTest::mouseClick(ok, Qt::LeftButton);
        return true;
    });
    view.RouteCommand(mapwin::kCmdLink);
    ASSERT_TRUE(WaitFor([&] { return user.Done(); }));
    EXPECT_EQ(law, QStringLiteral("Exact Copy"));
    ASSERT_NE(firstValue->GetLinkGroup(), nullptr) << "OK linked the faders by " << law.toStdString();
    EXPECT_EQ(second->GetBoundValue()->GetLinkGroup(), firstValue->GetLinkGroup());
}

TEST_P(WhatANewUserMeets, TheWindowsTheGuideBringsUpCoverNoneTheUserWorksIn)
{
    // Section 3: the configuration opens full size over the map, its three panels from it.
    auto* map = ChildOfKind<mapwin::ui::MapWindow>();
    ASSERT_NE(map, nullptr);
    auto* mapFrame = qobject_cast<QMdiSubWindow*>(uikit::ui::OuterFrameOf(map));
    ASSERT_NE(mapFrame, nullptr);
    // Where a new design's first map window opens, as the guide's user has it.
    mapFrame->setGeometry(0, 0, 640, 420);
    cfgwin::ui::ConfigWindow* config = Configuration();
    ASSERT_NE(config, nullptr);
    std::vector<QMdiSubWindow*> panels;
    for (const char* name : {"Gain", "Meter", "Parametric EQ"}) {
        QWidget* panel = PanelOf(*config, name);
        ASSERT_NE(panel, nullptr) << name;
        panels.push_back(qobject_cast<QMdiSubWindow*>(uikit::ui::OuterFrameOf(panel)));
    }
    auto expectAllFindable = [this](const std::string& when) {
        for (QMdiSubWindow* sub : Client().subWindowList())
            EXPECT_EQ(test::WhyNotFindable(Client(), *sub), "") << when;
    };
    // The configuration fills the client area over the map: the panels over it show.
    for (QMdiSubWindow* panel : panels)
        EXPECT_EQ(test::WhyNotFindable(Client(), *panel), "") << "the panels opened";
    const auto folder = std::filesystem::path(KORVALIN_PICTURE_DIR) / "newuser";
    std::filesystem::create_directories(folder);
    auto picture = [&](const std::string& name) {
        const std::string file = name + "-" + std::to_string(GetParam().width()) + ".png";
        EXPECT_TRUE(main_->grab().save(QString::fromStdString((folder / file).string()))) << file;
    };

    // Window > the map: up beside the panels, covering none of their title bars.
    const int number = static_cast<int>(Client().subWindowList().indexOf(mapFrame)) + 1;
    ASSERT_TRUE(Choose(*main_, QStringLiteral("Window"), QStringLiteral("%1 %2").arg(number).arg(mapFrame->windowTitle())));
    QApplication::processEvents();
    EXPECT_EQ(Client().activeSubWindow(), mapFrame);
    if (GetParam().width() >= 1600) {
        expectAllFindable("the map brought up from the Window menu");
    } else {
        // On the small screen no place for the map leaves every title bar in view: the map's is,
        // and of a panel it covers a part still shows, for the click the guide tells of that
        // brings the panel up again.
        EXPECT_EQ(test::WhyNotFindable(Client(), *mapFrame), "");
        for (QMdiSubWindow* panel : panels)
            EXPECT_TRUE(test::WhyNotFindable(Client(), *panel).empty() || PartShown(*panel)) << panel->windowTitle().toStdString();
    }
    EXPECT_TRUE(ClientRect().contains(mapFrame->geometry()));
    picture("map-brought-up");

    // Section 4: Button Setup opened from the map beside it, over none of the windows' title
    // bars and not over the map's fader, which the user drags onto its keys.
    CDEVDeviceInstance* remote = App().Document().Network()->CreateDevice(772, CAES24Path("Net", "Lobby", ""));
    ASSERT_NE(remote, nullptr);
    App().Document().Network()->SelectDevice(remote);
    ASSERT_TRUE(Choose(*main_, QStringLiteral("Design"), QStringLiteral("Button Setup...")));
    auto* setup = ChildOfKind<paneldesigner::ui::PageDesignerWindow>();
    ASSERT_NE(setup, nullptr);
    QWidget* setupFrame = uikit::ui::OuterFrameOf(setup);
    QApplication::processEvents();
    // It covers no title bar: on the small screen, where no place leaves them all in view, the
    // panels it would hide wait minimised, their title bars in the row along the bottom. The
    // map the user drags from stays up, and Button Setup shows whole.
    expectAllFindable("Button Setup opened");
    EXPECT_FALSE(mapFrame->isMinimized());
    EXPECT_TRUE(ClientRect().contains(setupFrame->geometry())) << test::Rect(setupFrame->geometry());
    const int minimised = static_cast<int>(std::count_if(panels.begin(), panels.end(), [](QMdiSubWindow* p) { return p->isMinimized(); }));
    if (GetParam().width() >= 1600) {
        // On the large screen there is room: every panel stays up, the gain's in view beside it.
        EXPECT_EQ(minimised, 0);
        EXPECT_FALSE(setupFrame->geometry().intersects(panels.front()->geometry()))
            << "Button Setup at " << test::Rect(setupFrame->geometry()) << " over the gain's panel at "
            << test::Rect(panels.front()->geometry());
    }
    picture("button-setup");
    mapwin::CCVSView& view = map->Frame().ViewAt(0);
    const std::vector<mapwin::cCVSControl*> faders = Faders(view);
    ASSERT_FALSE(faders.empty());
    const gfx::Rect r = faders.front()->ItemRect();
    const gfx::Point scroll = view.ScrollPosition();
    QWidget* page = &map->HostAt(0).Viewport();
    const QRect fader(page->mapTo(&Client(), QPoint(r.left - scroll.x, r.top - scroll.y)) - Client().viewport()->pos(),
                      QSize(r.Width(), r.Height()));
    EXPECT_FALSE(setupFrame->geometry().intersects(fader))
        << "Button Setup at " << test::Rect(setupFrame->geometry()) << " over the fader at " << test::Rect(fader);

    // Window > Tile with the seven windows: the window worked in and the map stay tiled.
    ASSERT_TRUE(Choose(*main_, QStringLiteral("View"), QStringLiteral("Network View")));
    QApplication::processEvents();
    QMdiSubWindow* active = Client().activeSubWindow();
    ASSERT_NE(active, nullptr);
    ASSERT_EQ(Client().subWindowList().size(), 7);
    ASSERT_TRUE(Choose(*main_, QStringLiteral("Window"), QStringLiteral("Tile")));
    QApplication::processEvents();
    EXPECT_FALSE(active->isMinimized()) << active->windowTitle().toStdString() << ", the window worked in";
    EXPECT_FALSE(mapFrame->isMinimized()) << "the map";
    expectAllFindable("after Tile");
    picture("tiled");
}

INSTANTIATE_TEST_SUITE_P(Screens, WhatANewUserMeets, ::testing::Values(QSize(1024, 768), QSize(1600, 1000)),
                         [](const ::testing::TestParamInfo<QSize>& size) {
                             return std::to_string(size.param.width()) + "x" + std::to_string(size.param.height());
                         });

}  // namespace
}  // namespace korvalin
