// Every control reaches a map page the way a user puts it there: from the page's "New Control"
// menu in Design mode, or with the control panels the shipped library gives its classes, opened
// from the running designer and worked in Operate mode. A control no menu places and no panel
// holds is a control no engineer can use.
#include "ContextMenus.h"
#include "DesignerOnScreen.h"
#include "OperateClicks.h"
#include "TestPictures.h"

#include "app/MainFrame.h"
#include "config/ProcessingObjectInstance.h"
#include "controls/cCVSComboBox.h"
#include "controls/cCVSCrossoverGraph.h"
#include "controls/cCVSFader.h"
#include "controls/cCVSGraphicEqGraph.h"
#include "controls/cCVSLed.h"
#include "controls/cCVSParametricEqGraph.h"
#include "controls/cCVSPushButton.h"
#include "controls/cCVSRotary.h"
#include "controls/cCVSScriptButton.h"
#include "controls/cCVSSpinButton.h"
#include "controls/cCVSSwitch.h"
#include "controls/cCVSTextMeter.h"
#include "controls/cCVSTextObject.h"
#include "controls/cCVSWindowLinkButton.h"
#include "document/DocumentWindows.h"
#include "gfx/RecordingDeviceContext.h"
#include "gfx/ui/QtDeviceContext.h"
#include "document/KorvalinDoc.h"
#include "mapwin/MapObjectTypes.h"
#include "mapwin/cCVSObjectList.h"
#include "mapwin/view/CCVSDataSet.h"
#include "mapwin/view/CMAPFrame.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "uikit/ui/QtMdiArea.h"
#include "uikit/ui/QtScrollViewHost.h"
#include "values/ManagedValue.h"
#include "values/ValueKinds.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QImage>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

namespace korvalin {
namespace {

int argc = 1;
char arg0[] = "placing_ui_tests";
char* argv[] = {arg0, nullptr};

constexpr std::uint32_t kProcessor = 773;  // the 4760II

const std::filesystem::path& Pictures()
{
    static const std::filesystem::path folder = test::PictureFolder("placing");
    return folder;
}

void Save(QWidget& widget, const std::string& name)
{
    test::SavePicture(widget, Pictures() / name);
}

/// Once the page's menu shows, opens its "New Control" submenu with the keyboard and chooses
/// `item` in it; `offered` gets the submenu's items.
void ChooseNewControl(const QString& item, QStringList& offered)
{
    test::WhenNextMenuShows([item, &offered](QMenu& menu) {
        QAction* newControl = nullptr;
        for (QAction* action : menu.actions())
            if (action->text() == QStringLiteral("New Control"))
                newControl = action;
        if (newControl == nullptr || newControl->menu() == nullptr) {
            menu.close();
            return;
        }
        QMenu* sub = newControl->menu();
        offered.clear();
        for (QAction* action : sub->actions())
            if (!action->isSeparator())
                offered.push_back(action->text());
        menu.setActiveAction(newControl);
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(&menu, &right);
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, sub, item] {
            if (QApplication::activePopupWidget() != sub)
                return;
            poll->stop();
            poll->deleteLater();
            test::ChooseInMenu(*sub, item);
        });
        poll->start(20);
    });
}

void RightClick(QWidget* viewport, QPoint at)
{
    QMouseEvent right(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &right);
    QMouseEvent up(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::RightButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(viewport, &up);
}

using test::CentreOf;
using test::ClickHeld;

template <class Control>
Control* FindOn(mapwin::cCVSObjectList& page)
{
    for (diagram::CDiagramItem* item : page.ItemList())
        if (auto* control = dynamic_cast<Control*>(item))
            return control;
    return nullptr;
}

/// A new design in the running designer with one device, "Stage", to place objects in; the
/// session's first key, which only closes the splash, already pressed.
CDEVDeviceInstance* NewDesignWithStage(DesignerApp& app)
{
    if (!app.OnFileNew())
        return nullptr;
    CDEVDeviceInstance* stage = app.Document().Network()->CreateDevice(kProcessor, CAES24Path("", "Stage", ""));
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    QApplication::sendEvent(QApplication::activeWindow() ? QApplication::activeWindow() : qApp->topLevelWidgets()[0],
                            &key);
    return stage;
}

TEST(PlacingControls, EveryControlOfThePagesNewControlMenuIsPlacedWhereClicked)
{
    QApplication qtApp(argc, argv);
    ui::QtUiServices services;
    platform::SetUi(&services);
    testing::BlankScreenProfile profile("placing_menu");
    {
        testing::DesignerOnScreen designer(services);
        ASSERT_TRUE(designer.Start(profile.Path()));
        mapwin::ui::MapWindow* map = designer.NewDesignWithMapWindow();
        ASSERT_NE(map, nullptr);
        map->resize(760, 520);
        mapwin::CCVSView& view = map->Frame().ViewAt(0);
        mapwin::cCVSObjectList& page = *view.Container();
        ASSERT_EQ(page.mode, mapwin::kModeDesign);
        page.snapToGrid = 0;
        // The first key of a session closes the splash and goes no further.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
        QApplication::sendEvent(map, &key);
        QWidget* viewport = &map->HostAt(0).Viewport();

        struct Case {
            const char* item;
            std::int32_t type;
            bool valueControl = false;  // bound to nothing yet: shown hatched
            bool writesValue = false;   // its face is its value's text
        };
        const Case cases[] = {{"Fader", mapwin::kMapFader, true},
                              {"Rotary", mapwin::kMapRotary, true},
                              {"Button", mapwin::kMapSwitch, true},
                              {"Spin Button", mapwin::kMapSpinButton, true},
                              {"Edit Control", mapwin::kMapEditControl, true, true},
                              {"Combo Box", mapwin::kMapComboBox, true},
                              {"Meter", mapwin::kMapMeter, true},
                              {"Text Meter", mapwin::kMapTextMeter, true, true},
                              {"LED", mapwin::kMapLed, true},
                              {"Parametric Equaliser", mapwin::kMapParametricEqGraph},
                              {"Crossover", mapwin::kMapCrossoverGraph},
                              {"Preset Combo", mapwin::kMapPresetCombo}};
        QStringList offered;
        int x = 20, y = 20;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.item);
            const std::size_t before = page.ItemList().size();
            ChooseNewControl(QString::fromLatin1(c.item), offered);
            RightClick(viewport, {740, 500});
            QApplication::processEvents();
            QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(x, y));
            ASSERT_EQ(page.ItemList().size(), before + 1) << "nothing placed";
            auto* placed = dynamic_cast<mapwin::cCVSControl*>(page.ItemList().back());
            ASSERT_NE(placed, nullptr);
            EXPECT_EQ(placed->GetKind(), c.type);
            if (c.valueControl)
                EXPECT_EQ(placed->visible, 0) << "a control bound to nothing draws as if bound";
            if (c.writesValue) {
                // No value, no text: only the face under the hatch, as the other controls.
                gfx::RecordingDeviceContext drawn;
                placed->Draw(drawn, {});
                std::vector<std::string> texts = drawn.CallsNamed("DrawText");
                for (const std::string& call : drawn.CallsNamed("TextOut"))
                    texts.push_back(call);
                EXPECT_TRUE(texts.empty()) << "a value nobody set: " << texts.front();
            }
            const gfx::Rect r = placed->ItemRect();
            EXPECT_NEAR(r.left, x, 12);
            EXPECT_NEAR(r.top, y, 12);
            x += std::max(r.right - r.left, 40) + 15;
            if (x > 560) {
                x = 20;
                y += 140;
            }
        }
        EXPECT_EQ(offered.size(), static_cast<qsizetype>(std::size(cases)));

        // A parameter-preset bar's design tooltip names its store.
        test::WhenNextMenuShows([](QMenu& menu) { test::ChooseInMenu(menu, QStringLiteral("New Parameter-Preset")); });
        RightClick(viewport, {740, 500});
        QApplication::processEvents();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(x, y));
        auto* bar = dynamic_cast<mapwin::cCVSControl*>(page.ItemList().back());
        ASSERT_NE(bar, nullptr);
        ASSERT_EQ(bar->GetKind(), mapwin::kMapParamPresetBar);
        const QPoint onBar = CentreOf(*bar, view);
        const std::optional<std::string> tip = view.ToolTipAt({onBar.x(), onBar.y()});
        ASSERT_TRUE(tip.has_value());
        EXPECT_TRUE(*tip == "*Undefined*" || tip->rfind("Id:", 0) == 0) << *tip;
        Save(*map, "new-control-menu-placed.png");

        // The status bar shows the one selected object's place while the view has the focus,
        // and nothing once the view loses it or its window closes.
        const auto& panes = designer.App().MainFrame()->StatusBar().Panes();
        auto* last = dynamic_cast<mapwin::cCVSControl*>(page.ItemList().back());
        ASSERT_NE(last, nullptr);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, CentreOf(*last, view));
        ASSERT_EQ(page.CountSelected(), 1);
        QFocusEvent in(QEvent::FocusIn);
        QApplication::sendEvent(viewport, &in);
        EXPECT_FALSE(panes[CMainStatusBar::kPositionPane].text.empty());
        EXPECT_FALSE(panes[CMainStatusBar::kSizePane].text.empty());
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(viewport, &out);
        EXPECT_EQ(panes[CMainStatusBar::kPositionPane].text, "");
        QApplication::sendEvent(viewport, &in);
        EXPECT_FALSE(panes[CMainStatusBar::kPositionPane].text.empty());
        delete uikit::ui::OuterFrameOf(map);
        EXPECT_EQ(panes[CMainStatusBar::kPositionPane].text, "") << "a closed window's selection lingers";
        EXPECT_EQ(panes[CMainStatusBar::kSizePane].text, "");
    }
    platform::SetUi(nullptr);
}

TEST(PlacingControls, TheInPlaceEditsMenuCutsAndPastesItsText)
{
    QApplication qtApp(argc, argv);
    ui::QtUiServices services;
    platform::SetUi(&services);
    testing::BlankScreenProfile profile("placing_edit_menu");
    {
        testing::DesignerOnScreen designer(services);
        ASSERT_TRUE(designer.Start(profile.Path()));
        mapwin::ui::MapWindow* map = designer.NewDesignWithMapWindow();
        ASSERT_NE(map, nullptr);
        map->resize(420, 300);
        mapwin::CCVSView& view = map->Frame().ViewAt(0);
        mapwin::cCVSObjectList& page = *view.Container();
        page.snapToGrid = 0;
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
        QApplication::sendEvent(map, &key);
        QWidget* viewport = &map->HostAt(0).Viewport();
        map->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(map->window()));

        // A label placed with the page menu's New Text opens its edit box for typing.
        test::WhenNextMenuShows([](QMenu& menu) { test::ChooseInMenu(menu, QStringLiteral("New Text")); });
        RightClick(viewport, {380, 260});
        QApplication::processEvents();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, {40, 40});
        auto* label = dynamic_cast<controls::cCVSTextObject*>(page.ItemList().back());
        ASSERT_NE(label, nullptr);
        auto* box = viewport->findChild<QPlainTextEdit*>();
        ASSERT_NE(box, nullptr);
        QTest::keyClicks(box, "Stage Left");
        box->selectAll();

        // A right click in the box shows the box's own menu, not the editor's: Cut takes the
        // text out and the box stays open.
        auto rightClick = [box] {
            const QPoint at(10, 8);
            QContextMenuEvent menu(QContextMenuEvent::Mouse, at, box->viewport()->mapToGlobal(at));
            QApplication::sendEvent(box->viewport(), &menu);
        };
        QStringList items;
        test::WhenNextMenuShows([&items](QMenu& menu) {
            for (QAction* action : menu.actions())
                items.push_back(action->text());
            menu.grab().save(QString::fromStdString((Pictures() / "in-place-edit-menu.png").string()));
            test::ChooseInMenu(menu, QStringLiteral("Cu&t"));
        });
        rightClick();
        QApplication::processEvents();
        EXPECT_EQ(items, (QStringList{"Cu&t", "&Copy", "&Paste"})) << items.join(u'|').toStdString();
        EXPECT_EQ(box->toPlainText(), QString());
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Stage Left"));
        ASSERT_EQ(viewport->findChild<QPlainTextEdit*>(), box) << "the menu does not end the edit";

        // Paste puts it back; the focus leaving the box then gives the label its text.
        test::WhenNextMenuShows([](QMenu& menu) { test::ChooseInMenu(menu, QStringLiteral("&Paste")); });
        rightClick();
        QApplication::processEvents();
        EXPECT_EQ(box->toPlainText(), QStringLiteral("Stage Left"));
        Save(*map, "in-place-edit-pasted.png");
        QFocusEvent away(QEvent::FocusOut, Qt::OtherFocusReason);
        QApplication::sendEvent(box, &away);
        QApplication::processEvents();
        EXPECT_EQ(label->text, "Stage Left");
        EXPECT_EQ(label->EditBox(), nullptr);

        // A press outside the box ends its edit just as well, on what takes no focus too (the
        // main window's status bar).
        test::WhenNextMenuShows([](QMenu& menu) { test::ChooseInMenu(menu, QStringLiteral("New Text")); });
        RightClick(viewport, {380, 260});
        QApplication::processEvents();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, {40, 150});
        auto* second = dynamic_cast<controls::cCVSTextObject*>(page.ItemList().back());
        ASSERT_NE(second, nullptr);
        ASSERT_NE(second, label);
        auto* lines = viewport->findChild<QPlainTextEdit*>();
        ASSERT_NE(lines, nullptr);
        QTest::keyClicks(lines, "Stage Right");
        QStatusBar* statusBar = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* main = qobject_cast<QMainWindow*>(top))
                statusBar = main->statusBar();
        ASSERT_NE(statusBar, nullptr);
        QTest::mouseClick(statusBar, Qt::LeftButton, {}, {5, 5});
        QApplication::processEvents();
        EXPECT_EQ(second->text, "Stage Right");
        EXPECT_EQ(second->EditBox(), nullptr) << "the box stays open after a click outside";
    }
    platform::SetUi(nullptr);
}

TEST(PlacingControls, MapWindowsOpenAtFullSizeWhenThePreferenceSaysSo)
{
    QApplication qtApp(argc, argv);
    ui::QtUiServices services;
    platform::SetUi(&services);
    const std::filesystem::path profile =
        std::filesystem::temp_directory_path() / ("kv_ui_mapsfull_" + std::to_string(::getpid()) + ".INI");
    std::ofstream(profile) << "[Startup]\nAction=BlankScreen\n[Preferences]\nMapsFull=1\n";
    {
        testing::DesignerOnScreen designer(services);
        ASSERT_TRUE(designer.Start(profile.string()));
        DesignerApp& app = designer.App();
        ASSERT_TRUE(app.MapsFullSize());
        ASSERT_TRUE(app.OnFileNew());
        ASSERT_TRUE(app.MainFrame()->RouteCommand(dcmd::kNewWindow));
        mapwin::ui::MapWindow* map = mapwin::ui::FindMapWindowOf(*app.Document().nextViewPage);
        ASSERT_NE(map, nullptr);
        QApplication::processEvents();
        QWidget* outer = uikit::ui::OuterFrameOf(map);
        if (outer == map)
            EXPECT_TRUE(outer->isMaximized());
        else
            EXPECT_EQ(outer->geometry(), outer->parentWidget()->rect()) << "the main window's whole client area";
        Save(*outer, "map-window-full-size.png");
    }
    std::filesystem::remove(profile);
    platform::SetUi(nullptr);
}

TEST(PlacingControls, TheShippedPanelsOpenFromTheProgramAndTheirControlsWork)
{
    QApplication qtApp(argc, argv);
    ui::QtUiServices services;
    platform::SetUi(&services);
    testing::BlankScreenProfile profile("placing_panels");
    {
        testing::DesignerOnScreen designer(services);
        ASSERT_TRUE(designer.Start(profile.Path()));
        DesignerApp& app = designer.App();
        CDEVDeviceInstance* stage = NewDesignWithStage(app);
        ASSERT_NE(stage, nullptr);
        CAPPKorvalinDoc& document = app.Document();
        CDEVInfo& network = *document.Network();

        std::map<std::uint32_t, CDEVProcessingObjectInstance*> objects;
        for (std::uint32_t cls : {300u, 310u, 320u, 321u, 330u, 340u, 391u}) {
            objects[cls] = network.AddProcessingObject(cls, stage->Configurations[0].get(), stage);
            ASSERT_NE(objects[cls], nullptr) << cls;
        }
        auto value = [&](std::uint32_t cls, std::uint32_t method) -> CCOMManagedAES24Link* {
            for (CCOMManagedAES24Link* v : network.GetValues())
                if (v->GetProcessingObject() == objects[cls] && (v->methodCode & 0xFFFF) == method)
                    return v;
            return nullptr;
        };
        // Opened as the program opens them (a device's or object's Control Panel...), each in a
        // window of its own sized to its page, in Operate mode.
        auto open = [&](std::uint32_t cls, const char* picture) -> mapwin::ui::MapWindow* {
            DesignPage* page = document.OpenControlPanel(*objects[cls], 0);
            if (page == nullptr)
                return nullptr;
            mapwin::ui::MapWindow* window = mapwin::ui::FindMapWindowOf(*page);
            if (window != nullptr)
                Save(*window, picture);
            return window;
        };
        for (auto [cls, name] : {std::pair{320u, "panel-2-way-crossover.png"}, {321u, "panel-3-way-crossover.png"},
                                 {391u, "panel-band-levels.png"}}) {
            mapwin::ui::MapWindow* window = open(cls, name);
            ASSERT_NE(window, nullptr) << cls;
            EXPECT_GE(window->Frame().ViewAt(0).Container()->ItemList().size(), 4u) << cls;
        }

        // The gain: a spin button steps its level up, the push button over "0 dB" sets it back
        // to 0 dB and the one over "Min" turns it right down to its lowest, the fader's bottom.
        {
            mapwin::ui::MapWindow* window = open(300, "panel-gain.png");
            ASSERT_NE(window, nullptr);
            mapwin::CCVSView& view = window->Frame().ViewAt(0);
            mapwin::cCVSObjectList& page = *view.Container();
            EXPECT_EQ(page.mode, mapwin::kModeOperate);
            auto* level = dynamic_cast<CCOMManagedContinuous*>(value(300, 1));
            ASSERT_NE(level, nullptr);
            auto buttonOver = [&](const std::string& label) -> controls::cCVSPushButton* {
                for (diagram::CDiagramItem* item : page.ItemList())
                    if (auto* text = dynamic_cast<controls::cCVSTextObject*>(item); text && text->text == label) {
                        const gfx::Rect under = text->ItemRect();
                        for (diagram::CDiagramItem* other : page.ItemList())
                            if (auto* push = dynamic_cast<controls::cCVSPushButton*>(other);
                                push && push->ItemRect().Contains({(under.left + under.right) / 2, under.top - 5}))
                                return push;
                    }
                return nullptr;
            };
            auto* spin = FindOn<controls::cCVSSpinButton>(page);
            controls::cCVSPushButton* toZero = buttonOver("0 dB");
            controls::cCVSPushButton* toLowest = buttonOver("Min");
            ASSERT_TRUE(spin && toZero && toLowest);
            for (mapwin::cCVSControl* control : {static_cast<mapwin::cCVSControl*>(spin), static_cast<mapwin::cCVSControl*>(toZero),
                                                 static_cast<mapwin::cCVSControl*>(toLowest)})
                EXPECT_EQ(control->GetBoundValue(), level);
            QWidget* viewport = &window->HostAt(0).Viewport();
            const gfx::Rect r = spin->ItemRect();
            const double before = level->law.GetValue();
            QTest::mouseClick(viewport, Qt::LeftButton, {}, CentreOf(*spin, view, -(r.bottom - r.top) / 4));
            EXPECT_GT(level->law.GetValue(), before) << "the spin button's upper half steps up";
            // The lowest level is at the bottom of the fader's travel, below the value range
            // the law's upper half spans; only the "off" at the very end is lower.
            double lowest = 0.0, highest = 0.0, bottom = 0.0, top = 0.0;
            level->law.GetValueRange(lowest, highest);
            level->law.GetPositionRange(bottom, top);
            QTest::mouseClick(viewport, Qt::LeftButton, {}, CentreOf(*toLowest, view));
            EXPECT_LT(level->law.GetValue(), lowest) << "Min goes below the upper half's range";
            EXPECT_LE(level->law.GetPosition() - bottom, (top - bottom) / 100) << "Min takes the fader to its bottom";
            Save(*window, "panel-gain-at-lowest.png");
            QTest::mouseClick(viewport, Qt::LeftButton, {}, CentreOf(*toZero, view));
            EXPECT_NEAR(level->law.GetValue(), 0.0, 1e-6) << "the push button sends its press value";
            Save(*window, "panel-gain-operated.png");
        }

        // The delay: its bypass switch clicked lights the LED on the same value.
        {
            mapwin::ui::MapWindow* window = open(330, "panel-delay.png");
            ASSERT_NE(window, nullptr);
            mapwin::CCVSView& view = window->Frame().ViewAt(0);
            mapwin::cCVSObjectList& page = *view.Container();
            auto* bypass = dynamic_cast<CCOMManagedDiscrete*>(value(330, 2));
            ASSERT_NE(bypass, nullptr);
            auto* toggle = FindOn<controls::cCVSSwitch>(page);
            auto* led = FindOn<controls::cCVSLed>(page);
            ASSERT_TRUE(toggle && led);
            EXPECT_EQ(led->GetBoundValue(), bypass);
            const std::int32_t before = bypass->intValue;
            ClickHeld(&window->HostAt(0).Viewport(), CentreOf(*toggle, view));
            EXPECT_NE(bypass->intValue, before);
            Save(*window, "panel-delay-bypassed.png");
        }

        // The meter: a bar, a read-out and a combo box of its ballistics, each on its own value.
        {
            mapwin::ui::MapWindow* window = open(340, "panel-meter.png");
            ASSERT_NE(window, nullptr);
            mapwin::cCVSObjectList& page = *window->Frame().ViewAt(0).Container();
            auto* readout = FindOn<controls::cCVSTextMeter>(page);
            auto* combo = FindOn<controls::cCVSComboBox>(page);
            ASSERT_TRUE(readout && combo);
            EXPECT_EQ(readout->GetBoundValue(), value(340, 1));
            EXPECT_EQ(combo->GetBoundValue(), value(340, 2));
            EXPECT_EQ(combo->stateNames, (std::vector<std::string>{"Peak", "VU", "PPM"})) << "its states are named";
        }

        // The equaliser: its combo box is on the first band's shape and its window link opens the
        // second panel.
        {
            mapwin::ui::MapWindow* window = open(310, "panel-eq.png");
            ASSERT_NE(window, nullptr);
            ASSERT_EQ(window->Tabs().count(), 2) << "both of the class's panels";
            EXPECT_EQ(window->Tabs().tabText(1).toStdString(), "EQ Detail");
            mapwin::CCVSView& view = window->Frame().ViewAt(0);
            mapwin::cCVSObjectList& page = *view.Container();
            auto* combo = FindOn<controls::cCVSComboBox>(page);
            ASSERT_NE(combo, nullptr) << "the panel's combo box is on a value of the class";
            EXPECT_EQ(combo->GetBoundValue(), value(310, 23));
            EXPECT_EQ(combo->stateNames, (std::vector<std::string>{"Bell", "High Shelf", "Low Shelf"}));
            auto* graph = FindOn<controls::cCVSParametricEqGraph>(page);
            ASSERT_NE(graph, nullptr);
            EXPECT_TRUE(graph->IsBound());

            // The link, pressed in Operate mode on the caption written on it, brings its target
            // forward: the second panel's tab, in this same window. Pressed again it still has
            // its target.
            QWidget* viewport = &window->HostAt(0).Viewport();
            auto* link = FindOn<controls::cCVSWindowLinkButton>(page);
            ASSERT_NE(link, nullptr);
            controls::cCVSTextObject* caption = nullptr;
            for (diagram::CDiagramItem* item : page.ItemList())
                if (auto* text = dynamic_cast<controls::cCVSTextObject*>(item); text && text->text == "EQ Detail")
                    caption = text;
            ASSERT_NE(caption, nullptr);
            const gfx::Rect written = caption->ItemRect();
            EXPECT_TRUE(link->ItemRect().Contains({(written.left + written.right) / 2, (written.top + written.bottom) / 2}))
                << "the caption stands on the button";
            ASSERT_EQ(page.mode, mapwin::kModeOperate);
            auto* detail = dynamic_cast<mapwin::CCVSDataSet*>(objects[310]->Associations.GetDataSet(1));
            ASSERT_NE(detail, nullptr);
            EXPECT_EQ(link->associations.GetDataSet(0), detail) << "bound once the panel's pages were built";
            const int windowsBefore = document.Windows()->ViewCount();
            for (int press = 1; press <= 2; ++press) {
                SCOPED_TRACE(press);
                window->Tabs().setCurrentIndex(0);
                ClickHeld(viewport, CentreOf(*caption, view));
                QApplication::processEvents();
                EXPECT_EQ(link->associations.Items.size(), 1u) << "the press kept the link";
                EXPECT_EQ(window->Tabs().currentIndex(), 1) << "the target's tab is shown";
                EXPECT_EQ(window->Frame().ViewAt(window->Tabs().currentIndex()).DataSet(), detail);
                EXPECT_EQ(document.Windows()->ViewCount(), windowsBefore)
                    << "brought forward, not opened twice";
                if (press == 1) {
                    // Pressed once, the button still shows its caption whole: no lamp over the
                    // text, in the pixels the window shows.
                    window->Tabs().setCurrentIndex(0);
                    QApplication::processEvents();
                    Save(*window, "panel-eq-link-pressed.png");
                    const QImage shown = viewport->grab().toImage();
                    const gfx::Size text = view.Host()->MeasureText(caption->text, caption->font);
                    EXPECT_LE(text.cx, written.Width()) << "the caption fits its button";
                    const gfx::Point scroll = view.ScrollPosition();
                    const QPoint middle((written.left + written.right) / 2 - scroll.x, (written.top + written.bottom) / 2 - scroll.y);
                    const QColor face = shown.pixelColor(written.left - scroll.x + 3, middle.y());
                    int lamp = 0;
                    for (int x = middle.x() - text.cx / 2; x <= middle.x() + text.cx / 2; ++x)
                        for (int y = middle.y() - text.cy / 2; y <= middle.y() + text.cy / 2; ++y)
                            if (QColor c = shown.pixelColor(x, y); c != face && c.red() > 2 * (c.green() + c.blue()) + 60)
                                ++lamp;
                    EXPECT_EQ(lamp, 0) << "a lamp lit under the caption";
                }
            }
            // The shape box shows each of its names whole, measured in the font it draws with.
            const gfx::Rect face = combo->ItemRect();
            for (const std::string& name : combo->stateNames)
                EXPECT_LE(view.Host()->MeasureText(name, combo->font).cx, face.Width() - 20 - 2 * 3) << name;
            Save(*window, "panel-eq-detail.png");
            window->Tabs().setCurrentIndex(0);

            // Reset, pressed in Operate mode, brings every band's gain back to 0 dB: the
            // faders show it.
            auto* reset = FindOn<controls::cCVSScriptButton>(page);
            ASSERT_NE(reset, nullptr);
            // Each band's fader dragged down first.
            std::vector<CCOMManagedContinuous*> gains;
            for (diagram::CDiagramItem* item : page.ItemList()) {
                auto* fader = dynamic_cast<controls::cCVSFader*>(item);
                if (fader == nullptr)
                    continue;
                auto* gain = dynamic_cast<CCOMManagedContinuous*>(fader->BoundValue());
                ASSERT_NE(gain, nullptr);
                const QPoint centre = CentreOf(*fader, view);
                QTest::mousePress(viewport, Qt::LeftButton, {}, centre);
                QTest::mouseMove(viewport, centre + QPoint(0, 30));
                QTest::mouseRelease(viewport, Qt::LeftButton, {}, centre + QPoint(0, 30));
                EXPECT_LT(gain->law.GetValue(), -1.0) << "dragged down";
                gains.push_back(gain);
            }
            ASSERT_EQ(gains.size(), 3u) << "a fader for each band";
            EXPECT_EQ(gains[0], value(310, 2));
            Save(*window, "panel-eq-bands-lowered.png");
            ClickHeld(viewport, CentreOf(*reset, view));
            QApplication::processEvents();
            for (CCOMManagedContinuous* gain : gains)
                EXPECT_NEAR(gain->law.GetValue(), 0.0, 1e-6);
            Save(*window, "panel-eq-reset.png");

            // Six bands: the open panel is made again on the object's values under the option.
            const auto* bands = objects[310]->Descriptor->Options.at(0).get();
            objects[310]->SetOptionValueFor(*bands, 1);
            QApplication::processEvents();
            auto* rebuilt = FindOn<controls::cCVSParametricEqGraph>(page);
            ASSERT_NE(rebuilt, nullptr);
            EXPECT_TRUE(rebuilt->IsBound());
            EXPECT_EQ(rebuilt->BandCount(), 6);
            EXPECT_EQ(page.View(), &view) << "the page is shown by its view again";
            Save(*window, "panel-eq-six-bands.png");
            // The link made again with the page finds the open second panel.
            auto* remade = FindOn<controls::cCVSWindowLinkButton>(page);
            ASSERT_NE(remade, nullptr);
            ClickHeld(viewport, CentreOf(*remade, view));
            QApplication::processEvents();
            EXPECT_EQ(window->Tabs().currentIndex(), 1) << "the remade link's target is shown";
        }
    }
    platform::SetUi(nullptr);
}

// Every text of the shipped panels shows whole in its box, by the metrics of the font this
// machine draws it in: a caption written on a button, a label over a band, a panel's title.
TEST(PlacingControls, TheShippedPanelsShowEveryTextWhole)
{
    QApplication qtApp(argc, argv);
    ui::QtUiServices services;
    platform::SetUi(&services);
    testing::BlankScreenProfile profile("placing_panel_texts");
    {
        testing::DesignerOnScreen designer(services);
        ASSERT_TRUE(designer.Start(profile.Path()));
        DesignerApp& app = designer.App();
        CDEVDeviceInstance* stage = NewDesignWithStage(app);
        ASSERT_NE(stage, nullptr);
        CAPPKorvalinDoc& document = app.Document();
        int texts = 0;
        for (std::uint32_t cls : {300u, 310u, 320u, 321u, 330u, 340u, 391u}) {
            SCOPED_TRACE(cls);
            CDEVProcessingObjectInstance* object =
                document.Network()->AddProcessingObject(cls, stage->Configurations[0].get(), stage);
            ASSERT_NE(object, nullptr);
            DesignPage* page = document.OpenControlPanel(*object, 0);
            ASSERT_NE(page, nullptr);
            mapwin::ui::MapWindow* window = mapwin::ui::FindMapWindowOf(*page);
            ASSERT_NE(window, nullptr);
            for (int tab = 0; tab < window->Tabs().count(); ++tab) {
                for (diagram::CDiagramItem* item : window->Frame().ViewAt(tab).Container()->ItemList()) {
                    auto* text = dynamic_cast<controls::cCVSTextObject*>(item);
                    if (text == nullptr)
                        continue;
                    SCOPED_TRACE(text->text);
                    ++texts;
                    QImage image(8, 8, QImage::Format_RGB32);
                    gfx::QtDeviceContext dc(image);
                    dc.SelectFont(text->font);
                    gfx::Rect needed{0, 0, 0, 0};
                    dc.DrawText(text->text, needed,
                                gfx::kDtNoPrefix | gfx::kDtExternalLeading | gfx::kDtExpandTabs | gfx::kDtCalcRect);
                    // The label draws its text inside a margin of three pixels.
                    const gfx::Rect room = text->ItemRect().Inflate(-3, -3);
                    EXPECT_LE(needed.Width(), room.Width()) << "across";
                    EXPECT_LE(needed.Height(), room.Height()) << "down";
                }
            }
            Save(*window, ("panel-texts-" + std::to_string(cls) + ".png").c_str());
        }
        EXPECT_GE(texts, 7) << "the panels' labels and captions were seen";
    }
    platform::SetUi(nullptr);
}

// The response graphs of the shipped crossovers and band levels stand on their panels, bound to
// the object's values: a crossover's corner dragged in Operate mode moves the output's filter
// frequency (and the rotary on it), a value turned elsewhere moves the graph, the band levels'
// curve follows a band's fader, and the equaliser's graph shows the bands its option gives.
TEST(PlacingControls, TheShippedResponseGraphsFollowAndDragTheirObjectsValues)
{
    QApplication qtApp(argc, argv);
    ui::QtUiServices services;
    platform::SetUi(&services);
    testing::BlankScreenProfile profile("placing_graphs");
    {
        testing::DesignerOnScreen designer(services);
        ASSERT_TRUE(designer.Start(profile.Path()));
        DesignerApp& app = designer.App();
        CDEVDeviceInstance* stage = NewDesignWithStage(app);
        ASSERT_NE(stage, nullptr);
        CAPPKorvalinDoc& document = app.Document();
        CDEVInfo& network = *document.Network();
        auto valueOf = [&](CDEVProcessingObjectInstance* object, std::uint32_t method) {
            return dynamic_cast<CCOMManagedContinuous*>(network.FindManagedValue(object, method));
        };

        for (int ways : {2, 3}) {
            SCOPED_TRACE(ways);
            CDEVProcessingObjectInstance* crossover =
                network.AddProcessingObject(ways == 2 ? 320 : 321, stage->Configurations[0].get(), stage);
            ASSERT_NE(crossover, nullptr);
            DesignPage* panel = document.OpenControlPanel(*crossover, 0);
            ASSERT_NE(panel, nullptr);
            mapwin::ui::MapWindow* window = mapwin::ui::FindMapWindowOf(*panel);
            ASSERT_NE(window, nullptr);
            mapwin::CCVSView& view = window->Frame().ViewAt(0);
            mapwin::cCVSObjectList& page = *view.Container();
            ASSERT_EQ(page.mode, mapwin::kModeOperate);
            auto* graph = FindOn<controls::cCVSCrossoverGraph>(page);
            ASSERT_NE(graph, nullptr);
            ASSERT_TRUE(graph->IsBound());
            ASSERT_EQ(graph->BandCount(), ways);
            // Output 1's low-pass is the first crossover frequency, on the rotary below.
            CCOMManagedContinuous* split = valueOf(crossover, 1);
            ASSERT_NE(split, nullptr);
            EXPECT_NEAR(graph->Bands()[0].upperFrequency, split->law.GetValue(), 1e-6);
            EXPECT_TRUE(graph->Bands()[0].lowerOff) << "the lowest output's high-pass starts off";
            EXPECT_TRUE(graph->Bands()[static_cast<std::size_t>(ways - 1)].upperOff);
            // The switch mirroring the selected filter has the filters' own two states.
            auto* mirror = dynamic_cast<CCOMManagedDiscrete*>(graph->GetAspectValue(controls::cCVSCrossoverGraph::kSelectedSide));
            ASSERT_NE(mirror, nullptr);
            EXPECT_EQ(mirror->stateCount, 2);
            auto* rotary = FindOn<controls::cCVSRotary>(page);
            ASSERT_NE(rotary, nullptr);
            EXPECT_EQ(rotary->GetBoundValue(), split);
            Save(*window, ways == 2 ? "graph-2-way-crossover.png" : "graph-3-way-crossover.png");

            // Output 1's upper corner dragged to the right raises the crossover frequency.
            QWidget* viewport = &window->HostAt(0).Viewport();
            const gfx::Point scroll = view.ScrollPosition();
            const gfx::Point corner = graph->ShapeOf(0).upperCorner;
            const QPoint at(corner.x - scroll.x, corner.y - scroll.y);
            const double before = split->law.GetValue();
            QTest::mousePress(viewport, Qt::LeftButton, {}, at);
            QTest::mouseMove(viewport, at + QPoint(25, 0));
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, at + QPoint(25, 0));
            EXPECT_GT(split->law.GetValue(), before * 1.2) << "the corner carried the frequency up";
            EXPECT_NEAR(graph->Bands()[0].upperFrequency, split->law.GetValue(), 1e-6);
            Save(*window, ways == 2 ? "graph-2-way-crossover-dragged.png" : "graph-3-way-crossover-dragged.png");

            // Dragged on past the next output's lower corner and down off its row, the corner
            // keeps to its row: the cursor is held there, no further right than keeps the handle
            // within the plot.
            {
                const gfx::Point from = graph->ShapeOf(0).upperCorner;
                const gfx::Point next = graph->ShapeOf(1).lowerCorner;
                ASSERT_NE(next.y, from.y) << "the neighbour's corner is on a row of its own";
                const QPoint press(from.x - scroll.x, from.y - scroll.y);
                const QPoint away(next.x + 400 - scroll.x, next.y + 60 - scroll.y);
                QTest::mousePress(viewport, Qt::LeftButton, {}, press);
                QTest::mouseMove(viewport, away);
                const QPoint cursor = viewport->mapFromGlobal(QCursor::pos());
                EXPECT_EQ(cursor.y(), press.y()) << "the cursor keeps to the corner's row";
                EXPECT_EQ(cursor.x(), graph->Plot().right - 8 - scroll.x);
                const gfx::Point dragged = graph->ShapeOf(0).upperCorner;
                EXPECT_EQ(dragged.y, from.y);
                EXPECT_GT(dragged.x, next.x) << "past its neighbour";
                QTest::mouseRelease(viewport, Qt::LeftButton, {}, away);
                EXPECT_NEAR(graph->Bands()[0].upperFrequency, split->law.GetValue(), 1e-6);
                Save(*window, ways == 2 ? "graph-2-way-crossover-dragged-far.png" : "graph-3-way-crossover-dragged-far.png");
            }

            // The last output's high-pass turned elsewhere moves its lower corner on the graph.
            CCOMManagedContinuous* lastLow = valueOf(crossover, static_cast<std::uint32_t>(20 + ways));
            ASSERT_NE(lastLow, nullptr);
            lastLow->law.SetValue(5000.0);
            PossessionNotice changed(kNoticeValueChanged);
            lastLow->Notify(changed, nullptr, true);
            EXPECT_NEAR(graph->Bands()[static_cast<std::size_t>(ways - 1)].lowerFrequency, 5000.0, 1e-6);
        }

        // The band levels: the graphic-EQ curve follows a band's fader.
        CDEVProcessingObjectInstance* levels = network.AddProcessingObject(391, stage->Configurations[0].get(), stage);
        ASSERT_NE(levels, nullptr);
        DesignPage* panel = document.OpenControlPanel(*levels, 0);
        ASSERT_NE(panel, nullptr);
        mapwin::ui::MapWindow* window = mapwin::ui::FindMapWindowOf(*panel);
        ASSERT_NE(window, nullptr);
        mapwin::CCVSView& view = window->Frame().ViewAt(0);
        mapwin::cCVSObjectList& page = *view.Container();
        auto* graph = FindOn<controls::cCVSGraphicEqGraph>(page);
        ASSERT_NE(graph, nullptr);
        ASSERT_TRUE(graph->IsBound());
        EXPECT_EQ(graph->BandCount(), 10);
        const controls::GraphicEqResponse& response = graph->Response();
        const double centre = response.Centres()[4];
        ASSERT_TRUE(response.ResponseDb(centre).has_value()) << "the sharpness value gives a usable curve";
        EXPECT_NEAR(*response.ResponseDb(centre), 0.0, 1e-9) << "every band at 0 dB";
        Save(*window, "graph-band-levels.png");
        controls::cCVSFader* fifth = nullptr;
        for (diagram::CDiagramItem* item : page.ItemList())
            if (auto* fader = dynamic_cast<controls::cCVSFader*>(item); fader && fader->BoundValue() == valueOf(levels, 6))
                fifth = fader;
        ASSERT_NE(fifth, nullptr) << "band 5 has its fader";
        QWidget* viewport = &window->HostAt(0).Viewport();
        // Taken by its thumb, which stands where 0 dB is on the fader's law.
        const gfx::Rect thumb = fifth->Layout().thumb;
        const gfx::Point scroll = view.ScrollPosition();
        const QPoint from((thumb.left + thumb.right) / 2 - scroll.x, (thumb.top + thumb.bottom) / 2 - scroll.y);
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QTest::mouseMove(viewport, from + QPoint(0, 30));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, from + QPoint(0, 30));
        const double lowered = valueOf(levels, 6)->law.GetValue();
        EXPECT_LT(lowered, -1.0) << "dragged down";
        ASSERT_TRUE(response.ResponseDb(centre).has_value());
        EXPECT_NEAR(*response.ResponseDb(centre), lowered, 0.5) << "the curve fell at the band's centre";
        EXPECT_GT(*response.ResponseDb(response.Centres()[0]), lowered / 2) << "and little far from it";
        Save(*window, "graph-band-levels-lowered.png");

        // The equaliser's panel shows a response graph of the bands the equaliser processes
        // under its "Bands" option, four or six, each handle numbered and bound to its own band:
        // switched in the running program, the open panel is made again with the other graph,
        // and back again; the sixth band's handle dragged in Operate mode moves that band's
        // frequency and gain.
        {
            CDEVProcessingObjectInstance* eq =
                network.AddProcessingObject(310, stage->Configurations[0].get(), stage);
            ASSERT_NE(eq, nullptr);
            DesignPage* panel = document.OpenControlPanel(*eq, 0);
            ASSERT_NE(panel, nullptr);
            mapwin::ui::MapWindow* window = mapwin::ui::FindMapWindowOf(*panel);
            ASSERT_NE(window, nullptr);
            window->Tabs().setCurrentIndex(0);
            mapwin::CCVSView& view = window->Frame().ViewAt(0);
            mapwin::cCVSObjectList& page = *view.Container();
            ASSERT_EQ(page.mode, mapwin::kModeOperate);
            // Band n's gain: the first five bands 4 apart, the sixth in a block of its own.
            auto gainCode = [](int band) {
                return band <= 5 ? static_cast<std::uint32_t>(4 * band - 2) : 62u;
            };

            // The one graph on the page, its handles numbered 1 to `bands`, each on its own band.
            auto graphWith = [&](int bands) -> controls::cCVSParametricEqGraph* {
                std::vector<controls::cCVSParametricEqGraph*> graphs;
                for (diagram::CDiagramItem* item : page.ItemList())
                    if (auto* graph = dynamic_cast<controls::cCVSParametricEqGraph*>(item))
                        graphs.push_back(graph);
                EXPECT_EQ(graphs.size(), 1u) << "one graph, the one of the setting";
                if (graphs.size() != 1)
                    return nullptr;
                controls::cCVSParametricEqGraph* graph = graphs.front();
                EXPECT_TRUE(graph->IsBound());
                EXPECT_EQ(graph->BandCount(), bands);
                EXPECT_EQ(graph->GetDescriptorCode(), 800 + bands);
                if (graph->BandCount() != bands)
                    return nullptr;
                for (int i = 0; i < bands; ++i) {
                    SCOPED_TRACE(i + 1);
                    const mapwin::CCluster& cluster = *graph->clusters[static_cast<std::size_t>(i)];
                    EXPECT_EQ(cluster.number + 1, i + 1) << "the handle's label";
                    CCOMManagedAES24Link* gain = network.FindManagedValue(eq, gainCode(i + 1));
                    EXPECT_NE(gain, nullptr) << "the object has the band's gain";
                    EXPECT_TRUE(gain != nullptr &&
                                std::any_of(cluster.aspects.begin(), cluster.aspects.end(),
                                            [&](const auto& aspect) { return aspect->value == gain; }))
                        << "the handle is on its band's gain";
                }
                return graph;
            };
            const auto* bands = eq->Descriptor->Options.at(0).get();
            ASSERT_NE(graphWith(4), nullptr) << "four bands to begin with";

            for (int pass = 1; pass <= 2; ++pass) {
                SCOPED_TRACE(pass);
                eq->SetOptionValueFor(*bands, 1);
                QApplication::processEvents();
                controls::cCVSParametricEqGraph* graph = graphWith(6);
                ASSERT_NE(graph, nullptr);
                EXPECT_EQ(page.View(), &view) << "the page is shown by its view again";

                // Every band raised or cut elsewhere (a flat band's handle hides on the 0 dB line),
                // then the sixth band's handle dragged up and to the left: it is selected, shows its
                // number, and its gain rises and its frequency falls.
                for (int band = 1; band <= 6; ++band) {
                    auto* other =
                        dynamic_cast<CCOMManagedContinuous*>(network.FindManagedValue(eq, gainCode(band)));
                    ASSERT_NE(other, nullptr) << band;
                    other->law.SetValue(band % 2 == 0 ? 6.0 : -6.0);
                    PossessionNotice changed(kNoticeValueChanged);
                    other->Notify(changed, nullptr, true);
                }
                QApplication::processEvents();
                auto* frequency = dynamic_cast<CCOMManagedContinuous*>(network.FindManagedValue(eq, 61));
                auto* gain = dynamic_cast<CCOMManagedContinuous*>(network.FindManagedValue(eq, gainCode(6)));
                ASSERT_TRUE(frequency && gain);
                EXPECT_NEAR(graph->Bands()[5].gain, 6.0, 1e-6) << "the sixth handle follows the sixth band";
                const double frequencyBefore = frequency->law.GetValue();
                const double gainBefore = gain->law.GetValue();
                QWidget* viewport = &window->HostAt(0).Viewport();
                const gfx::Point scroll = view.ScrollPosition();
                const gfx::Point handle = graph->Bands()[5].handle.Position();
                const QPoint at(handle.x - scroll.x, handle.y - scroll.y);
                QTest::mousePress(viewport, Qt::LeftButton, {}, at);
                QTest::mouseMove(viewport, at + QPoint(-20, -15));
                QTest::mouseRelease(viewport, Qt::LeftButton, {}, at + QPoint(-20, -15));
                EXPECT_GT(gain->law.GetValue(), gainBefore + 1.0) << "the handle carried the gain up";
                EXPECT_LT(frequency->law.GetValue(), frequencyBefore * 0.9) << "and the frequency down";
                EXPECT_EQ(graph->SelectedBand(), 5);
                if (pass == 1)
                    Save(*window, "graph-eq-6-bands-dragged.png");

                eq->SetOptionValueFor(*bands, 0);
                QApplication::processEvents();
                ASSERT_NE(graphWith(4), nullptr) << "back to four";
                if (pass == 1)
                    Save(*window, "graph-eq-4-bands.png");
            }
        }
    }
    platform::SetUi(nullptr);
}

}  // namespace
}  // namespace korvalin
