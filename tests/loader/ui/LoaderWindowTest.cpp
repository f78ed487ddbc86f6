// Guards the `loader` program's windows offscreen against our own comms process: the main
// window's title and menu, "Download code.." opening the real program-loader dialog, which
// lists two simulated devices, takes a distribution file and loads it into both, with every
// message box answered as a user would; "Settings" writing the chosen port; Ctrl+O running a
// test script in the test-run dialog with its operator prompt answered, passing then failing.
#include "loader/app/CTestApp.h"
#include "loader/app/cLoader.h"
#include "loader/app/cTestRun.h"
#include "loader/ui/LoaderWindow.h"
#include "tests/loader/CommsStaller.h"
#include "tests/loader/LoaderImages.h"
#include "online/CommsEndpoint.h"
#include "platform/Profile.h"
#include "host/ui/QtUiServices.h"
#include "uikit/CommonDialogs.h"
#include "uikit/ui/QtDialogHost.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <memory>

#include "tests/uikit/ui/ModalDialogs.h"

#include <gtest/gtest.h>

namespace korvalin {
namespace {

// QApplication keeps a reference to argc and uses argv for as long as it lives, so these stand at
// namespace scope and outlast every fixture that builds an application from them.
int argc = 1;
char arg0[] = "loader_ui_tests";
char* argv[] = {arg0, nullptr};

using test::Control;
using test::WhenDialogShows;

/// Takes events until `done` holds (a minute at most, for a loaded machine).
bool Spin(const std::function<bool()>& done)
{
    // With WaitForMoreEvents the loop sleeps while nothing is pending instead of burning the
    // processor. The fixture's 20 ms timer keeps events coming, so the condition and the clock are
    // looked at again even when the windows are idle.
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // Asked once more after the loop, so a condition met by the last batch of events still counts
    // when the minute has run out.
    return done();
}

// GoogleTest builds a new fixture for each test, so each gets its own application, message box
// record and folder. The services are registered globally by pointer to members of this object,
// which is why the destructor must take them back.
class LoaderWindowTest : public ::testing::Test {
protected:
    LoaderWindowTest()
    {
        CommsEndpoint::SetRetirePause(std::chrono::milliseconds(0));
        platform::SetUi(&services);
        uikit::SetDialogHost(&dialogs);
        uikit::SetCommonDialogs(&common);
        services.SetProductTitle(kLoaderTitle);
        // Every message box is read and answered with its default button, as a user would.
        QObject::connect(&boxAnswerer, &QTimer::timeout, [this] {
            // A modal window runs its own event loop, so this timer still ticks while the test is
            // blocked inside one. The cast leaves other dialogs alone: those are answered by the
            // callbacks given to WhenDialogShows.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes.push_back(box->text().toStdString());
                box->done(QMessageBox::Ok);
            }
        });
        boxAnswerer.start(20);
    }
    ~LoaderWindowTest() override
    {
        // The timer stops first, then the global pointers are cleared while the members they point
        // to are still alive, because members are destroyed only after this body ends.
        boxAnswerer.stop();
        uikit::SetCommonDialogs(nullptr);
        uikit::SetDialogHost(nullptr);
        platform::SetUi(nullptr);
        ::unsetenv("KORVALIN_COMMS_NETWORK");
    }

    // Must stay the first member: the timer and the Qt services below need an application when
    // they are built, and reverse destruction order lets them go before it.
    QApplication qt{argc, argv};
    ui::QtUiServices services;
    uikit::ui::QtDialogHost dialogs;
    uikit::ScriptedCommonDialogs common;
    QTimer boxAnswerer;
    // Grows over the whole test and is not cleared between steps, so finding a text here means the
    // box was shown at some time, not that it was the latest.
    std::vector<std::string> boxes;
    testing::TestFolder folder;
};

TEST_F(LoaderWindowTest, DownloadCodeLoadsTwoDevicesThroughTheWindows)
{
    testing::Image image = testing::MakeImage(folder, 0x20000, 3000);
    ::setenv("KORVALIN_COMMS_NETWORK",
             folder
                 .Write("network.txt",
                        testing::Device("Stage", "4B5600000000A1B2", "image = " + folder.File("first.bin") + "\n") +
                            testing::Device("Amp", "4B5600000000C3D4", "image = " + folder.File("second.bin") + "\n"))
                 .c_str(),
             1);
    // Queued before the dialog opens, since the scripted dialogs answer the file choice that
    // Browse asks for.
    common.files.push_back(image.distribution);

    CTestApp app(folder.File("Loader.ini"), KORVALIN_COMMS_PATH);
    app.MainFrame().Hub().serialWaits.readyWait = std::chrono::seconds(10);
    loader_ui::LoaderWindow window(app);
    services.SetMainWindow(&window);
    window.show();
    EXPECT_EQ(window.windowTitle().toStdString(), "Korvalin program loader");
    QAction* download = window.Commands().ActionFor(loader_cmd::kDownloadCode);
    ASSERT_NE(download, nullptr);
    EXPECT_EQ(download->text().toStdString(), "Download code..\tCtrl+D") << "the menu names the key";
    // Qt shows the text after a tab in the menu's key column without binding it, so the label and
    // the real shortcut are checked separately.
    for (QAction* action : window.findChildren<QAction*>())
        EXPECT_NE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D)) << "but no key opens the dialog";

    std::vector<std::string> devices, percents;
    // Halfway through, comms stalls for a second and a half, as on a busy machine: the download
    // waits it out, and the dialog is waited for while it goes on.
    std::unique_ptr<testing::CommsStaller> staller;
    // Set at the very end of the callback. A failed ASSERT inside the lambda only leaves the
    // lambda, so this flag is what stops the test itself afterwards.
    bool done = false;
    // Armed before the action is triggered, because trigger() does not come back until the dialog
    // has closed.
    WhenDialogShows("Korvalin Program Loader", [&](QDialog& shown) {
        QDialog* dialog = &shown;
        auto* list = Control<QListWidget>(*dialog, loader_ids::kDeviceList);
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i)
            devices.push_back(list->item(i)->text().toStdString());
        Control<QPushButton>(*dialog, loader_ids::kBrowse)->click();
        EXPECT_EQ(Control<QLabel>(*dialog, loader_ids::kVersion)->text().toStdString(), "1.23");
        EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        list->item(0)->setSelected(true);
        list->item(1)->setSelected(true);
        auto* percent = Control<QLabel>(*dialog, loader_ids::kPercent);
        // The label is the connection's context object, so the connection ends with the label and
        // later ticks never touch a deleted one. Readings are samples taken at each tick: a value
        // may repeat or be skipped.
        QObject::connect(&boxAnswerer, &QTimer::timeout, percent, [&, percent] {
            percents.push_back(percent->text().toStdString());
            // The pointer doubles as a once-only flag. With readings 28, 31, 34 the staller is
            // made at 31 and the later ones leave it alone; text without leading digits reads as
            // 0.
            if (!staller && std::atoi(percents.back().c_str()) >= 30)
                staller = std::make_unique<testing::CommsStaller>(app.MainFrame().Hub().Connection()->CommsProcessId(),
                                                                  std::chrono::milliseconds(1500),
                                                                  std::chrono::milliseconds(0));
        });
        // The click comes back only when the load is over, with timers served meanwhile, so the
        // button can be expected to read "Done" right after it.
        Control<QPushButton>(*dialog, loader_ids::kTransfer)->click();
        EXPECT_EQ(Control<QPushButton>(*dialog, loader_ids::kDone)->text().toStdString(), "Done");
        Control<QPushButton>(*dialog, loader_ids::kDone)->click();
        done = true;
    });
    download->trigger();
    ASSERT_TRUE(done);
    ASSERT_NE(staller, nullptr);
    EXPECT_EQ(staller->Pauses(), 1);
    staller.reset();
    EXPECT_EQ(devices, (std::vector<std::string>{"Stage", "Amp"}));
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), "Device load has finished\nRESTART all devices now"), boxes.end())
        << ::testing::PrintToString(boxes);
    EXPECT_NE(std::find(percents.begin(), percents.end(), "100"), percents.end()) << ::testing::PrintToString(percents);
    for (const char* flashFile : {"first.bin", "second.bin"}) {
        std::vector<std::uint8_t> flash = testing::ReadFlash(folder.File(flashFile));
        // An ASSERT, because the comparison below reads from the image's base onwards and would
        // run past the end of a shorter flash.
        ASSERT_EQ(flash.size(), 0x100000u) << flashFile;
        EXPECT_TRUE(std::equal(image.bytes.begin(), image.bytes.end(), flash.begin() + image.base)) << flashFile;
    }
    QApplication::processEvents();  // the posted end of the connection
    EXPECT_EQ(app.MainFrame().Hub().Connection(), nullptr);

    // Settings: the port chosen is the one the next connection uses.
    WhenDialogShows("Preferences", [&](QDialog& shown) {
        QDialog* dialog = &shown;
        // Rows count from zero, so row 3 is the fourth port, stored as "Com 4".
        Control<QListWidget>(*dialog, loader_ids::kPortList)->setCurrentRow(3);
        Control<QPushButton>(*dialog, uikit::kIdOk)->click();
    });
    window.Commands().ActionFor(loader_cmd::kSettings)->trigger();
    // Read through a new Profile on the same file, so the check covers what was written and not
    // what the application remembers.
    EXPECT_EQ(platform::Profile(folder.File("Loader.ini")).GetString("Comms", "Port"), "Com 4");
    // The window is a local and goes before the fixture's services, so they must drop their
    // pointer to it here.
    services.SetMainWindow(nullptr);
}

TEST_F(LoaderWindowTest, ATestScriptRunsWithItsPromptAnsweredPassingThenFailing)
{
    const std::string fixtures = std::string(KORVALIN_SOURCE_DIR) + "/tests/loader/fixtures/";
    // The example network the README names, shipped beside the script.
    ::setenv("KORVALIN_COMMS_NETWORK", (fixtures + "network.txt").c_str(), 1);
    common.files.push_back(fixtures + "UnitSelfTest.test");
    CTestApp app(folder.File("Loader.ini"), KORVALIN_COMMS_PATH);
    app.MainFrame().Hub().serialWaits.readyWait = std::chrono::seconds(10);
    app.MainFrame().messageFile = fixtures + "Messages.txt";
    loader_ui::LoaderWindow window(app);
    services.SetMainWindow(&window);
    window.show();

    // Makes a condition for Spin. The inner lambda holds its own copy of the text, since it is
    // used after this call has returned.
    auto boxShown = [this](const std::string& text) {
        return [this, text] { return std::find(boxes.begin(), boxes.end(), text) != boxes.end(); };
    };
    // Arms an answer for one prompt, so it is called again before each start. The button id
    // decides the outcome: 32700 leads to a pass, 32701 to a failure of "Power".
    auto answerPrompt = [](int button, std::vector<std::string>& texts) {
        WhenDialogShows("Test Message", [button, &texts](QDialog& prompt) {
            texts.push_back(Control<QLabel>(prompt, testrun_ids::kPromptText)->text().toStdString());
            Control<QPushButton>(prompt, button)->click();
        });
    };
    std::vector<std::string> prompts;
    std::string device;
    bool closed = false;
    WhenDialogShows("Unit self test", [&](QDialog& run) {
        Control<QPushButton>(run, testrun_ids::kNewUnit)->click();
        device = Control<QLabel>(run, testrun_ids::kDeviceName)->text().toStdString();
        answerPrompt(32700, prompts);
        Control<QPushButton>(run, testrun_ids::kStartTest)->click();
        EXPECT_TRUE(Spin(boxShown("Test completed successfully")));
        answerPrompt(32701, prompts);
        Control<QPushButton>(run, testrun_ids::kStartTest)->click();
        // The box from the first run is still recorded, but its text differs, so this wait cannot
        // be met early by it.
        EXPECT_TRUE(Spin(boxShown("Test(s) failed:\nPower\n")));
        Control<QPushButton>(run, testrun_ids::kClose)->click();
        closed = true;
    });
    // Ctrl+O has no menu item: its action is the window's own.
    QAction* open = nullptr;
    for (QAction* action : window.actions())
        if (action->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_O))
            open = action;
    ASSERT_NE(open, nullptr);
    open->trigger();
    EXPECT_TRUE(Spin([&] { return closed; }));
    EXPECT_EQ(device, "Device name: U1");
    // One prompt for each run with the same text, so the two outcomes differ only by the button
    // pressed.
    EXPECT_EQ(prompts, (std::vector<std::string>{"Status: 7", "Status: 7"}));
    EXPECT_TRUE(Spin([&] { return app.MainFrame().Hub().Connection() == nullptr; })) << "the connection ends";
    services.SetMainWindow(nullptr);
}

}  // namespace
}  // namespace korvalin
