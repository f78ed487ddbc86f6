// The network window's commands wait: a load pumps every event while the devices answer, Go
// Online asks its question, Rename asks the name. The user may meanwhile close the design or go
// off line from the other windows. Each such going must wait until the command has ended (as
// failed, or as Cancel) and then happen, and the designer must go on without touching what went
// (the sanitizers watch that), against the real `comms`.
#include "netwin/ui/NetworkWindow.h"
#include "DesignerOnScreen.h"
#include "MainMenus.h"
#include "ModalUser.h"
#include "NetworkWindowSteps.h"
#include "app/DesignerApp.h"
#include "app/DesignerCommands.h"
#include "classlib/BoxDescriptorRecord.h"
#include "host/ui/QtUiServices.h"
#include "netwin/GoingOnline.h"
#include "netwin/NetworkView.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "network/NetworkServices.h"
#include "online/CommsSession.h"
#include "values/ValueKinds.h"
#include "mapwin/MapObjectFactory.h"
#include "mapwin/cCVSObjectList.h"
#include "mapwin/ui/MapWindow.h"
#include "mapwin/view/CMAPFrame.h"
#include "model/UndoHistory.h"
#include "platform/ModalWatch.h"
#include "platform/UiServices.h"
#include "presets/GlobalPreset.h"
#include "presets/PresetView.h"
#include "presets/ui/PresetWindow.h"
#include "uikit/CommandIds.h"
#include "uikit/ui/QtMdiArea.h"
#include "uikit/ui/QtScrollViewHost.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace korvalin {
namespace {

int argc = 1;
char arg0[] = "ui_tests";
char* argv[] = {arg0, nullptr};
using namespace korvalin::testing;

/// What the user is told when a going stopped going online.
const QString kGoingOnlineStopped = QStringLiteral("Going online was stopped before it ended: no device was brought online.");
/// What the user is told when a going closes the rename dialog with the name they typed.
const QString kRenameNotApplied = QStringLiteral("\"Enter new name for 'Attic'\" was closed before you confirmed it");

class GoingUnderALoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = test->name();
        std::replace(name.begin(), name.end(), '/', '_');
        folder_ = std::filesystem::temp_directory_path() /
                  ("kv_going_load_" + std::to_string(::getpid()) + "_" + name);
        std::filesystem::create_directories(folder_);
        WriteNetwork();
        ::setenv("KORVALIN_COMMS_NETWORK", (folder_ / "network.txt").c_str(), 1);
        const auto profile = folder_ / "Korvalin.INI";
        std::ofstream(profile) << "[Startup]\nAction=BlankScreen\n[Preferences]\nSendTimeout=1\nDoParamSync=0\n";
        platform::SetUi(&services_);
        designer_.emplace(services_);
        ASSERT_TRUE(designer_->Start(profile.string()));
        ASSERT_TRUE(App().OnFileNew());
        const BoxDescriptorRecord* processor = App().Library().FindBox(0x305);
        ASSERT_NE(processor, nullptr);
        const QString typeName = QString::fromStdString(processor->GetName());
        user_.Then(NewDevice(typeName, "Stage"));
        user_.Then(NewDevice(typeName, "Foyer"));
        ASSERT_NE(App().Document().AddDevice(), nullptr);
        ASSERT_NE(App().Document().AddDevice(), nullptr);
        ASSERT_TRUE(App().MainFrame()->RouteCommand(dcmd::kNetworkView));
        frame_ = FindNetworkWindow(App().Document());
        ASSERT_NE(frame_, nullptr);
    }
    void TearDown() override
    {
        if (designer_ && App().HasDesign())
            App().Document().SetModifiedFlag(false);
        designer_.reset();
        platform::SetUi(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    /// Two devices of the design and one found only on the network, read by each `comms` the
    /// designer starts; `stage` adds to what the stage reports.
    void WriteNetwork(const std::string& stage = {})
    {
        std::ofstream network(folder_ / "network.txt");
        const char* names[] = {"Stage", "Foyer", "Attic"};
        for (int i = 0; i < 3; ++i)
            network << "[device]\ntype = 4780\nname = " << names[i] << "\nid = 4B5600000000000" << i + 1
                    << "\nversion = 110\n" << (i < 2 ? "option1 = 1\noption2 = 1\n" : "") << (i == 0 ? stage : "")
                    << "\n";
    }
    DesignerApp& App() { return designer_->App(); }
    QWidget& Form() { return *frame_->Form(); }

    /// Online through the window: the note, the compile question and the searches.
    void GoOnline()
    {
        AnswerGoingOnline(user_, 3);
        Control<QPushButton>(Form(), CNTWView::kGoOnline)->click();
        ASSERT_TRUE(WaitFor([&] { return user_.Done() && App().IsOnline() && frame_->View().IsOnline(); }));
        ASSERT_EQ(ListTexts(Form(), CNTWView::kNeedsLoading), (QStringList{"Stage", "Foyer"}));
    }

    /// The device Stage placed as a block on a new map window, from which the user can delete it.
    void PlaceStageOnAMap()
    {
        ASSERT_TRUE(App().MainFrame()->RouteCommand(dcmd::kNewWindow));
        map_ = mapwin::ui::FindMapWindowOf(*App().Document().nextViewPage);
        ASSERT_NE(map_, nullptr);
        block_ = mapwin::MakeDeviceBlock(App().Network().GetDevices().front()->Path);
        ASSERT_NE(block_, nullptr);
        block_->SetRect({120, 100, 220, 150});
        map_->Frame().ViewAt(0).Container()->AddItem(block_, {});
        // The first key of a session only closes the splash.
        QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
        QApplication::sendEvent(map_, &shift);
    }
    /// Stage's block selected and Delete pressed in its window, the deletion confirmed; online,
    /// a device deleted makes what the devices hold stale: the link ends, the user told.
    void DeleteStage()
    {
        user_.Then(Box("Deleting devices will permanently destroy", QMessageBox::Yes));
        if (App().IsOnline())
            user_.Then(Box("Going offline"));
        block_->selected = 1;
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(&map_->HostAt(0).Viewport(), &del);
    }
    /// The link lost as when the cable is pulled: the `comms` the designer started is killed,
    /// and the user is told.
    void KillComms()
    {
        const std::string parent = std::to_string(::getpid());
        int killed = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            if (!std::getline(stat, line))
                continue;
            // "pid (name) state ppid ...": the name may hold spaces, the state follows its ')'.
            const auto open = line.find('(');
            const auto close = line.rfind(')');
            if (open == std::string::npos || close == std::string::npos)
                continue;
            std::istringstream rest(line.substr(close + 1));
            std::string state, ppid;
            rest >> state >> ppid;
            if (ppid == parent && state != "Z" && line.substr(open + 1, close - open - 1) == "comms")
                killed += ::kill(std::stoi(line.substr(0, open)), SIGKILL) == 0;
        }
        EXPECT_EQ(killed, 1) << "the link's comms";
        // The user acts on once the designer has learnt of it.
        EXPECT_TRUE(WaitFor([this] { return platform::GoingWaits() || !App().IsOnline(); })) << "the loss heard";
        user_.Then(Box("The link to the devices was lost"));
    }
    /// The network window's close box pressed (the window manager's close, Ctrl+F4 and the
    /// Window menu's Close close it the same way): under a command that waits, the window is
    /// hidden at once and goes once the command has ended.
    void CloseTheNetworkWindow()
    {
        QPointer<QWidget> outer(uikit::ui::OuterFrameOf(frame_));
        ASSERT_FALSE(outer.isNull());
        outer->close();
        EXPECT_TRUE(outer.isNull() || !outer->isVisible()) << "hidden at once";
    }
    /// The box that tells what a stopped load did and did not load: its text kept in `stopped_`.
    ModalUser::Step LoadStoppedBox()
    {
        return [this](QWidget& w) {
            auto* box = qobject_cast<QMessageBox*>(&w);
            if (!box)
                return false;
            stopped_ = box->text();
            EXPECT_TRUE(stopped_.startsWith(QStringLiteral("Loading was stopped"))) << stopped_.toStdString();
            box->button(QMessageBox::Ok)->click();
            return true;
        };
    }
    /// The events due let run before the user presses anything, as a slow machine runs them.
    static void LetEventsRun()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QApplication::processEvents(QEventLoop::AllEvents);
        }
    }

    /// File > Close from the main window's menu, the changes not saved: the design must be
    /// closed once the command in progress has ended.
    void CloseTheDesign()
    {
        App().Document().SetModifiedFlag(true);
        user_.Then(Box("Save changes", QMessageBox::No));
        ASSERT_NE(Main(), nullptr);
        Choose(*Main(), QStringLiteral("File"), QStringLiteral("Close"));
    }
    ui::MainWindow* Main()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<ui::MainWindow*>(w))
                return window;
        return nullptr;
    }
    /// Inside the modal window the user step is at: the design closed, as from a menu the user
    /// reaches by then, then the window's OK pressed if it is still open.
    void CloseTheDesignThenPressOk(QWidget& window)
    {
        GoThenPressOk(window, [this] { CloseTheDesign(); });
    }
    /// Inside the modal window the user step is at: `going`, then the window's OK pressed if it
    /// is still open.
    void GoThenPressOk(QWidget& window, std::function<void()> going)
    {
        QPointer<QWidget> shown(&window);
        QTimer::singleShot(0, [going = std::move(going), shown] {
            going();
            QTimer::singleShot(0, [shown] {
                if (shown && shown->isVisible())
                    if (auto* ok = Control<QPushButton>(*shown, 1) ? Control<QPushButton>(*shown, 1)
                                   : qobject_cast<QMessageBox*>(shown.data())
                                       ? qobject_cast<QMessageBox*>(shown.data())->button(QMessageBox::Ok)
                                       : nullptr)
                        ok->click();
            });
        });
    }
    /// `act` once the main window's status line shows `text`, as a user acting at that moment
    /// of a load does.
    void WhenStatusShows(const QString& text, std::function<void()> act)
    {
        ASSERT_NE(Main(), nullptr);
        QStatusBar* status = Main()->statusBar();
        QObject::connect(&poll_, &QTimer::timeout, [this, status, text, act = std::move(act)] {
            if (!status->currentMessage().startsWith(text))
                return;
            poll_.stop();
            act();
        });
        poll_.start(0);
    }
    /// The going has happened and the designer is idle again, no window left waiting.
    void ExpectClosedAfterwards()
    {
        EXPECT_TRUE(WaitFor([&] { return user_.Done() && !App().HasDesign(); })) << "the design closed";
        EXPECT_EQ(FindNetworkWindow(App().Document()), nullptr);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_FALSE(App().IsOnline());
    }

    QApplication qtApp_{argc, argv};
    ui::QtUiServices services_;
    std::filesystem::path folder_;
    std::optional<DesignerOnScreen> designer_;
    ModalUser user_;
    QTimer poll_;
    CNETFrame* frame_ = nullptr;
    mapwin::ui::MapWindow* map_ = nullptr;
    mapwin::cCVSControl* block_ = nullptr;
    QString stopped_;
};

template <class W> W* FindWindow()
{
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* found = dynamic_cast<W*>(widget))
            return found;
    return nullptr;
}

// The design closed while Load All waits for the devices: the load ends as failed, then the
// design closes.
TEST_F(GoingUnderALoad, TheDesignClosedDuringLoadAll)
{
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    // At the load's first wait, as soon as the user can reach the menu.
    QTimer::singleShot(0, [this] { CloseTheDesign(); });
    Control<QPushButton>(Form(), CNTWView::kLoadAll)->click();
    user_.Then(LoadStoppedBox());
    ExpectClosedAfterwards();
    EXPECT_TRUE(stopped_.contains(QStringLiteral("Not loaded: Stage, Foyer"))) << stopped_.toStdString();
}

// The link lost while Load sends the device its program: the transfer and the load fail, the
// link ends after them, and the window goes on offline.
TEST_F(GoingUnderALoad, TheLinkLostDuringLoad)
{
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    Control<QListWidget>(Form(), CNTWView::kNeedsLoading)->setCurrentRow(0);
    ASSERT_TRUE(Control<QPushButton>(Form(), CNTWView::kLoad)->isEnabled());
    CDEVDeviceInstance& stage = *App().Network().GetDevices().front();
    WhenStatusShows(QStringLiteral("Sending program data"),
                    [this] { Control<QPushButton>(Form(), CNTWView::kGoOffline)->click(); });
    Control<QPushButton>(Form(), CNTWView::kLoad)->click();
    user_.Then(LoadStoppedBox());
    EXPECT_FALSE(poll_.isActive()) << "the program was sent";
    EXPECT_TRUE(WaitFor([&] { return !App().IsOnline() && !frame_->View().IsOnline(); }));
    EXPECT_EQ(stage.NeedsLoad, 1) << "the load did not finish";
    EXPECT_FALSE(Control<QPushButton>(Form(), CNTWView::kLoad)->isEnabled());
    EXPECT_TRUE(Control<QPushButton>(Form(), CNTWView::kGoOnline)->isEnabled());
    EXPECT_TRUE(user_.Done());
}

// comms killed while Load All sends a program, as when the cable is pulled: no write waits for
// the process that has gone and the link goes without pauses, so the designer's loop is never
// held up for a second; the load ends, the link goes, and the user is told once.
TEST_F(GoingUnderALoad, TheLinkLostDuringLoadAllLeavesTheDesignerResponsive)
{
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    bool watching = false;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        if (watching)
            longest = std::max(longest, sinceTick.restart());
    });
    ticks.start(10);
    WhenStatusShows(QStringLiteral("Sending program data"), [&] {
        watching = true;
        sinceTick.start();
        KillComms();
    });
    Control<QPushButton>(Form(), CNTWView::kLoadAll)->click();
    // Told once that the link is lost, then once what the load did before it stopped.
    user_.Then(LoadStoppedBox());
    EXPECT_FALSE(poll_.isActive()) << "a program was sent";
    EXPECT_TRUE(WaitFor([&] { return user_.Done() && !App().IsOnline() && !frame_->View().IsOnline(); }));
    EXPECT_TRUE(stopped_.contains(QStringLiteral("Not loaded: Stage, Foyer"))) << stopped_.toStdString();
    ticks.stop();
    EXPECT_LT(longest, 1000) << "the designer was held up for " << longest << " ms";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(Control<QPushButton>(Form(), CNTWView::kGoOnline)->isEnabled());
}

// Go Online with a comms that ends before it is ready: the user is told that comms could not
// start, and nothing more (no word of cables for a search that never happened).
TEST_F(GoingUnderALoad, GoOnlineWithACommsThatNeverGetsReadySaysSoOnce)
{
    App().Profile().WriteString("Communications", "Port1", "/bin/true");
    user_.Then(Box("Note that the REAR port"));
    user_.Then(Box("Some of your devices needs compiling"));
    user_.Then(Box("Could not start comms."));
    Control<QPushButton>(Form(), CNTWView::kGoOnline)->click();
    EXPECT_TRUE(WaitFor([&] { return user_.Done() && QApplication::activeModalWidget() == nullptr; }));
    EXPECT_FALSE(App().IsOnline());
    EXPECT_TRUE(Control<QPushButton>(Form(), CNTWView::kGoOnline)->isEnabled());
}

// The device deleted from a map window while Load waits for it: the load ends as failed, then
// the device goes from the design and the window's lists (and the link, as a deletion online
// always ends it).
TEST_F(GoingUnderALoad, TheDeviceDeletedDuringLoad)
{
    ASSERT_NO_FATAL_FAILURE(PlaceStageOnAMap());
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    Control<QListWidget>(Form(), CNTWView::kNeedsLoading)->setCurrentRow(0);
    ASSERT_NE(frame_->View().Selected(), nullptr);
    ASSERT_EQ(frame_->View().Selected()->device, App().Network().GetDevices().front());
    // As soon as the user can.
    QTimer::singleShot(0, [this] { DeleteStage(); });
    Control<QPushButton>(Form(), CNTWView::kLoad)->click();
    user_.Then(LoadStoppedBox());
    EXPECT_TRUE(WaitFor([&] { return user_.Done() && App().Network().GetDevices().size() == 1; }));
    EXPECT_EQ(App().Network().GetDevices().front()->GetPath().GetText(), "Foyer");
    EXPECT_TRUE(WaitFor([&] { return !App().IsOnline() && ListTexts(Form(), CNTWView::kNotInNetwork) == QStringList{"Foyer"}; }));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The design closed while Go Online's note waits: the note closes as by Cancel, going online
// stops there, the design closes, and the user learns that going online did not happen.
TEST_F(GoingUnderALoad, TheDesignClosedInGoOnlinesQuestion)
{
    user_.Then([this](QWidget& w) {
        auto* box = qobject_cast<QMessageBox*>(&w);
        if (!box || !box->text().startsWith(QStringLiteral("Note that the REAR port")))
            return false;
        GoThenPressOk(w, [this] {
            CloseTheDesign();
            user_.Then(Box(kGoingOnlineStopped));
        });
        return true;
    });
    Control<QPushButton>(Form(), CNTWView::kGoOnline)->click();
    ExpectClosedAfterwards();
}

// The design closed while Rename asks a device found on the network for its new name: the
// dialog closes as by Cancel, nothing is renamed, and the design closes.
TEST_F(GoingUnderALoad, TheDesignClosedInRename)
{
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    Control<QListWidget>(Form(), CNTWView::kNotInDesign)->setCurrentRow(0);
    ASSERT_TRUE(Control<QPushButton>(Form(), CNTWView::kRename)->isEnabled());
    user_.Then([this](QWidget& w) {
        auto* edit = Control<QLineEdit>(w, 1011);
        if (!edit)
            return false;
        edit->setText(QStringLiteral("Loft"));
        emit edit->textEdited(QStringLiteral("Loft"));
        GoThenPressOk(w, [this] {
            CloseTheDesign();
            user_.Then(Box(kRenameNotApplied));
        });
        return true;
    });
    Control<QPushButton>(Form(), CNTWView::kRename)->click();
    ExpectClosedAfterwards();
}

// The window's close box pressed while Go Online asks whether to send the design's values to
// Stage (loaded before with this design, its values changed since): going online stops there.
// Nothing is subscribed, the link it started goes, Stage does not pass for live with values the
// design does not hold (the next going online asks again), and the user is told once.
TEST_F(GoingUnderALoad, TheWindowClosedInTheParameterQuestionStopsGoingOnline)
{
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    Control<QPushButton>(Form(), CNTWView::kGoOffline)->click();
    ASSERT_TRUE(WaitFor([&] { return !App().IsOnline(); }));
    WriteNetwork("check = 0x1234\nchecksum = 0x4321\nloadcounter = 3\n");
    CDEVDeviceInstance& stage = *App().Network().GetDevices().front();
    stage.SetNeedsLoad(false);
    stage.DataCheckWord = 0x1234;
    stage.LoadCounter = 3;
    App().Profile().WriteInt("Preferences", "DoParamSync", 1);
    user_.Then(SearchUntilFound(3));
    user_.Then([this](QWidget& w) {
        if (!w.windowTitle().startsWith(QStringLiteral("Parameter Synchronisation - Stage")))
            return false;
        GoThenPressOk(w, [this] {
            LetEventsRun();
            CloseTheNetworkWindow();
        });
        return true;
    });
    user_.Then(Box(kGoingOnlineStopped));
    Control<QPushButton>(Form(), CNTWView::kGoOnline)->click();
    EXPECT_TRUE(WaitFor([&] { return user_.Done() && FindNetworkWindow(App().Document()) == nullptr; }));
    EXPECT_TRUE(WaitFor([&] { return !App().IsOnline(); }));
    EXPECT_EQ(stage.Live, 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The presets window's Delete confirmed while Load All sends Stage its program: the load stops
// there, so Stage is not shown loaded with data holding a preset the design no longer has; then
// the preset goes and the user learns what was not loaded.
TEST_F(GoingUnderALoad, APresetDeletedDuringLoadAllStopsItFirst)
{
    auto* preset = dynamic_cast<CCOMPreset*>(App().Document().AddNewPreset("Show"));
    ASSERT_NE(preset, nullptr);
    preset->editLevel = preset->recallLevel = CCOMPresetView::kLevels;
    ASSERT_TRUE(App().MainFrame()->RouteCommand(dcmd::kPresetView));
    CCOMPresetFrame* presets = FindWindow<CCOMPresetFrame>();
    ASSERT_NE(presets, nullptr);
    presets->View().OnInitialUpdate();
    if (auto* list = Control<QListWidget>(*presets, CCOMPresetView::kList))
        list->setCurrentRow(0);
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    user_.Then(Box("Are you sure", QMessageBox::Yes));
    QPointer<QPushButton> del = Control<QPushButton>(*presets, CCOMPresetView::kDelete);
    ASSERT_FALSE(del.isNull());
    WhenStatusShows(QStringLiteral("Sending program data"), [del] { del->click(); });
    Control<QPushButton>(Form(), CNTWView::kLoadAll)->click();
    user_.Then(LoadStoppedBox());
    EXPECT_FALSE(poll_.isActive()) << "the program was being sent";
    EXPECT_TRUE(WaitFor([&] { return user_.Done() && App().Document().presets.empty(); }));
    for (CDEVDeviceInstance* device : App().Network().GetDevices())
        EXPECT_EQ(device->NeedsLoad, 1) << device->GetPath().GetText();
    EXPECT_TRUE(stopped_.contains(QStringLiteral("Not loaded: Stage, Foyer"))) << stopped_.toStdString();
}

// The designer's own window closed (its close box, the window manager's close) while Load All
// waits: the load stops, the design's question is answered, the user learns what was not
// loaded, and then the program ends, as a closed main window ends it: no process is left
// behind without a window, its link still up.
TEST_F(GoingUnderALoad, TheMainWindowClosedDuringLoadAllEndsTheProgram)
{
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    App().Document().SetModifiedFlag(true);
    user_.Then(Box("Save changes", QMessageBox::No));
    user_.Then(LoadStoppedBox());
    QTimer::singleShot(0, [this] {
        LetEventsRun();
        Main()->close();
    });
    Control<QPushButton>(Form(), CNTWView::kLoadAll)->click();
    // The program's own loop runs what the close left to do; it ends when the program does.
    bool ended = true;
    QTimer ceiling;
    ceiling.setSingleShot(true);
    QObject::connect(&ceiling, &QTimer::timeout, [&] {
        ended = false;
        QApplication::exit(1);
    });
    ceiling.start(60000);
    QApplication::exec();
    EXPECT_TRUE(ended) << "the program went on with no window";
    EXPECT_TRUE(user_.Done());
    EXPECT_TRUE(stopped_.contains(QStringLiteral("Not loaded: Stage, Foyer"))) << stopped_.toStdString();
}

// Edit > Undo of the control just placed, chosen while Load All waits: the control is not
// deleted under the load; the load stops, then the undo takes the control away.
TEST_F(GoingUnderALoad, AnUndoThatRemovesAControlDuringLoadAllWaitsForIt)
{
    ASSERT_NO_FATAL_FAILURE(PlaceStageOnAMap());
    UndoHistory::Instance().Commit();
    ASSERT_TRUE(UndoHistory::Instance().CanUndo()) << "the placing can be undone";
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    auto& items = map_->Frame().ViewAt(0).Container()->ItemList();
    const std::size_t placed = items.size();
    QTimer::singleShot(0, [this] {
        LetEventsRun();
        App().MainFrame()->RouteCommand(uikit::cmd::kEditUndo);
    });
    Control<QPushButton>(Form(), CNTWView::kLoadAll)->click();
    user_.Then(LoadStoppedBox());
    EXPECT_TRUE(WaitFor([&] { return user_.Done() && items.size() + 1 == placed; }));
    EXPECT_TRUE(stopped_.contains(QStringLiteral("Not loaded: Stage, Foyer"))) << stopped_.toStdString();
}

/// Every message box shown, whoever closes it.
class BoxesShown : public QObject {
public:
    BoxesShown() { qApp->installEventFilter(this); }
    ~BoxesShown() override { qApp->removeEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* box = qobject_cast<QMessageBox*>(watched))
                texts.push_back(box->text());
        return false;
    }
};

// comms killed while a preset recall sends the devices their values: the recall learns that the
// link went and leaves the telling to it, so the user is told once, in the link's message,
// which devices did not take the preset.
TEST_F(GoingUnderALoad, TheLinkLostDuringARecallIsToldOnce)
{
    auto* preset = dynamic_cast<CCOMPreset*>(App().Document().AddNewPreset("Show"));
    ASSERT_NE(preset, nullptr);
    preset->editLevel = preset->recallLevel = CCOMPresetView::kLevels;
    preset->Store();
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    Control<QPushButton>(Form(), CNTWView::kLoadAll)->click();
    ASSERT_TRUE(WaitFor([&] { return ListTexts(Form(), CNTWView::kEverythingOk) == QStringList{"Stage", "Foyer"}; }));
    ASSERT_TRUE(App().MainFrame()->RouteCommand(dcmd::kPresetView));
    CCOMPresetFrame* presets = FindWindow<CCOMPresetFrame>();
    ASSERT_NE(presets, nullptr);
    presets->View().OnInitialUpdate();
    Control<QListWidget>(*presets, CCOMPresetView::kList)->setCurrentRow(0);
    QPushButton* recall = Control<QPushButton>(*presets, CCOMPresetView::kRecall);
    ASSERT_NE(recall, nullptr);
    ASSERT_TRUE(recall->isEnabled());

    // Stopped, comms holds the recall at its first write until it is killed.
    const pid_t comms = App().Comms().Client()->ProcessId();
    ASSERT_EQ(::kill(comms, SIGSTOP), 0);
    std::thread cablePulled([comms] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::kill(comms, SIGKILL);
    });
    BoxesShown boxes;
    user_.Then(Box("The link to the devices was lost"));
    recall->click();
    cablePulled.join();
    EXPECT_TRUE(WaitFor([&] { return user_.Done() && !App().IsOnline(); }));
    LetEventsRun();
    ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join(QStringLiteral(" | ")).toStdString();
    const QString& told = boxes.texts[0];
    EXPECT_TRUE(told.startsWith(QStringLiteral("The link to the devices was lost"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("Preset \"Show\" was not recalled on these devices:"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("Stage")) && told.contains(QStringLiteral("Foyer"))) << told.toStdString();
}

// A value change the link did not take (comms stopped for longer than its offers) is owed to
// the device; the link then lost, it can never get there: the link's one message names the
// device.
TEST_F(GoingUnderALoad, AValueChangeTheLostLinkDidNotTakeIsNamedInItsMessage)
{
    ASSERT_NO_FATAL_FAILURE(GoOnline());
    CDEVDeviceInstance& stage = *App().Network().GetDevices().front();
    CCOMManagedContinuous* level = nullptr;
    for (CCOMManagedAES24Link* value : App().Network().GetValues())
        if (value->GetDevice() == &stage && (value->methodCode & 0xFFFF) == 1)
            level = dynamic_cast<CCOMManagedContinuous*>(value);
    ASSERT_NE(level, nullptr);
    auto change = [level](double real) {
        level->law.SetValue(real);
        PossessionValueNotice changed(kNoticeValueChanged, 0);
        changed.isReal = 1;
        changed.realValue = real;
        level->Notify(changed, nullptr, true);
    };
    double low = 0, high = 0;
    level->law.GetValueRange(low, high);

    const pid_t comms = App().Comms().Client()->ProcessId();
    ASSERT_EQ(::kill(comms, SIGSTOP), 0);
    // The first write still fits in the pipe; the second is not taken.
    change(low);
    change(high);
    ASSERT_EQ(App().Services()->OwedValueCount(), 1u);
    BoxesShown boxes;
    user_.Then(Box("The link to the devices was lost"));
    ASSERT_EQ(::kill(comms, SIGKILL), 0);
    EXPECT_TRUE(WaitFor([&] { return user_.Done() && !App().IsOnline(); }));
    LetEventsRun();
    ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("The last values set did not reach these devices:\nStage")))
        << boxes.texts[0].toStdString();
    EXPECT_EQ(App().Services()->OwedValueCount(), 0u);
}

// Every going during every waiting command, beyond the cases above: the command ends (as
// failed, or as Cancel), then the going happens, and the designer goes on without what went.
enum class Command { Load, LoadAll, GoOnlinesQuestion, GoOnlinesSearch, Rename };
enum class Going { DesignClosed, DeviceDeleted, LinkLost, WindowClosed };
struct GoingCase {
    const char* name;
    Command command;
    Going going;
};

void PrintTo(const GoingCase& c, std::ostream* out)
{
    *out << c.name;
}

class EveryGoing : public GoingUnderALoad, public ::testing::WithParamInterface<GoingCase> {
protected:
    void Go(Going going)
    {
        LetEventsRun();
        switch (going) {
        case Going::DesignClosed: CloseTheDesign(); break;
        case Going::DeviceDeleted: DeleteStage(); break;
        case Going::LinkLost: KillComms(); break;
        case Going::WindowClosed: CloseTheNetworkWindow(); break;
        }
    }
    /// The command's modal window, found by `isIt`: the going inside it, then OK if it is open.
    /// A window holding what the user typed is named once the going is done (`told`).
    void GoInside(Going going, std::function<bool(QWidget&)> isIt, QString told = {})
    {
        user_.Then([this, going, isIt = std::move(isIt), told](QWidget& w) {
            if (!isIt(w))
                return false;
            GoThenPressOk(w, [this, going, told] {
                Go(going);
                if (!told.isEmpty())
                    user_.Then(Box(told));
            });
            return true;
        });
    }
    static std::function<bool(QWidget&)> BoxSaying(QString start)
    {
        return [start](QWidget& w) {
            auto* box = qobject_cast<QMessageBox*>(&w);
            return box && box->text().startsWith(start);
        };
    }
};

TEST_P(EveryGoing, EndsTheCommandThenGoes)
{
    const auto [name, command, going] = GetParam();
    if (going == Going::DeviceDeleted)
        ASSERT_NO_FATAL_FAILURE(PlaceStageOnAMap());
    const bool goingOnline = command == Command::GoOnlinesQuestion || command == Command::GoOnlinesSearch;
    if (!goingOnline)
        ASSERT_NO_FATAL_FAILURE(GoOnline());
    LetEventsRun();
    switch (command) {
    case Command::Load:
    case Command::LoadAll: {
        if (command == Command::Load)
            Control<QListWidget>(Form(), CNTWView::kNeedsLoading)->setCurrentRow(0);
        const int button = command == Command::Load ? CNTWView::kLoad : CNTWView::kLoadAll;
        ASSERT_TRUE(Control<QPushButton>(Form(), button)->isEnabled());
        // As soon as the user can: at the load's first wait.
        QTimer::singleShot(0, [this, going = going] { Go(going); });
        Control<QPushButton>(Form(), button)->click();
        // The load has stopped; it says so once the going has happened.
        user_.Then(LoadStoppedBox());
        break;
    }
    case Command::GoOnlinesQuestion:
        if (going == Going::LinkLost) {
            // The link is up from the search on: the question after it.
            user_.Then(Box("Note that the REAR port"));
            user_.Then(Box("Some of your devices needs compiling"));
            user_.Then(SearchUntilFound(3));
            GoInside(going, BoxSaying(QStringLiteral("Korvalin has detected that some of the devices need to be")),
                     kGoingOnlineStopped);
        } else {
            GoInside(going, BoxSaying(QStringLiteral("Note that the REAR port")), kGoingOnlineStopped);
        }
        Control<QPushButton>(Form(), CNTWView::kGoOnline)->click();
        break;
    case Command::GoOnlinesSearch:
        // The link starts in the search: going online takes it down again.
        user_.Then(Box("Note that the REAR port"));
        user_.Then(Box("Some of your devices needs compiling"));
        GoInside(going, [this](QWidget& w) {
            auto* lower = Control<QLineEdit>(w, GoingOnlineDialog::kLowerLine);
            return lower && lower->text().startsWith(QStringLiteral("Found")) && App().IsOnline();
        }, kGoingOnlineStopped);
        Control<QPushButton>(Form(), CNTWView::kGoOnline)->click();
        break;
    case Command::Rename:
        Control<QListWidget>(Form(), CNTWView::kNotInDesign)->setCurrentRow(0);
        ASSERT_TRUE(Control<QPushButton>(Form(), CNTWView::kRename)->isEnabled());
        GoInside(going, [](QWidget& w) {
            auto* edit = Control<QLineEdit>(w, 1011);
            if (!edit)
                return false;
            edit->setText(QStringLiteral("Loft"));
            emit edit->textEdited(QStringLiteral("Loft"));
            return true;
        }, kRenameNotApplied);
        Control<QPushButton>(Form(), CNTWView::kRename)->click();
        break;
    }
    switch (going) {
    case Going::DesignClosed: ExpectClosedAfterwards(); return;
    case Going::WindowClosed:
        // The window went once the command had ended; the design stays, nothing was loaded,
        // and a load says so once.
        EXPECT_TRUE(WaitFor([&] { return user_.Done() && FindNetworkWindow(App().Document()) == nullptr; }));
        EXPECT_TRUE(App().HasDesign());
        for (CDEVDeviceInstance* device : App().Network().GetDevices())
            EXPECT_EQ(device->NeedsLoad, 1) << device->GetPath().GetText();
        if (command == Command::Load)
            EXPECT_TRUE(stopped_.contains(QStringLiteral("Not loaded: Stage"))) << stopped_.toStdString();
        if (command == Command::LoadAll)
            EXPECT_TRUE(stopped_.contains(QStringLiteral("Not loaded: Stage, Foyer"))) << stopped_.toStdString();
        // Going online left nothing half online behind the window.
        if (goingOnline) {
            EXPECT_TRUE(WaitFor([&] { return !App().IsOnline(); }));
            for (CDEVDeviceInstance* device : App().Network().GetDevices())
                EXPECT_EQ(device->Live, 0) << device->GetPath().GetText();
        }
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        return;
    case Going::DeviceDeleted:
        EXPECT_TRUE(WaitFor([&] { return user_.Done() && App().Network().GetDevices().size() == 1; }));
        EXPECT_EQ(App().Network().GetDevices().front()->GetPath().GetText(), "Foyer");
        EXPECT_TRUE(WaitFor([&] { return !App().IsOnline() && !frame_->View().IsOnline(); }));
        EXPECT_TRUE(WaitFor([&] { return ListTexts(Form(), CNTWView::kNotInNetwork) == QStringList{"Foyer"}; }));
        break;
    case Going::LinkLost:
        EXPECT_TRUE(WaitFor([&] { return user_.Done() && !App().IsOnline() && !frame_->View().IsOnline(); }));
        EXPECT_EQ(App().Network().GetDevices().size(), 2u);
        EXPECT_TRUE(WaitFor([&] { return ListTexts(Form(), CNTWView::kNotInNetwork) == QStringList{"Stage", "Foyer"}; }));
        EXPECT_TRUE(Control<QPushButton>(Form(), CNTWView::kGoOnline)->isEnabled());
        EXPECT_FALSE(Control<QPushButton>(Form(), CNTWView::kLoad)->isEnabled());
        break;
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(App().HasDesign());
}

// The combinations the single cases above leave.
INSTANTIATE_TEST_SUITE_P(Commands, EveryGoing,
                         ::testing::Values(GoingCase{"DesignClosedDuringLoad", Command::Load, Going::DesignClosed},
                                           GoingCase{"DeviceDeletedDuringLoadAll", Command::LoadAll, Going::DeviceDeleted},
                                           GoingCase{"LinkLostDuringLoadAll", Command::LoadAll, Going::LinkLost},
                                           GoingCase{"DeviceDeletedInGoOnlinesQuestion", Command::GoOnlinesQuestion,
                                                     Going::DeviceDeleted},
                                           GoingCase{"LinkLostInGoOnlinesQuestion", Command::GoOnlinesQuestion,
                                                     Going::LinkLost},
                                           GoingCase{"DeviceDeletedInRename", Command::Rename, Going::DeviceDeleted},
                                           GoingCase{"WindowClosedDuringLoadAll", Command::LoadAll, Going::WindowClosed},
                                           GoingCase{"WindowClosedDuringLoad", Command::Load, Going::WindowClosed},
                                           GoingCase{"WindowClosedInGoOnlinesQuestion", Command::GoOnlinesQuestion,
                                                     Going::WindowClosed},
                                           GoingCase{"WindowClosedInGoOnlinesSearch", Command::GoOnlinesSearch,
                                                     Going::WindowClosed},
                                           GoingCase{"DesignClosedInGoOnlinesSearch", Command::GoOnlinesSearch,
                                                     Going::DesignClosed},
                                           GoingCase{"LinkLostInRename", Command::Rename, Going::LinkLost}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvalin
