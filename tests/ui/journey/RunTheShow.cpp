// Steps 6 and 7 of the journey: the show run online. Everything is done as the engineer does
// it, with the mouse and the keys on the designer's windows; the design and the `comms`
// devices are only read to check what came of it. The designer runs with the program's parts
// (ProgramParts.h) on a new user's machine: the user's own session bus, the machine's event
// database, and `comms` simulating the design's own devices, as it does when the user
// names no network.
#include "Journey.h"
#include "ModalUser.h"
#include "ProgramParts.h"

#include "chronik/CChronikDoc.h"
#include "chronik/CChronikView.h"
#include "chronik/ChronikClock.h"
#include "chronik/ChronikSchema.h"
#include "chronik/ChronikSettings.h"
#include "chronik/ui/ChronikMainWindow.h"
#include "controls/cCVSFader.h"
#include "controls/cCVSParametricEqGraph.h"
#include "mapwin/ui/MapWindow.h"
#include "mapwin/view/CCVSView.h"
#include "mapwin/view/CMAPFrame.h"
#include "netwin/GoingOnline.h"
#include "netwin/NetworkView.h"
#include "netwin/ui/NetworkWindow.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "network/NetworkServices.h"
#include "tests/network/OnlineRoadSupport.h"
#include "presets/PresetView.h"
#include "presets/ui/PresetWindow.h"
#include "shell/KitList.h"
#include "ui/MainWindow.h"
#include "uikit/ui/QtMdiArea.h"
#include "uikit/ui/QtScrollViewHost.h"
#include "values/ManagedValue.h"
#include "values/ValueKinds.h"

#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScopedValueRollback>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <sqlite3.h>

#include <cmath>

namespace korvalin::testing::journey {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;


/// Opens `menu` in the menu bar with its Alt key and clicks its `item` (texts without the '&').
/// Whatever modal window the item opens is answered by the test's users meanwhile.
void ChooseFromMenu(QMenuBar& bar, const QString& menu, const QString& item)
{
    QAction* top = nullptr;
    for (QAction* a : bar.actions())
        if (Label(a->text()) == menu)
            top = a;
    ASSERT_NE(top, nullptr) << menu.toStdString();
    ASSERT_NE(top->menu(), nullptr);
    QMenu& popup = *top->menu();
    QWidget* window = bar.window();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    // The menu's title clicked; where the bar was left in its keyboard state, Alt and the
    // menu's underlined letter open it.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.actionGeometry(top).center());
    if (!WaitFor([&] { return popup.isVisible(); }, 3000)) {
        const QString title = top->text();
        QTest::keyClick(window, title.at(title.indexOf(QLatin1Char('&')) + 1).toLower().toLatin1(), Qt::AltModifier);
    }
    ASSERT_TRUE(WaitFor([&] { return popup.isVisible(); })) << menu.toStdString() << " opened";
    QAction* chosen = nullptr;
    for (QAction* a : popup.actions())
        if (Label(a->text()) == item)
            chosen = a;
    ASSERT_NE(chosen, nullptr) << item.toStdString();
    EXPECT_TRUE(chosen->isEnabled()) << item.toStdString();
    QTest::mouseClick(&popup, Qt::LeftButton, {}, popup.actionGeometry(chosen).center());
    WaitFor([&] { return !popup.isVisible(); });
}

/// The page of a property sheet with that tab, brought to the front with a click on its tab;
/// null (a failure) when the sheet has none.
QWidget* ShowSheetPage(QWidget& sheet, const QString& tab)
{
    auto* tabs = sheet.findChild<QTabWidget*>();
    int index = -1;
    for (int i = 0; tabs && i < tabs->count(); ++i)
        if (tabs->tabText(i) == tab)
            index = i;
    EXPECT_GE(index, 0) << "a page " << tab.toStdString();
    if (index < 0)
        return nullptr;
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    return tabs->widget(index);
}

/// Clicks the window's OK; false (a failure) when it has none.
bool ClickOk(QWidget& window)
{
    for (QPushButton* button : window.findChildren<QPushButton*>())
        if (Label(button->text()) == QStringLiteral("OK")) {
            QTest::mouseClick(button, Qt::LeftButton);
            return true;
        }
    ADD_FAILURE() << "no OK";
    return false;
}

/// @brief Answers the modal windows of going online and loading as the engineer does, in
/// whatever order they come: the notes and questions with OK, the search once it found every
/// device, the compile once it is done. Notes what it saw.
class OnlineAnswers {
public:
    explicit OnlineAnswers(int devices) : devices_(devices)
    {
        test::ModalGuard::Ensure();
        QObject::connect(&timer_, &QTimer::timeout, [this] { Act(); });
        timer_.start(20);
    }
    QStringList seen;
    /// The search dialog's lines as they changed.
    QStringList lines;
    /// The found devices the search dialog listed when it was stopped.
    QString searchLine;
    /// The searches stopped once every device was found.
    int searches = 0;

private:
    void Act()
    {
        // A click may open the next modal window inside it, whose loop cannot run this timer
        // again before the click returns: such a window is the guard's, which fails the test.
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || acting_)
            return;
        const QScopedValueRollback<bool> acting(acting_, true);
        Answer(*modal);
    }
    void Answer(QWidget& modal)
    {
        if (auto* box = qobject_cast<QMessageBox*>(&modal)) {
            seen << box->text();
            // The note about the rear port, the compile question and the recompile for the
            // hardware found are expected; any other box (a failed load, a device not found) is
            // a failure the lists alone might not show.
            static const QStringList kExpected{QStringLiteral("Note that the REAR port"),
                                               QStringLiteral("Some of your devices needs compiling"),
                                               QStringLiteral("Korvalin has detected that some of the devices need to be")};
            const bool expected = std::any_of(kExpected.begin(), kExpected.end(),
                                              [&](const QString& start) { return box->text().startsWith(start); });
            EXPECT_TRUE(expected) << "a box: " << box->text().toStdString();
            QAbstractButton* ok = box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok) : box->button(QMessageBox::Yes);
            if (ok == nullptr)
                ADD_FAILURE() << "a box without OK: " << box->text().toStdString();
            else
                QTest::mouseClick(ok, Qt::LeftButton);
            return;
        }
        // Parameter synchronisation is on: a device whose values are not the design's gets them.
        if (modal.windowTitle().startsWith(QStringLiteral("Parameter Synchronisation - "))) {
            seen << modal.windowTitle();
            if (auto* send = Control<QPushButton>(modal, CParamSyncDialog::kSend))
                QTest::mouseClick(send, Qt::LeftButton);
            return;
        }
        auto* lower = Control<QLineEdit>(modal, 1013);
        auto* stop = Control<QPushButton>(modal, 2);
        if (lower && stop) {
            test::ModalGuard::Ensure().Awaits(modal);
            if (lastLine_ != lower->text())
                lines << (lastLine_ = lower->text());
            if (lower->text().startsWith(QStringLiteral("Found %1 devices").arg(devices_))) {
                seen << modal.windowTitle();
                searchLine = lower->text();
                ++searches;
                QTest::mouseClick(stop, Qt::LeftButton);
            }
            return;
        }
        auto* ok = Control<QPushButton>(modal, 206);
        if (modal.windowTitle() == QStringLiteral("Compiling"))
            test::ModalGuard::Ensure().Awaits(modal);
        if (modal.windowTitle() == QStringLiteral("Compiling") && ok && ok->isEnabled()) {
            seen << modal.windowTitle() + ": " + ListTexts(modal, 1004).join(" / ");
            QTest::mouseClick(ok, Qt::LeftButton);
        }
    }
    int devices_;
    QString lastLine_;
    QTimer timer_;
    bool acting_ = false;
};


/// What the device itself holds for `value`: the design's copy is disturbed quietly, so only
/// the device's report of the value (which it sends to a designer that subscribed to it) can
/// bring it back.
double OnDevice(DesignerApp& app, CCOMManagedContinuous& value)
{
    app.Services()->SubscribeValue(value);
    const double held = value.law.GetValue();
    double low = 0, high = 0;
    value.law.GetValueRange(low, high);
    const double away = std::abs(low - held) > std::abs(high - held) ? low : high;
    value.law.SetValue(away);
    const double disturbed = value.law.GetValue();
    EXPECT_TRUE(WaitFor([&] { return value.law.GetValue() != disturbed; }, 10000)) << "the device reported the value";
    return value.law.GetValue();
}

/// The first map window shown: the one the offline half left open on the page.
mapwin::ui::MapWindow* FirstMapWindow()
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* map = dynamic_cast<mapwin::ui::MapWindow*>(w); map && map->isVisible())
            return map;
    return nullptr;
}

template <class Control>
Control* ControlOn(mapwin::CCVSView& view, const std::function<bool(Control&)>& which)
{
    for (diagram::CDiagramItem* item : view.Container()->ItemList())
        if (auto* c = dynamic_cast<Control*>(item); c && which(*c))
            return c;
    return nullptr;
}

/// Drags the fader's thumb to the fraction of its travel (0 the bottom, 1 the top).
void DragFader(QWidget& viewport, mapwin::CCVSView& view, controls::cCVSFader& fader, double fraction)
{
    const gfx::Point scroll = view.ScrollPosition();
    const controls::FaderLayout l = fader.Layout();
    const QPoint from((l.thumb.left + l.thumb.right) / 2 - scroll.x, (l.thumb.top + l.thumb.bottom) / 2 - scroll.y);
    const int y = l.groove.bottom - static_cast<int>(fraction * (l.groove.bottom - l.groove.top)) - scroll.y;
    const QPoint to(from.x(), y);
    QTest::mousePress(&viewport, Qt::LeftButton, {}, from);
    const int steps = 8;
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(&viewport, from + (to - from) * i / steps);
    QTest::mouseRelease(&viewport, Qt::LeftButton, {}, to);
    EXPECT_FALSE(fader.IsTracking());
}

/// The events Chronik's list holds for the devices: its database is read from a copy taken as
/// it stands (the viewer keeps the file to itself while it runs; what it stored is in the file
/// and its write-ahead log).
long long EventsInChronik(const fs::path& database, const fs::path& scratch, const std::string& where)
{
    std::error_code ec;
    fs::create_directories(scratch, ec);
    const fs::path copy = scratch / "copy.sqlite";
    fs::remove(copy, ec);
    fs::remove(fs::path(copy.string() + "-wal"), ec);
    if (!fs::copy_file(database, copy, fs::copy_options::overwrite_existing, ec))
        return -1;
    if (fs::exists(database.string() + "-wal"))
        fs::copy_file(database.string() + "-wal", copy.string() + "-wal", fs::copy_options::overwrite_existing, ec);
    sqlite3* db = nullptr;
    long long count = -1;
    if (sqlite3_open(copy.c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        const std::string sql = R"(SELECT count(*) FROM "Events" WHERE )" + where;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            count = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return count;
}

/// Asks the running simulation, as the user does from a terminal, to make a device raise an
/// event (`comms --raise DEVICE clip|fault|restart CHANNEL`); true when comms took the request.
bool RaiseEvent(const QString& device, const QString& what, int channel)
{
    return QProcess::execute(QStringLiteral(KORVALIN_PROGRAM_DIR "/comms"),
                             {QStringLiteral("--raise"), device, what, QString::number(channel)}) == 0;
}

}  // namespace

void RunTheShow(Journey& journey)
{
    DesignerApp& app = journey.designer.App();
    ui::MainWindow* shown = MainWindowShown();
    ASSERT_NE(shown, nullptr) << "the designer's main window shows";
    ui::MainWindow& main = *shown;
    QMenuBar& menus = *main.menuBar();
    CDEVDeviceInstance* rack = DeviceNamed(app, kRackName);
    CDEVDeviceInstance* panel = DeviceNamed(app, kPanelName);
    ASSERT_TRUE(rack && panel) << "the design holds the rack and the panel";

    // ---- Step 6: the devices log only the events ticked on the design's "Chronik Filters" page,
    // which lists the events Chronik knows for the design's devices: here their loads, their
    // restarts and input clips, each the first event of its class.
    {
        ModalUser user;
        user.Then([](QWidget& w) {
            if (w.windowTitle() != QStringLiteral("File Properties"))
                return false;
            QWidget* page = ShowSheetPage(w, QStringLiteral("Chronik Filters"));
            if (!page)
                return false;
            const QStringList classes = ListTexts(*page, 1238);
            EXPECT_TRUE(classes.contains(QStringLiteral("Audio")) && classes.contains(QStringLiteral("Network")))
                << classes.join(QStringLiteral(", ")).toStdString();
            auto* list = Control<QListWidget>(*page, 1238);
            auto* events = page->findChild<QWidget*>(QStringLiteral("1239"));
            if (!list || !events) {
                ADD_FAILURE() << "no class or event list";
                return false;
            }
            // Each class chosen with a click; its first event ticked on its square.
            test::ExpectTextsWhole(w);
            for (const QString& name : {QStringLiteral("Power"), QStringLiteral("Configuration"), QStringLiteral("Audio")}) {
                EXPECT_TRUE(classes.contains(name)) << name.toStdString();
                if (QListWidgetItem* item = list->item(static_cast<int>(classes.indexOf(name)))) {
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
                    QTest::mouseClick(events, Qt::LeftButton, {}, QPoint(4, 4));
                }
            }
            return ClickOk(w);
        });
        ChooseFromMenu(menus, QStringLiteral("File"), QStringLiteral("System Design File..."));
        EXPECT_TRUE(user.Done());
    }
    // A filter's bit is the event's subtype: power on 100, configuration loaded 200, the input
    // clip 300; the output clip (301) and a fan failure (402) stay unticked.
    for (const std::uint32_t subtype : {100u, 200u, 300u})
        EXPECT_TRUE(rack->EventFilter.IsDefined(subtype) && rack->EventFilter.GetBit(subtype)) << subtype;
    EXPECT_TRUE(panel->EventFilter.GetBit(100)) << "the panel logs its restarts";
    EXPECT_FALSE(rack->EventFilter.GetBit(301));
    EXPECT_FALSE(rack->EventFilter.GetBit(402));

    // Logging on, in the preferences, before the first load as well: the designer collects the
    // devices' events while it is online.
    {
        ModalUser user;
        user.Then([](QWidget& w) {
            if (!w.findChild<QTabWidget*>())
                return false;
            QWidget* page = ShowSheetPage(w, QStringLiteral("Logging"));
            if (!page)
                return false;
            QCheckBox* enabled = nullptr;
            for (QCheckBox* box : page->findChildren<QCheckBox*>())
                if (box->text() == QStringLiteral("Logging enabled"))
                    enabled = box;
            EXPECT_NE(enabled, nullptr);
            if (!enabled)
                return false;
            EXPECT_FALSE(enabled->isChecked());
            test::ExpectTextsWhole(w);
            QTest::mouseClick(enabled, Qt::LeftButton);
            EXPECT_TRUE(enabled->isChecked());
            return ClickOk(w);
        });
        ChooseFromMenu(menus, QStringLiteral("Preferences..."), QStringLiteral("Application..."));
        EXPECT_TRUE(user.Done());
    }
    // The viewers the bus starts use the machine's event database: the rack's loads are counted
    // from before the first.
    const fs::path database = ShowFolder::EventDatabaseOf(journey.folder);
    const fs::path scratch = journey.folder / "chronik-copy";
    const std::string rackPath = rack->GetPath().GetText();
    const std::string rackLoads = R"("Device" = ')" + rackPath + R"(' AND "Details" LIKE 'Configuration %')";
    const long long loadsBefore = EventsInChronik(database, scratch, rackLoads);
    ASSERT_GE(loadsBefore, 0) << "the event database: " << database;

    // Online. The network window from the View menu, Go Online... there.
    ChooseFromMenu(menus, QStringLiteral("View"), QStringLiteral("Network View"));
    CNETFrame* network = FindNetworkWindow(app.Document());
    ASSERT_NE(network, nullptr);
    journey.Look(6, "network-window");
    QWidget& form = *network->Form();
    {
        OnlineAnswers answers(2);
        QTest::mouseClick(Control<QPushButton>(form, CNTWView::kGoOnline), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return app.IsOnline() && network->View().IsOnline(); }, 60000))
            << "online; seen: " << answers.seen.join(" | ").toStdString() << "; search: " << answers.lines.join(" | ").toStdString()
            << "; modal " << (QApplication::activeModalWidget() ? QApplication::activeModalWidget()->windowTitle().toStdString() : "-");
        EXPECT_TRUE(answers.searchLine.startsWith(QStringLiteral("Found 2 devices")));
        // Devices met for the first time are compiled again for their hardware: the designer
        // goes offline for it and then searches a second time by itself, as the guide says.
        EXPECT_TRUE(answers.seen.filter(QStringLiteral("Korvalin has detected that some of the devices need to be")).size() == 1)
            << answers.seen.join(" | ").toStdString();
        EXPECT_EQ(answers.searches, 2) << answers.seen.join(" | ").toStdString();
        // Both devices were found and matched; the lists keep their names in order.
        auto lists = [&] {
            std::string text;
            for (int id : CNTWView::kLists)
                text += "[" + ListTexts(form, id).join(", ").toStdString() + "] ";
            return text;
        };
        QStringList toLoad = ListTexts(form, CNTWView::kNeedsLoading);
        toLoad.sort();
        EXPECT_EQ(toLoad, (QStringList{kPanelName, kRackName})) << lists();
        EXPECT_TRUE(ListTexts(form, CNTWView::kNotInNetwork).isEmpty()) << lists();
        EXPECT_TRUE(ListTexts(form, CNTWView::kNotInDesign).isEmpty()) << lists();
        journey.Picture(6, "online", *network);

        // Load All: the compile, then the load of both.
        QTest::mouseClick(Control<QPushButton>(form, CNTWView::kLoadAll), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return ListTexts(form, CNTWView::kEverythingOk).size() == 2; }, 60000))
            << "loaded; seen: " << answers.seen.join(" | ").toStdString();
        QStringList loaded = ListTexts(form, CNTWView::kEverythingOk);
        loaded.sort();
        EXPECT_EQ(loaded, (QStringList{kPanelName, kRackName}));
        journey.Picture(6, "loaded", *network);
    }
    // The devices say so themselves: a new search hears each one's load counter raised and the
    // check word of the files it took, the one the design made for it.
    app.Services()->ClearFoundDevices();
    app.Services()->BroadcastSearch();
    ASSERT_TRUE(WaitFor([&] { return app.Services()->FoundDevices().size() == 2; }));
    for (const FoundDeviceRecord& found : app.Services()->FoundDevices()) {
        CDEVDeviceInstance* device = DeviceNamed(app, QString::fromStdString(found.NameText()));
        ASSERT_NE(device, nullptr) << found.NameText();
        EXPECT_NE(found.dataCheckWord, 0) << found.NameText();
        EXPECT_EQ(found.dataCheckWord, static_cast<std::uint16_t>(device->DataCheckWord)) << found.NameText();
        EXPECT_EQ(device->NeedsLoad, 0) << found.NameText();
        // The device's word is the one the designer recorded for the files it sent; `comms`
        // took each file only with its CRC right. (The map page's parameter-preset bar adds its
        // store to the rack's presets, so the word is not that of a design without controls.)
        if (device == rack) {
            EXPECT_GT(found.loadCounter, 0u);
        }
    }

    // The map window: the fader on the gain's level, the graph on the equaliser.
    mapwin::ui::MapWindow* map = FirstMapWindow();
    ASSERT_NE(map, nullptr);
    uikit::ui::BringToFront(map);
    map->window()->activateWindow();
    mapwin::CCVSView& view = map->Frame().ViewAt(0);
    QWidget& viewport = map->HostAt(0).Viewport();
    auto* fader = ControlOn<controls::cCVSFader>(view, [](controls::cCVSFader& f) {
        const CCOMManagedAES24Link* v = f.GetBoundValue();
        return v && v->GetProcessingObject() && v->GetProcessingObject()->GetLibraryClassId() == 300 &&
               (v->methodCode & 0xFFFF) == 1;
    });
    ASSERT_NE(fader, nullptr) << "a fader on the gain's level";
    auto* level = dynamic_cast<CCOMManagedContinuous*>(fader->GetBoundValue());
    ASSERT_NE(level, nullptr);
    auto* graph = ControlOn<controls::cCVSParametricEqGraph>(view, [](controls::cCVSParametricEqGraph& g) {
        return g.IsBound() && !g.Bands().empty();
    });
    ASSERT_NE(graph, nullptr) << "a parametric EQ graph bound to the equaliser";

    // Operate mode from the page's own menu (a click with the right button on the page).
    {
        QTimer chooser;
        QObject::connect(&chooser, &QTimer::timeout, [&] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!popup)
                return;
            for (QAction* a : popup->actions())
                if (Label(a->text()) == QStringLiteral("Operate")) {
                    chooser.stop();
                    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(a).center());
                    return;
                }
        });
        chooser.start(20);
        QTest::mouseClick(&viewport, Qt::RightButton, {}, QPoint(viewport.width() - 40, viewport.height() - 40));
        ASSERT_TRUE(WaitFor([&] { return view.Container()->mode == mapwin::kModeOperate; }, 10000)) << "operate mode";
    }

    // The fader moved with the mouse: the device holds its new level.
    DragFader(viewport, view, *fader, 0.8);
    const double moved = level->law.GetValue();
    double low = 0, high = 0;
    level->law.GetValueRange(low, high);
    EXPECT_GT(moved, (low + high) / 2) << "the fader went up";
    // The move goes out once the send interval allows, later on a slow machine.
    WaitFor([&] { return std::abs(OnDevice(app, *level) - moved) < 0.05; }, 30000);
    EXPECT_NEAR(OnDevice(app, *level), moved, 0.05);

    // A band of the equaliser dragged up in the graph: its gain and frequency on the device.
    CCOMManagedContinuous* band = nullptr;
    {
        const gfx::Point scroll = view.ScrollPosition();
        const int x = graph->Plot().PixelOfFrequency(1000.0);
        const int zero = graph->ZeroDbY();
        const int lifted = graph->Plot().PixelOfGain(graph->maxDb / 2);
        const auto bandsBefore = graph->Bands().size();
        QTest::mousePress(&viewport, Qt::LeftButton, {}, QPoint(x - scroll.x, zero - 3 - scroll.y));
        for (int y = zero - 10; y >= lifted; y -= 10)
            QTest::mouseMove(&viewport, QPoint(x - scroll.x, y - scroll.y));
        QTest::mouseRelease(&viewport, Qt::LeftButton, {}, QPoint(x - scroll.x, lifted - scroll.y));
        EXPECT_FALSE(graph->IsOperateTracking());
        EXPECT_EQ(graph->Bands().size(), bandsBefore);
        std::vector<CCOMManagedContinuous*> changed;
        for (CCOMManagedAES24Link* v : app.Network().GetValues())
            if (v->GetProcessingObject() && v->GetProcessingObject()->GetLibraryClassId() == 310)
                if (auto* c = dynamic_cast<CCOMManagedContinuous*>(v); c && graph->UsesValue(v) &&
                                                                       std::abs(c->law.GetPosition()) > 0.5 &&
                                                                       (v->methodCode & 3) == 2)
                    changed.push_back(c);
        ASSERT_FALSE(changed.empty()) << "a band's gain was lifted";
        CCOMManagedContinuous& gain = *changed.front();
        const double lift = gain.law.GetValue();
        EXPECT_GT(lift, 3.0) << "lifted by a good part of its range";
        WaitFor([&] { return std::abs(OnDevice(app, gain) - lift) < 0.05; }, 30000);
        EXPECT_NEAR(OnDevice(app, gain), lift, 0.05);
        band = &gain;
    }
    journey.Picture(6, "operated", *map);

    // A global preset "Show Start" from the presets window, with the fader where it is now.
    ChooseFromMenu(menus, QStringLiteral("View"), QStringLiteral("Preset View"));
    CCOMPresetFrame* presets = FindPresetsWindow(app.Document());
    ASSERT_NE(presets, nullptr);
    QWidget& presetForm = *presets->Form();
    {
        ModalUser user;
        user.Then([](QWidget& w) {
            auto* edit = Control<QLineEdit>(w, 1011);
            if (!edit)
                return false;
            EXPECT_EQ(w.windowTitle(), QStringLiteral("Enter name for new Preset"));
            test::ExpectTextsWhole(w);
            QTest::keyClicks(edit, kPresetName);
            QTest::mouseClick(Control<QPushButton>(w, 1), Qt::LeftButton);
            return true;
        });
        QTest::mouseClick(Control<QPushButton>(presetForm, CCOMPresetView::kNew), Qt::LeftButton);
        EXPECT_TRUE(user.Done());
    }
    EXPECT_EQ(ListTexts(presetForm, CCOMPresetView::kList), QStringList{kPresetName});
    journey.Picture(6, "preset", *presets);
    // The devices keep the design's presets in their own data: the new one leaves both needing
    // a load, which the network window shows and Load All gives them.
    {
        uikit::ui::BringToFront(network);
        QApplication::processEvents();
        EXPECT_TRUE(WaitFor([&] { return ListTexts(form, CNTWView::kNeedsLoading).size() == 2; }, 60000))
            << "both devices need the new preset";
        OnlineAnswers answers(2);
        QTest::mouseClick(Control<QPushButton>(form, CNTWView::kLoadAll), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return ListTexts(form, CNTWView::kEverythingOk).size() == 2; }, 60000))
            << "loaded again; seen: " << answers.seen.join(" | ").toStdString();
        EXPECT_TRUE(rack->Live && panel->Live);
    }
    uikit::ui::BringToFront(presets);
    const double stored = level->law.GetValue();
    // The fader down, on the device too; Recall brings the stored level back to the device.
    // The map window comes forward again from behind the presets window.
    uikit::ui::BringToFront(map);
    QApplication::processEvents();
    DragFader(viewport, view, *fader, 0.2);
    const double lowered = level->law.GetValue();
    EXPECT_LT(lowered, stored - 1.0);
    // Where the fader stopped goes out once the send interval allows.
    WaitFor([&] { return std::abs(OnDevice(app, *level) - lowered) < 0.05; }, 30000);
    EXPECT_NEAR(OnDevice(app, *level), lowered, 0.05);
    auto* list = Control<QListWidget>(presetForm, CCOMPresetView::kList);
    ASSERT_NE(list, nullptr);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    {
        // Every device takes the preset: a warning naming one fails the journey, not hangs it.
        ModalUser user;
        user.Then([](QWidget& w) {
            auto* box = qobject_cast<QMessageBox*>(&w);
            ADD_FAILURE() << "recall warned: " << (box ? box->text() : w.windowTitle()).toStdString();
            return ClickOk(w);
        });
        QTest::mouseClick(Control<QPushButton>(presetForm, CCOMPresetView::kRecall), Qt::LeftButton);
    }
    EXPECT_TRUE(WaitFor([&] { return std::abs(level->law.GetValue() - stored) < 0.05; }, 10000));
    // The device takes the recalled value over the link, a moment after the designer shows it.
    WaitFor([&] { return std::abs(OnDevice(app, *level) - stored) < 0.05; }, 10000);
    EXPECT_NEAR(OnDevice(app, *level), stored, 0.05);

    // The preset stored again: the devices take it with their next load, and until then they
    // refuse its recall. The fader down, Recall: the designer names both devices and puts the
    // stored level back; Load All, as it asks, leaves the devices holding that level too.
    {
        const double lifted = band->law.GetValue();
        {
            ModalUser user;
            user.Then([](QWidget& w) {
                auto* box = qobject_cast<QMessageBox*>(&w);
                EXPECT_TRUE(box && box->text() == QStringLiteral("Preset %1 has been stored.").arg(kPresetName));
                EXPECT_TRUE(box && box->icon() == QMessageBox::Information) << "a success shows no warning";
                return ClickOk(w);
            });
            QTest::mouseClick(Control<QPushButton>(presetForm, CCOMPresetView::kStore), Qt::LeftButton);
            EXPECT_TRUE(user.Done());
        }
        uikit::ui::BringToFront(network);
        EXPECT_TRUE(WaitFor([&] { return ListTexts(form, CNTWView::kNeedsLoading).size() == 2; }, 60000))
            << "both devices need the preset stored again";
        uikit::ui::BringToFront(map);
        QApplication::processEvents();
        DragFader(viewport, view, *fader, 0.1);
        const double pulled = level->law.GetValue();
        EXPECT_LT(pulled, stored - 1.0);
        WaitFor([&] { return std::abs(OnDevice(app, *level) - pulled) < 0.05; }, 30000);
        EXPECT_NEAR(OnDevice(app, *level), pulled, 0.05) << "the device takes the fader's move";
        QString warning;
        {
            ModalUser user;
            user.Then([&](QWidget& w) {
                auto* box = qobject_cast<QMessageBox*>(&w);
                warning = box ? box->text() : w.windowTitle();
                return ClickOk(w);
            });
            QTest::mouseClick(Control<QPushButton>(presetForm, CCOMPresetView::kRecall), Qt::LeftButton);
            EXPECT_TRUE(user.Done());
        }
        EXPECT_TRUE(warning.startsWith(QStringLiteral("Preset \"%1\" was not recalled on these devices:").arg(kPresetName)))
            << warning.toStdString();
        EXPECT_TRUE(warning.contains(QString::fromStdString(rack->Path.GetText())) &&
                    warning.contains(QString::fromStdString(panel->Path.GetText())))
            << warning.toStdString();
        EXPECT_NEAR(level->law.GetValue(), stored, 0.05) << "the design holds the recalled level";
        auto reportSays = [&](const std::string& text) {
            for (const std::string& line : network->Report().Texts())
                if (line.find(text) != std::string::npos)
                    return true;
            return false;
        };
        const std::string missedHeading = "did not take the preset last recalled";
        EXPECT_TRUE(reportSays(missedHeading));

        uikit::ui::BringToFront(network);
        OnlineAnswers answers(2);
        QTest::mouseClick(Control<QPushButton>(form, CNTWView::kLoadAll), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return ListTexts(form, CNTWView::kEverythingOk).size() == 2; }, 60000))
            << "loaded; seen: " << answers.seen.join(" | ").toStdString();
        EXPECT_TRUE(rack->Live && panel->Live);
        // Whatever the devices report now is what they hold: the design keeps the recalled
        // values, and the devices hold them too.
        QApplication::processEvents();
        EXPECT_NEAR(level->law.GetValue(), stored, 0.05) << "the design after the load";
        EXPECT_NEAR(band->law.GetValue(), lifted, 0.05);
        EXPECT_NEAR(OnDevice(app, *level), stored, 0.05) << "the device after the load";
        EXPECT_NEAR(OnDevice(app, *band), lifted, 0.05);
        EXPECT_FALSE(reportSays(missedHeading)) << "the devices agree with the design";
    }

    // The windows the guide opened, tiled from the Window menu: each one in view, and the window
    // the user works in and the map among those tiled, not minimised.
    QMdiSubWindow* worked = MainWindowShown()->ClientArea()->activeSubWindow();
    ChooseFromMenu(menus, QStringLiteral("Window"), QStringLiteral("Tile"));
    journey.Look(6, "tiled");
    EXPECT_FALSE(worked && worked->isMinimized()) << worked->windowTitle().toStdString() << " minimised by Tile";
    EXPECT_FALSE(uikit::ui::OuterFrameOf(map)->isMinimized()) << "the map minimised by Tile";

    // ---- Step 7: the events of the devices in Chronik's list.
    // What the raised events add to the database is counted from here.
    const std::string panelPath = panel->GetPath().GetText();
    const std::string rackClips = R"("Device" = ')" + rackPath + R"(' AND "Details" IN ('Input 3, 1 times', 'Input 4, 1 times'))";
    const std::string panelRestarts = R"("Device" = ')" + panelPath + R"(' AND "Details" = 'Running on primary supply')";
    const std::string rackFans = R"("Device" = ')" + rackPath + R"(' AND "Details" LIKE 'Fan %')";
    const long long clipsBefore = EventsInChronik(database, scratch, rackClips);
    const long long restartsBefore = EventsInChronik(database, scratch, panelRestarts);
    const long long fansBefore = EventsInChronik(database, scratch, rackFans);
    ASSERT_GE(clipsBefore, 0) << "the event database: " << database;
    // A fan of the rack fails, which nobody ticked; then a clip on two channels of the rack, and
    // the panel restarted; the rack logged its load.
    EXPECT_TRUE(RaiseEvent(kRackName, QStringLiteral("fault"), 1));
    EXPECT_TRUE(RaiseEvent(kRackName, QStringLiteral("clip"), 3));
    EXPECT_TRUE(RaiseEvent(kRackName, QStringLiteral("clip"), 4));
    EXPECT_TRUE(RaiseEvent(kPanelName, QStringLiteral("restart"), 1));
    // The event log's viewer, from the View menu; its list fills as the devices are read.
    ChooseFromMenu(menus, QStringLiteral("View"), QStringLiteral("Event Log"));
    EXPECT_TRUE(WaitFor([&] { return EventsInChronik(database, scratch, rackClips) == clipsBefore + 2; }, 60000))
        << "the rack's two clips in the list: " << EventsInChronik(database, scratch, rackClips) - clipsBefore;
    EXPECT_TRUE(WaitFor([&] { return EventsInChronik(database, scratch, panelRestarts) == restartsBefore + 1; }, 30000))
        << "the panel's restart";
    EXPECT_GE(EventsInChronik(database, scratch, rackLoads), loadsBefore + 2) << "the rack's load of each Load All";
    // Read with the clips that came after it, the fault would be in the list by now.
    EXPECT_EQ(EventsInChronik(database, scratch, rackFans), fansBefore) << "the unticked fan failure";
    const std::string clips = "(" + rackClips + ") OR (" + panelRestarts + ") OR (" + rackLoads + ")";

    // What the viewer lists: the same events, in a viewer over the copy of its database (the
    // running one is a process of its own, which the test cannot photograph).
    EventsInChronik(database, scratch, clips);
    MemoryChronikSettings settings;
    SystemChronikClock clock;
    CChronikDoc log(settings, clock, (scratch / "copy.sqlite").string());
    ASSERT_TRUE(log.OnNewDocument());
    CChronikView events(log, clock);
    ui::ChronikMainWindow viewer(log, events, settings, false);
    viewer.InitialUpdate();
    // As wide as it opens (every filter in view on this screen), the list a few rows high.
    viewer.resize(viewer.width(), 360);
    viewer.show();
    journey.Picture(7, "event-log", viewer);
}

}  // namespace korvalin::testing::journey
