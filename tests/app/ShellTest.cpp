// The designer's shell without windows: start-up in its order (splash progress while the
// library loads, the welcome dialog, the bars), the start actions, the file commands with
// login, the main frame's bars and placement in the profile put back onto a screen, the tick
// and the blinking alerts, and the profile helpers.
#include "app/AboutDialog.h"
#include "app/DesignerApp.h"
#include "app/DesignerCommands.h"
#include "app/DesignerMapServices.h"
#include "app/FrameBackgrounds.h"
#include "app/ProfileServices.h"
#include "app/ShellPages.h"
#include "app/SplashWindow.h"
#include "app/WelcomeDialog.h"
#include "cfgedit/dialogs/ConfigurationsDialog.h"
#include "cfgedit/macrowin/MacroWindowServices.h"
#include "cfgedit/window/ConfigWindowServices.h"
#include "classlib/BoxDescriptorRecord.h"
#include "document/DocCommands.h"
#include "classlib/CAES24Path.h"
#include "classlib/ClassDescriptor.h"
#include "classlib/NameCounter.h"
#include "config/ConfigurationInstance.h"
#include "config/ProcessingObjectInstance.h"
#include "document/ErrorsFoundDialog.h"
#include "eventlog/LogViewerClient.h"
#include "document/User.h"
#include "images/GalleryDialog.h"
#include "mapwin/MapObjectTypes.h"
#include "mapwin/scripts/ActionScript.h"
#include "mapwin/view/MapViewCommands.h"
#include "model/UndoHistory.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "network/LoadDevice.h"
#include "network/NetworkServices.h"
#include "values/ManagedValue.h"
#include "widgets/RenameDialog.h"
#include "gfx/RecordingDeviceContext.h"
#include "platform/RecordingUiServices.h"
#include "platform/Text.h"
#include "uikit/CommandIds.h"
#include "uikit/CommonDialogs.h"
#include "uikit/DialogHost.h"
#include "uikit/Resources.h"
#include "uikit/View.h"
#include "uikit/Window.h"
#include "tests/support/RecordingWindowHost.h"

#include <filesystem>
#include <optional>
#include <fstream>
#include <gtest/gtest.h>
#include <tuple>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvalin;
namespace fs = std::filesystem;

namespace {

// The main frame's window as a test sees it: what the frame asked for, written down.
struct RecordingFrameHost : MainFrameHost {
    // The clamping tests work from this single 1920 by 1080 screen. A frame asked for at
    // 4000,3000,4800,3600 is 800 by 600, so it is expected at 1120,480,1920,1080. Changing the
    // default shifts the expected rectangles in the bar and frame placement tests.
    std::vector<gfx::Rect> screens{{0, 0, 1920, 1080}};
    // Indexed by the numeric value of BarId, and the tests use the bare numbers. The round-trip
    // test ties 0 to the profile's ToolBar section, 1 to ObjectBar and 2 to MapBar, so reordering
    // BarId would quietly change what those tests check.
    std::array<BarPlacement, kBarCount> bars{};
    // A copy of the bars taken inside ShowFrame. Comparing it with the bars after start-up reveals
    // a bar that was visible when the frame appeared and was hidden later, which the final state
    // alone could not show.
    std::array<BarPlacement, kBarCount> barsWhenShown{};
    // The first rectangle is where the window is now and the second its normal one. The first flag
    // stands for minimised, as the placement test uses it when it gives the two rectangles
    // different values.
    FramePlacement placement{{100, 100, 900, 700}, {100, 100, 900, 700}, false, false};
    std::vector<std::string> captions;
    std::vector<uikit::CommandId> removed;
    std::vector<std::string> opened;
    bool barsCreated = false;
    bool shown = false;
    bool shownMaximized = false;
    gfx::Rect frameRect;
    int splashShows = 0;
    // Progress the splash showed while it existed, and whether it repainted its strip.
    int lastProgress = -1;
    // Counted from the areas the splash invalidated on its recording host, so it is filled in only
    // when HideSplash runs and stays 0 while the splash is up.
    int stripRepaints = 0;
    // Exists only between ShowSplash and HideSplash. It stands in for the splash's real window and
    // collects its repaint requests.
    std::unique_ptr<uikit::RecordingWindowHost> splashHost;

    std::vector<gfx::Rect> Screens() const override { return screens; }
    BarPlacement GetBarPlacement(BarId bar) const override { return bars[static_cast<int>(bar)]; }
    void SetBarPlacement(BarId bar, const BarPlacement& p) override { bars[static_cast<int>(bar)] = p; }
    void ShowBar(BarId bar, bool show) override { bars[static_cast<int>(bar)].showing = show; }
    FramePlacement GetPlacement() const override { return placement; }
    void SetFrameRect(const gfx::Rect& rect) override { frameRect = rect; }
    // The order matters for the snapshot: the bars are copied at the moment of showing, so
    // whatever start-up does to them afterwards is not in barsWhenShown. The normal rectangle is
    // stored in placement, so a later GetPlacement reports what the frame was shown with.
    void ShowFrame(bool maximized, const gfx::Rect& normal) override
    {
        barsWhenShown = bars;
        shown = true;
        shownMaximized = maximized;
        placement.normal = normal;
    }
    void SetCaption(const std::string& caption) override { captions.push_back(caption); }
    bool OpenWithDesktop(const std::string& path) override
    {
        opened.push_back(path);
        return true;
    }
    void RemoveMenuItem(uikit::CommandId id) override { removed.push_back(id); }
    bool MakeActiveChildFullSize() override { return false; }
    bool HasActiveChild() const override { return false; }
    void StatusBarChanged() override {}
    void ComboBoxChanged(uikit::CommandId) override {}
    void BarsCreated() override { barsCreated = true; }
    void ShowSplash(uikit::Window& splash, gfx::Size size) override
    {
        ++splashShows;
        splashHost = std::make_unique<uikit::RecordingWindowHost>(splash, size);
    }
    // Last chance to look at the splash: progress and repaint count are read first, because
    // resetting the host drops the recorded areas. The cast is unchecked and relies on the frame
    // passing its CAPPSplashWindow here.
    void HideSplash(uikit::Window& splash) override
    {
        lastProgress = static_cast<CAPPSplashWindow&>(splash).Progress();
        stripRepaints = static_cast<int>(splashHost->Invalidated().size());
        splashHost.reset();
    }
};

// Answers the login prompt from a list, one pair for each question, oldest first. An empty list
// returns false and leaves name and password untouched, so a test that scripts one pair also ends
// any second question instead of looping.
struct ScriptedLogin : LoginPrompt {
    std::vector<std::pair<std::string, std::string>> answers;
    bool Ask(const std::vector<std::string>&, std::string& name, std::string& password) override
    {
        if (answers.empty())
            return false;
        name = answers.front().first;
        password = answers.front().second;
        answers.erase(answers.begin());
        return true;
    }
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These setters take addresses of fixture members, so TearDown has to clear each one again
        // before the fixture is destroyed. Otherwise the next user of the global would reach a
        // dead object.
        platform::SetUi(&ui);
        uikit::SetDialogHost(&dialogs);
        uikit::SetCommonDialogs(&files);
        // The process id keeps test programs running side by side out of each other's folder.
        // Tests in one process share the name, which works because TearDown deletes the folder
        // after each test.
        folder = fs::temp_directory_path() / ("kv_shell_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        ::setenv("XDG_STATE_HOME", folder.c_str(), 1);
        ::unsetenv("REDIVA");
        // The second entry is the library tag: with this value the shipped library files are read,
        // while the test that puts another text there gets an empty library. It must be set before
        // Start, which reads the library.
        resources.SetOemInfo({uikit::OemInfoEntry::Text("KRVL"), uikit::OemInfoEntry::Text("GENR")});
        uikit::SetProgramResources(&resources);
    }
    void TearDown() override
    {
        // The application goes first, while the services it was started with are still installed,
        // so whatever it does on its way out still finds them. Only then are the globals cleared
        // and the folder removed.
        app.reset();
        uikit::SetProgramResources(nullptr);
        uikit::SetCommonDialogs(nullptr);
        uikit::SetDialogHost(nullptr);
        platform::SetUi(nullptr);
        fs::remove_all(folder);
    }
    std::string ProfilePath() const { return (folder / "Korvalin.INI").string(); }
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // Start opens the profile. Opening it this way also truncates, so each call replaces the whole
    // profile instead of adding to it.
    void WriteProfile(const std::string& text) const { std::ofstream(ProfilePath()) << text; }
    /// Installs what the program's windows give the application before it starts.
    std::function<void(CAPPDesignerApp&)> beforeStart;

    // Starts the designer as the program does, over the shipped library.
    bool Start(std::vector<std::string> args = {"Korvalin"})
    {
        // Assigning here would build the new application while an old one still lives. Tests that
        // start twice therefore call app.reset() first, so that two designers do not share the
        // process-wide services.
        app = std::make_unique<CAPPDesignerApp>(ProfilePath());
        // A path fixed by the build, so the tests read the real shipped library. That is why they
        // can rely on device types such as 771 to 773 and on the docs folder.
        app->SetProgramDirectory(KORVALIN_PROGRAM_DIR);
        app->SetLoginPrompt(&login);
        // Runs after construction but before InitInstance, the one point where a test can install
        // an opener, a printer query or an event log that start-up itself will use.
        if (beforeStart)
            beforeStart(*app);
        // The factory hands over a bare new object that the application then owns. The fixture
        // keeps only a plain pointer, so host is invalid from app.reset() until the next Start
        // sets it again.
        return app->InitInstance(args, [this](CAPPMainFrame&) { return host = new RecordingFrameHost; });
    }
    // Looks for a piece of text in every message box recorded so far, including those of earlier
    // starts in the same test. Call ui.Clear() first when only the next step's boxes should count.
    bool HasBox(const std::string& part) const
    {
        for (const auto& box : ui.Boxes())
            if (box.text.find(part) != std::string::npos)
                return true;
        return false;
    }

    platform::RecordingUiServices ui;
    uikit::ScriptedDialogHost dialogs;
    uikit::ScriptedCommonDialogs files;
    uikit::Resources resources;
    ScriptedLogin login;
    fs::path folder;
    // Declared after the services and the login, so it is destroyed before them even if TearDown's
    // explicit reset were to change.
    std::unique_ptr<CAPPDesignerApp> app;
    RecordingFrameHost* host = nullptr;  // owned by the application
};

}  // namespace

// No profile is written here, which makes this a true first start: there is no start action to
// follow, so the welcome dialog appears and decides. The test then walks through what start-up
// left behind, in the splash, the profile, the design, the tick, the menus and the bars.
TEST_F(ShellTest, FirstStartShowsTheSplashWithProgressThenTheWelcomeAndANewDesign)
{
    // Queued before Start because the welcome runs modally inside InitInstance. The script must
    // end with a click that closes the dialog, here OK, or start-up could not go on.
    dialogs.Queue([](uikit::Dialog& d) {
        EXPECT_EQ(d.Caption(), "Welcome to Korvalin Designer");
        EXPECT_EQ(d.Check(CAPPWelcomeDialog::kGoToHelpId), 1) << "help is ticked at first";
        d.UserClicks(CAPPWelcomeDialog::kDontShowId);
        d.UserClicks(uikit::kIdOk);
    });
    // The help left ticked opens the guide the build lays beside the program.
    std::vector<std::string> opened;
    beforeStart = [&](CAPPDesignerApp& a) {
        a.SetDocumentOpener([&](const std::string& path) {
            opened.push_back(path);
            return true;
        });
    };
    ASSERT_TRUE(Start());
    EXPECT_EQ(opened, (std::vector<std::string>{KORVALIN_PROGRAM_DIR "/docs/guide.md"}));
    EXPECT_EQ(host->splashShows, 1);
    // Progress is captured when the splash is hidden, so a value above 50 shows that it stayed up
    // for most of the read rather than closing after the first report.
    EXPECT_GT(host->lastProgress, 50) << "the splash showed the library's progress until it was read";
    EXPECT_GT(host->stripRepaints, 1);
    EXPECT_EQ(CAPPSplashWindow::Current(), nullptr) << "the splash goes once the library is read";
    EXPECT_GE(app->Library().GetBoxes().size(), 3u);
    EXPECT_EQ(dialogs.Runs(), 1);
    // The choice made in the welcome is stored as the start action, the same value that the
    // start-action tests show to open a new design.
    EXPECT_EQ(app->Profile().GetString("Startup", "Action"), "NewFile");
    ASSERT_TRUE(app->HasDesign());
    EXPECT_EQ(app->DesignTitle(), "New file");
    EXPECT_EQ(host->captions.back(), "Korvalin Designer - New file");
    EXPECT_TRUE(app->MainFrame()->TickRunning());
    EXPECT_TRUE(host->barsCreated && host->shown);
    // Without REDIVA the handle-file export is not offered.
    EXPECT_EQ(host->removed, (std::vector<uikit::CommandId>{dcmd::kExportHandleFile}));
    // A profile without bar sections shows the main and object bars only, from the moment the
    // frame shows: no bar appears until the Welcome's choice and then vanishes.
    EXPECT_TRUE(host->bars[0].showing && host->bars[1].showing);
    EXPECT_FALSE(host->bars[2].showing || host->bars[3].showing || host->bars[4].showing);
    // Compares each bar's visibility at the moment of showing with its visibility now, so a bar
    // that flashed up and vanished fails under its own index.
    for (int bar = 0; bar < kBarCount; ++bar)
        EXPECT_EQ(host->barsWhenShown[bar].showing, host->bars[bar].showing) << bar;
    // Version 1.15 runs for the first time: the profile says so now.
    EXPECT_EQ(app->Profile().GetString("General", "Last_version_run"), "1.15");
}

// Same first start as above but with no document opener installed. Help stays ticked since the
// script clicks only OK, so the designer has to tell the user where the guide lies, and must still
// go on to create the design.
TEST_F(ShellTest, WithoutAViewerForTheGuideTheWelcomesHelpSaysWhereItIs)
{
    dialogs.Queue([](uikit::Dialog& d) { d.UserClicks(uikit::kIdOk); });
    ASSERT_TRUE(Start());
    EXPECT_TRUE(HasBox("docs/guide.md")) << "the box names the guide";
    EXPECT_TRUE(app->HasDesign());
}

// Component rows come from the profile's Components section and macro rows from the library's
// GeneralInfoList, name and version side by side. The section headings, the underlines and the
// blank row between them are ordinary rows of the same list, which is why the test compares them
// too.
TEST_F(ShellTest, TheAboutBoxListsTheComponentsThenTheMacroLibrariesButTheProgramsOwn)
{
    WriteProfile("[Startup]\nAction=BlankScreen\n[Components]\nComms=2.04\nPanel Firmware=1.31\n");
    ASSERT_TRUE(Start());
    // Two of the three names differ from the program's name only in case, so the filter has to
    // ignore case: Korvalin and KORVALIN are both left out and only Room Macros may show.
    for (auto [name, version] : {std::pair{"Korvalin", 7}, {"Room Macros", 12}, {"KORVALIN", 8}}) {
        auto record = std::make_unique<GeneralInfoRecord>();
        record->Name = name;
        record->Version = version;
        app->Library().GeneralInfoList.push_back(std::move(record));
    }
    std::vector<CAPPComponentList::Row> rows;
    dialogs.Queue([&](uikit::Dialog& d) {
        EXPECT_EQ(d.Caption(), "About Korvalin Designer");
        const std::string& version = d.ItemText(CAPPAboutDialog::kVersionId);
        EXPECT_TRUE(version.starts_with("Version ") && version.ends_with("  (Build 23)")) << version;
        // The rows are copied because the dialog is gone once the command returns. The static cast
        // holds because the only dialog this command is expected to run is the about box, whose
        // caption was checked just before.
        rows = static_cast<CAPPAboutDialog&>(d).List().Rows();
        d.UserClicks(uikit::kIdOk);
    });
    ASSERT_TRUE(app->MainFrame()->RouteCommand(uikit::cmd::kAppAbout));
    // Seven heading and component rows plus at least one macro library. It is an ASSERT because
    // the next line steps seven rows into the vector, which would run past the end of a shorter
    // one.
    ASSERT_GE(rows.size(), 8u);
    const std::vector<CAPPComponentList::Row> head(rows.begin(), rows.begin() + 7);
    EXPECT_EQ(head, (std::vector<CAPPComponentList::Row>{{"Components", ""},
                                                          {"----------", ""},
                                                          {"Comms", "2.04"},
                                                          {"Panel Firmware", "1.31"},
                                                          {"", ""},
                                                          {"Macros", ""},
                                                          {"------", ""}}));
    // Room Macros was pushed second to last, and KORVALIN after it is filtered out, so it must
    // close the list whatever libraries the shipped set contributes before it.
    EXPECT_EQ(rows.back(), (CAPPComponentList::Row{"Room Macros", "12"}));
    for (const auto& row : rows)
        EXPECT_NE(Lower(row.first), "korvalin") << "the program's own library is no macro library";
}

// Checks the animation in three ways: its timer runs while the dialog is open, the table of lit
// segments has the right shape, and the painted frames differ and repeat. The shift between bars
// can be read from the table: bar 0 reaches eight segments in frame 8, bar 2 already in frame 4,
// and bar 4 in frame 0.
TEST_F(ShellTest, TheAboutBoxPlaysItsLevelBarsInAWaveThatLoops)
{
    CAPPAboutDialog about("Version 1.20", {}, {});
    CAPPAboutAnimation& animation = about.Animation();
    // The animation gets a recording host of its own before DoModal, so the timer it sets is
    // recorded here and can later be fired by hand.
    uikit::RecordingWindowHost host(animation, {56, 56});
    dialogs.Queue([&](uikit::Dialog& d) {
        EXPECT_EQ(host.TimerPeriod(CAPPAboutAnimation::kTimerId), CAPPAboutAnimation::kFrameMs)
            << "the animation runs while the box is open";
        d.UserClicks(uikit::kIdOk);
    });
    about.DoModal();

    // Lit segments by frame and bar: from one to a full bar and back, each bar two frames on.
    for (auto [frame, bar, lit] : {std::tuple{0, 0, 1}, {4, 0, 4}, {8, 0, 8}, {12, 0, 4}, {15, 0, 1}, {0, 4, 8},
                                   {4, 2, 8}, {12, 2, 1}, {15, 7, 3}})
        EXPECT_EQ(CAPPAboutAnimation::LitSegments(frame, bar), lit) << frame << " " << bar;

    // Paints the current frame into a fresh recorder and returns its call list. Comparing call
    // lists tells whether two frames look different without needing any pixels.
    auto drawn = [&] {
        gfx::RecordingDeviceContext dc;
        animation.OnPaint(dc);
        return dc.Calls();
    };
    const auto first = drawn();
    auto previous = first;
    // Runs one tick for each frame. The expected frame number is taken modulo kFrames, so the last
    // tick brings it back to 0, and the drawing left in previous must then equal the one taken
    // before the first tick.
    for (int tick = 1; tick <= CAPPAboutAnimation::kFrames; ++tick) {
        ASSERT_TRUE(host.FireTimer(CAPPAboutAnimation::kTimerId));
        EXPECT_EQ(animation.Frame(), tick % CAPPAboutAnimation::kFrames);
        const auto now = drawn();
        EXPECT_NE(now, previous) << "frame " << tick << " looks like the one before";
        previous = now;
    }
    EXPECT_EQ(previous, first) << "after the last frame the wave starts again";
}

// After start-up there is no splash to carry the progress, so a later read reports it in the main
// frame's caption and then puts the normal caption back.
TEST_F(ShellTest, LibraryReadAfterStartUpShowsItsProgressInTheCaption)
{
    WriteProfile("[Startup]\nAction=BlankScreen\n");
    ASSERT_TRUE(Start());
    EXPECT_FALSE(app->HasDesign());
    // Drops the captions that start-up set, so front() is the first one of the read itself.
    host->captions.clear();
    // Empties the library so that the following load really reads the files again and has progress
    // to report.
    app->Library().RemoveAll();
    ASSERT_TRUE(app->LoadClassLibrary());
    ASSERT_GE(host->captions.size(), 2u);
    // Comparing rfind from position 0 with 0 is a starts-with test: the caption must begin with
    // the word and the opening quote, and the file name after it is left open.
    EXPECT_EQ(host->captions.front().rfind("Reading '", 0), 0u) << host->captions.front();
    EXPECT_NE(host->captions.front().find("% done"), std::string::npos);
    EXPECT_EQ(host->captions.back(), "Korvalin Designer") << "the caption comes back when the read ends";
}

TEST_F(ShellTest, TheLibrarysFirstTagIsTheOneTheResourcesName)
{
    // An installation whose resources name another library tag reads none of these files.
    resources.SetOemInfo({uikit::OemInfoEntry::Text("KRVL"), uikit::OemInfoEntry::Text("ZQXW")});
    WriteProfile("[Startup]\nAction=BlankScreen\n");
    // A refused library is no reason to stop: start-up still returns true, with an empty library
    // and a message box.
    ASSERT_TRUE(Start());
    EXPECT_TRUE(app->Library().GetBoxes().empty());
    EXPECT_FALSE(ui.Boxes().empty()) << "the refused library file is told";
}

// Runs the start once for each spelling of the Action line. Letter case and surrounding quotes do
// not matter, but the word must match in full: Blank is not taken as short for BlankScreen and
// gives a message quoting the line.
TEST_F(ShellTest, StartActions)
{
    struct Case {
        const char* action;
        bool design;
        const char* message;
    };
    const Case cases[] = {
        {"newfile", true, nullptr},
        {"\"NEWFILE\"", true, nullptr},
        {"BlankScreen", false, nullptr},
        {"Blank", false, "Cannot understand the line \"Action=Blank in your Korvalin.INI file. Please change <Blank>"},
        {"OpenLastFile", false, nullptr},
    };
    for (const Case& c : cases) {
        ui.Clear();
        // Each case also lists a recent file that does not exist. Only OpenLastFile looks at it,
        // and it must then come up empty and without a message.
        WriteProfile(std::string("[Startup]\nAction=") + c.action + "\n[Recent File List]\nFile1=" +
                     (folder / "missing.kdf").string() + "\n");
        ASSERT_TRUE(Start()) << c.action;
        EXPECT_EQ(app->HasDesign(), c.design) << c.action;
        if (c.message) {
            EXPECT_TRUE(HasBox(c.message)) << c.action;
        } else {
            // Calling front() in the message is fine although the list is expected to be empty:
            // the streamed part is evaluated only when the check fails, and then there is at least
            // one box.
            EXPECT_TRUE(ui.Boxes().empty()) << c.action << ": " << ui.Boxes().front().text;
        }
        app.reset();
    }
}

// Uses a first run only to produce a real design file, then starts again with OpenLastFile, once
// while the file is read-only and once after it is writable again.
TEST_F(ShellTest, OpenLastFileOpensOnlyAWritableFile)
{
    WriteProfile("[Startup]\nAction=NewFile\n");
    ASSERT_TRUE(Start());
    const std::string path = (folder / "last.kdf").string();
    // Scripts the answer of the Save As dialog, so it has to be queued before OnFileSaveAs is
    // called.
    files.files.push_back(path);
    ASSERT_TRUE(app->OnFileSaveAs());
    app.reset();

    WriteProfile("[Startup]\nAction=OpenLastFile\n[Recent File List]\nFile1=" + path + "\n");
    ::chmod(path.c_str(), 0444);
    ASSERT_TRUE(Start());
    // The superuser may write to a file whatever its mode bits say, so under root the read-only
    // half proves nothing. Asking access() rather than looking at the mode makes the check follow
    // what the process can really do.
    if (::access(path.c_str(), W_OK) != 0) {
        EXPECT_FALSE(app->HasDesign()) << "a read-only last file is not opened";
        EXPECT_TRUE(ui.Boxes().empty());
    }
    app.reset();
    ::chmod(path.c_str(), 0644);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(app->HasDesign());
    EXPECT_EQ(app->DesignPath(), path);
    EXPECT_EQ(app->DesignTitle(), "last.kdf");
}

// The profile says NewFile in all three starts, yet the command line wins: a path opens that file,
// and an option the designer does not know is named in a message and leaves it without a design.
TEST_F(ShellTest, ACommandLineFileIsOpenedAndAnUnknownOptionIsTold)
{
    WriteProfile("[Startup]\nAction=NewFile\n");
    ASSERT_TRUE(Start());
    const std::string path = (folder / "given.kdf").string();
    files.files.push_back(path);
    ASSERT_TRUE(app->OnFileSaveAs());
    app.reset();

    ASSERT_TRUE(Start({"Korvalin", path}));
    EXPECT_EQ(app->DesignPath(), path);
    EXPECT_TRUE(app->MainFrame()->TickRunning());
    app.reset();
    ASSERT_TRUE(Start({"Korvalin", "--print"}));
    EXPECT_TRUE(HasBox("--print"));
    EXPECT_FALSE(app->HasDesign());
}

// The viewer's absence must be reported after the command-line design is open, so that the message
// does not come up over a half-started designer. The callback notes whether a design existed when
// it was told.
TEST_F(ShellTest, AMissingEventLogViewerIsToldOnceTheCommandLineDesignIsOpen)
{
    WriteProfile("[Startup]\nAction=NewFile\n");
    ASSERT_TRUE(Start());
    const std::string path = (folder / "given.kdf").string();
    files.files.push_back(path);
    ASSERT_TRUE(app->OnFileSaveAs());
    app.reset();

    // No viewer can be had, as when the bus offers no event-log service.
    std::unique_ptr<CLogViewerClient> client;
    // Refers to the client, so it is declared after it and destroyed before it.
    std::unique_ptr<ViewerEventLog> eventLog;
    std::vector<bool> designOpenWhenTold;
    // The client is given a connector that throws, as a failed connection would, and a message
    // callback that records HasDesign() instead of showing anything. The event log is set before
    // InitInstance so that start-up itself runs into the failure.
    beforeStart = [&](CAPPDesignerApp& starting) {
        client = std::make_unique<CLogViewerClient>(
            []() -> std::unique_ptr<IChronikAutomation> { throw ChronikConnectionError("no event-log service"); },
            starting.Profile(),
            [&starting, &designOpenWhenTold](const std::string&) { designOpenWhenTold.push_back(starting.HasDesign()); });
        eventLog = std::make_unique<ViewerEventLog>(*client);
        starting.SetEventLog(eventLog.get());
    };
    ASSERT_TRUE(Start({"Korvalin", path}));
    EXPECT_EQ(app->DesignPath(), path);
    // Runs the work that was posted for later. Comparing with a vector holding a single true
    // checks three things at once: the message came, it came once, and the design was already
    // open.
    ui.RunPosted();
    EXPECT_EQ(designOpenWhenTold, std::vector<bool>{true});
    // The client and event log are locals that die at the end of this body, while the application
    // lives on until TearDown, so it must let go of them here.
    app->SetEventLog(nullptr);
}

// Follows one protected design through its life: saved under a new name, closed, refused to a
// wrong login and opened with the right one. The tick is checked at each stage, since it should
// run only while a design is open.
TEST_F(ShellTest, NewSaveCloseAndOpenWithLogin)
{
    WriteProfile("[Startup]\nAction=NewFile\n");
    ASSERT_TRUE(Start());
    CAPPKorvalinDoc& doc = app->Document();
    doc.securityEnabled = 1;
    doc.users.push_back(std::make_unique<cSECUser>("Mia", "tide", 4));
    doc.SetModifiedFlag();

    // Save of a new design asks where (Save As), keeps the file in the recent list.
    const std::string path = (folder / "design.kdf").string();
    // The answer carries no extension, while the file is expected as design.kdf, so the save
    // itself has to add it.
    files.files.push_back((folder / "design").string());
    ASSERT_TRUE(app->MainFrame()->RouteCommand(uikit::cmd::kFileSave));
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(app->DesignTitle(), "design.kdf");
    EXPECT_FALSE(app->Document().IsModified());
    EXPECT_EQ(app->RecentFiles().front(), path);

    ASSERT_TRUE(app->MainFrame()->RouteCommand(uikit::cmd::kFileClose));
    EXPECT_FALSE(app->HasDesign());
    EXPECT_FALSE(app->MainFrame()->TickRunning());
    EXPECT_EQ(host->captions.back(), "Korvalin Designer");

    // A wrong login keeps the designer without a design; the right one opens it.
    login.answers = {{"Mia", "wrong"}};
    // One wrong pair is scripted. If the designer asked again, the empty list would cancel the
    // second question, so the open fails either way and no design remains.
    EXPECT_FALSE(app->OpenDocumentFile(path));
    EXPECT_FALSE(app->HasDesign());
    EXPECT_TRUE(HasBox("Invalid name and/or password! Access denied."));
    login.answers = {{"Mia", "tide"}};
    // Needed only now, because the File Open command asks for a path, whereas the direct
    // OpenDocumentFile call above was given one.
    files.files.push_back(path);
    ASSERT_TRUE(app->MainFrame()->RouteCommand(uikit::cmd::kFileOpen));
    ASSERT_TRUE(app->HasDesign());
    EXPECT_EQ(app->Document().currentUserName, "Mia");
    // One more than the single user this test added, so the list read from the file is not just
    // Mia.
    EXPECT_EQ(app->Document().users.size(), 2u);
    EXPECT_TRUE(app->MainFrame()->TickRunning());
}

// Exercises the services that map windows use to reach the shell: pop-up menus over the active
// view, the status bar's panes and the design's modified flag. They register themselves globally
// when constructed and withdraw when destroyed.
TEST_F(ShellTest, MapServicesShowTheMapMenusOverTheActiveViewAndServeTheFrameAndDesign)
{
    WriteProfile("[Startup]\nAction=NewFile\n");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(app->HasDesign());
    uikit::View view;
    uikit::RecordingWindowHost viewHost(view, {300, 200}, {100, 50});
    // Captured by reference in the lambda below, so setting it to null later makes the services
    // see that no view is active, without building them again.
    uikit::View* active = &view;
    // Held in an optional so the test can destroy the services in mid-body and check that the
    // global pointer is cleared.
    std::optional<CAPPMapWindowServices> services;
    services.emplace(*app, [&active] { return active; });
    ASSERT_EQ(mapwin::GetMapWindowServices(), &*services);

    // A control's menu: the view's route decides what is enabled and runs the choice; the
    // control adds its own items first.
    int shown = 0;
    view.OnCommand(mapwin::view_cmd::kProperties, [&shown] { ++shown; });
    view.OnCommandUpdate(mapwin::view_cmd::kProperties, [](uikit::CommandUi& ui) { ui.Enable(true); });
    // Scripts the choice for the next menu only. The menus shown further down add nothing to the
    // counter, which is still 1 at the end.
    viewHost.AnswerMenu(mapwin::view_cmd::kProperties);
    // The callback receives the finished menu before it is shown and may append to it. Its Morph
    // item, 49152, therefore ends up last in the list of ids checked below.
    services->TrackPopupMenu(mapwin::kMenuControl, 0, {130, 90}, [](uikit::MenuItem& menu) {
        menu.items.push_back(uikit::MenuItem::Command(49152, "Morph"));
    });
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(viewHost.MenusShown().size(), 1u);
    std::vector<uikit::CommandId> ids;
    for (const uikit::MenuItem& item : viewHost.MenusShown()[0].items)
        ids.push_back(item.id);
    EXPECT_EQ(ids, (std::vector<uikit::CommandId>{32819, 0, 32800, 32802, 32801, 32803, 0, 32886, 32887, 49152}));
    EXPECT_TRUE(viewHost.MenusShown()[0].items[0].enabled);
    EXPECT_FALSE(viewHost.MenusShown()[0].items[2].enabled) << "nobody on the route sends to back";

    // Every pop-up of the page menu has items; an unknown menu or no active view shows nothing.
    for (int popup = mapwin::kPopupMulti; popup <= mapwin::kPopupDesignMinimal; ++popup)
        services->TrackPopupMenu(mapwin::kMenuPage, popup, {130, 90}, {});
    // One control menu from before plus one for each of the six page pop-ups from kPopupMulti to
    // kPopupDesignMinimal. The three calls after this must leave the count at seven.
    EXPECT_EQ(viewHost.MenusShown().size(), 7u);
    EXPECT_EQ(viewHost.MenusShown()[3].items.front().id, mapwin::view_cmd::kDesign) << "the Operate pop-up";
    services->TrackPopupMenu(999, 0, {130, 90}, {});
    services->TrackPopupMenu(mapwin::kMenuPage, 6, {130, 90}, {});
    active = nullptr;
    services->TrackPopupMenu(mapwin::kMenuControl, 0, {130, 90}, {});
    EXPECT_EQ(viewHost.MenusShown().size(), 7u);
    EXPECT_EQ(shown, 1);

    // The status bar's panes and the design's modified mark.
    services->SetPositionPanes(" 10, 20", " 30x 40");
    // A reference to the live panes, so each check below sees the latest texts without fetching
    // them again.
    const auto& panes = app->MainFrame()->StatusBar().Panes();
    EXPECT_EQ(panes[CMainStatusBar::kPositionPane].text, " 10, 20");
    EXPECT_EQ(panes[CMainStatusBar::kSizePane].text, " 30x 40");
    services->SetPositionPanes("", "");
    EXPECT_EQ(panes[CMainStatusBar::kPositionPane].text, "");
    // Cleared first, so that a flag found set afterwards can only come from SetDocumentModified.
    app->Document().SetModifiedFlag(false);
    services->SetDocumentModified();
    EXPECT_TRUE(app->Document().IsModified());

    services.reset();
    EXPECT_EQ(mapwin::GetMapWindowServices(), nullptr) << "removed at exit";
}

// Scripts reach the design through a global host. The host must follow the document the
// application holds now, across Close and New, and must be gone once the application is.
TEST_F(ShellTest, ScriptsActOnTheDesignTheApplicationHoldsNeverOnAClosedOne)
{
    WriteProfile("[Startup]\nAction=NewFile\n");
    ASSERT_TRUE(Start());
    // This local hides the fixture's host, the main frame's recorder. Within this test the name
    // means the script host.
    mapwin::ActionScriptHost* host = mapwin::GetActionScriptHost();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->Registry(), &app->Document().Registry());
    // The design about to close is known by its user level; a new design's address may be
    // the closed one's, so the address alone cannot tell them apart.
    app->Document().currentUserLevel = 2;
    EXPECT_EQ(host->UserLevel(), 2);

    // Close, then New: the host follows each document the application takes.
    app->Document().SetModifiedFlag(false);
    // Closing does not leave the application without a document object: Document() can still be
    // called, and the script host is expected to point at that object's registry.
    ASSERT_TRUE(app->OnFileClose());
    ASSERT_NE(mapwin::GetActionScriptHost(), nullptr);
    EXPECT_EQ(mapwin::GetActionScriptHost()->Registry(), &app->Document().Registry());
    ASSERT_TRUE(app->OnFileNew());
    // Fetched again rather than reused, since Close and New may have replaced the host the earlier
    // pointer named.
    host = mapwin::GetActionScriptHost();
    ASSERT_NE(host, nullptr);
    EXPECT_NE(host->UserLevel(), 2) << "not the closed design";
    EXPECT_EQ(host->Registry(), &app->Document().Registry()) << "scripts act on the new design";
    app->Document().currentUserLevel = 3;
    EXPECT_EQ(host->UserLevel(), 3);

    app.reset();
    EXPECT_EQ(mapwin::GetActionScriptHost(), nullptr) << "no host outlives the designer";
}

// With a view active, Save and Save As arrive at the document before the application sees them.
// The application must still learn of the new path, or its caption, recent list and title would
// keep describing the old one.
TEST_F(ShellTest, SavingFromAViewOfTheDesignKeepsTheCaptionRecentFilesAndPath)
{
    WriteProfile("[Startup]\nAction=NewFile\n[Paths]\nDesignFiles=" + folder.string() + "\n");
    ASSERT_TRUE(Start());
    // A view of the design is active: the document is on the command route before the
    // application.
    uikit::View view;
    // These steps build the route by hand: the view knows the document, the child frame holds the
    // view, and the main frame makes that child active, so commands pass through it.
    view.SetDocument(&app->Document());
    uikit::Frame child;
    child.AddPane(view);
    app->MainFrame()->AddChild(child);
    app->MainFrame()->Activate(&child);

    const std::string first = (folder / "first.kdf").string(), second = (folder / "second.kdf").string();
    files.files.push_back((folder / "first").string());
    ASSERT_TRUE(app->MainFrame()->RouteCommand(uikit::cmd::kFileSave));
    files.files.push_back(second);
    ASSERT_TRUE(app->MainFrame()->RouteCommand(uikit::cmd::kFileSaveAs));
    for (const std::string& path : {first, second})
        EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_EQ(app->DesignPath(), second);
    EXPECT_EQ(app->DesignTitle(), "second.kdf");
    EXPECT_EQ(host->captions.back(), app->Caption());
    EXPECT_NE(app->Caption().find("second.kdf"), std::string::npos);
    // Newest first: Save As put the second file in front of the one saved before it.
    EXPECT_EQ(app->RecentFiles(), (std::vector<std::string>{second, first}));

    // Save goes on to the file Save As chose.
    app->Document().SetModifiedFlag();
    ASSERT_TRUE(app->MainFrame()->RouteCommand(uikit::cmd::kFileSave));
    EXPECT_FALSE(app->Document().IsModified());
    EXPECT_TRUE(files.files.empty()) << "no file dialog for a design with a path";
    EXPECT_TRUE(ui.Boxes().empty());
    // The child and the view are locals while the main frame lives until TearDown, so the frame
    // must drop its link to them, and the view its link to the document, before this body ends.
    app->MainFrame()->RemoveChild(child);
    view.SetDocument(nullptr);
}

// Damages a design on purpose, saves it and opens it again. Reading must repair the damage, still
// open the design, and list each repair in a dialog.
TEST_F(ShellTest, ARepairedFileOpensWithItsErrorsFoundReport)
{
    WriteProfile("[Startup]\nAction=NewFile\n");
    ASSERT_TRUE(Start());
    // A processing object's value that nothing owns any more: reading repairs it.
    CDEVInfo& network = app->Network();
    CDEVProcessingObjectInstance* object = nullptr;
    // Searches for any pairing of device type and processing class that the library accepts, so
    // the test does not depend on particular ids. Types that give no device or no configuration
    // are skipped, and a null from AddProcessingObject means that class does not go there.
    for (BoxDescriptorRecord* box : app->Library().GetBoxes()) {
        CDEVDeviceInstance* device = network.CreateDevice(box->Id, CAES24Path("Net", "U" + std::to_string(box->Id), ""));
        if (!device || device->Configurations.empty())
            continue;
        for (ClassDescriptor* c : app->Library().GetClasses(true))
            if ((object = network.AddProcessingObject(c->Id, device->Configurations[0].get(), device)) != nullptr)
                break;
        if (object)
            break;
    }
    ASSERT_NE(object, nullptr);
    CCOMManagedAES24Link* stray = nullptr;
    for (CCOMManagedAES24Link* value : network.GetValues())
        if (value->GetProcessingObject() == object)
            stray = value;
    ASSERT_NE(stray, nullptr);
    // Taken while the value is still attached. The expected report line is built from this name
    // after the design has been closed and the object is gone.
    const std::string name = stray->GetMethodName();
    // Both directions of the link are cut, the object's list of value ids and the value's pointer
    // back to its object. The value itself stays in the network, so it is saved as one that
    // nothing owns.
    object->ValueIds.Remove(*stray);
    stray->SetProcessingObject(nullptr);
    const std::string path = (folder / "repaired.kdf").string();
    files.files.push_back(path);
    ASSERT_TRUE(app->OnFileSaveAs());

    ui.Clear();
    ASSERT_TRUE(app->OnFileClose());
    // The report is the "Errors Found" dialog: the advice, then one line per repair.
    bool reported = false;
    std::vector<std::string> lines;
    dialogs.Queue([&](uikit::Dialog& d) {
        reported = true;
        EXPECT_EQ(d.Caption(), "Errors Found");
        EXPECT_EQ(d.ItemText(0), kErrorsFoundText);
        lines = d.Items(ErrorsFoundDialog::kListId);
        d.UserClicks(uikit::kIdOk);
    });
    ASSERT_TRUE(app->OpenDocumentFile(path));
    EXPECT_TRUE(reported) << "the application shows the report";
    EXPECT_EQ(lines, (std::vector<std::string>{"Stray control " + name + " found and removed"}));
    EXPECT_EQ(app->DesignTitle(), "repaired.kdf");
}

// Compiling changes the devices, so the design must count as modified and ask to be saved. The
// mark comes from the onCompileStarting callback that the application offers through its services.
TEST_F(ShellTest, ACompileOfTheDesignsDevicesMarksItModified)
{
    WriteProfile("[Startup]\nAction=NewFile\n");
    ASSERT_TRUE(Start());
    CDEVDeviceInstance* device = nullptr;
    // Stops creating once a device exists, so the design gets one device of the first suitable
    // type. If a creation gives null, the next type is tried.
    for (const BoxDescriptorRecord* box : app->Library().GetBoxes())
        if (!device && (box->DescriptorFlags & 0x1))  // a device that runs a program
            device = app->Network().CreateDevice(box->Id, CAES24Path("Net", "U1", ""));
    ASSERT_NE(device, nullptr);
    app->Document().SetModifiedFlag(false);
    // What the network window and the loads run before a load.
    CompileErrorRecord error;
    CompileOutOfDateDevices(app->Network(), &error, app->Services()->onCompileStarting);
    EXPECT_TRUE(app->Document().IsModified());
}

// Automatic names come from a counter shared by the whole process. Opening a design has to move it
// past the names in the file: with U1 loaded, the next name offered must be U2.
TEST_F(ShellTest, AnOpenedDesignsAutomaticNamesContinueAfterItsOwn)
{
    WriteProfile("[Startup]\nAction=NewFile\n");
    ASSERT_TRUE(Start());
    const BoxDescriptorRecord* type = nullptr;
    for (const BoxDescriptorRecord* box : app->Library().GetBoxes())
        if (box->Id != 0 && !type)
            type = box;
    ASSERT_NE(type, nullptr);
    ASSERT_NE(app->Network().CreateDevice(type->Id, CAES24Path("Net", "U1", "")), nullptr);
    const std::string path = (folder / "named.kdf").string();
    files.files.push_back(path);
    ASSERT_TRUE(app->OnFileSaveAs());
    ASSERT_TRUE(app->OnFileClose());

    // Forgets the names counted so far in this process, so that the U2 checked below can come only
    // from reading the file.
    DeviceNameCounter().Reset();
    ASSERT_TRUE(app->OpenDocumentFile(path));
    EXPECT_EQ(DeviceNameCounter().Peek(), "U2") << "the next device is not offered the loaded one's name";
    // A refused file leaves the open design's names where they were.
    const std::string bad = (folder / "bad.kdf").string();
    std::ofstream(bad) << "not a design";
    EXPECT_FALSE(app->OpenDocumentFile(bad));
    EXPECT_EQ(DeviceNameCounter().Peek(), "U2");
}

// The gallery writes the last used folder to the profile while the designer runs. The exit writes
// paths too, and must not put back the folder it read at the start.
TEST_F(ShellTest, TheGallerysImagesFolderOutlivesTheExit)
{
    const fs::path images = folder / "images", chosen = folder / "chosen";
    fs::create_directories(images);
    fs::create_directories(chosen);
    WriteProfile("[Startup]\nAction=BlankScreen\n[Paths]\nImages=\"\"" + images.string() + "\"\"\n");
    ASSERT_TRUE(Start());
    ImagesDirectory gallery(&app->Profile());
    EXPECT_EQ(gallery.StartFolder(), images.string()) << "the quotes around the folder are not part of it";
    EXPECT_FALSE(HasBox(kGraphicsDirectoryNotFound));
    // Takes the path of the chosen picture and keeps only its folder, so chosen/logo.bmp is stored
    // as the chosen folder with a trailing slash.
    gallery.Remember((chosen / "logo.bmp").string());
    app->ExitInstance();
    EXPECT_EQ(app->Profile().GetString("Paths", "Images"), chosen.string() + "/");
}

// The save question comes before anything is replaced. Cancel must therefore leave the same
// document object in place and the tick running, both for New and for Open.
TEST_F(ShellTest, CancellingTheSaveQuestionKeepsTheDesignAndTheTick)
{
    WriteProfile("[Startup]\nAction=NewFile\n");
    ASSERT_TRUE(Start());
    app->Document().SetModifiedFlag();
    CAPPKorvalinDoc* before = &app->Document();
    ui.QueueAnswer(platform::MessageBoxResult::Cancel);
    EXPECT_FALSE(app->OnFileNew());
    EXPECT_EQ(&app->Document(), before);
    EXPECT_TRUE(app->MainFrame()->TickRunning());
    ui.QueueAnswer(platform::MessageBoxResult::Cancel);
    // The file does not exist, but that does not matter: the question is asked and cancelled
    // first, so no error about the file comes into it.
    EXPECT_FALSE(app->OpenDocumentFile((folder / "any.kdf").string()));
    EXPECT_EQ(&app->Document(), before);
    EXPECT_TRUE(app->MainFrame()->TickRunning());
    // No throws the changes away.
    ui.QueueAnswer(platform::MessageBoxResult::No);
    EXPECT_TRUE(app->OnFileNew());
    EXPECT_NE(&app->Document(), before);
}

// A file that cannot be read is turned down before the open design is given up, so the same
// document object stays with its title.
TEST_F(ShellTest, ARefusedFileKeepsTheOpenDesign)
{
    WriteProfile("[Startup]\nAction=NewFile\n");
    ASSERT_TRUE(Start());
    const std::string bad = (folder / "bad.kdf").string();
    std::ofstream(bad) << "not a design";
    CAPPKorvalinDoc* before = &app->Document();
    EXPECT_FALSE(app->OpenDocumentFile(bad));
    EXPECT_TRUE(HasBox("Unexpected file format."));
    EXPECT_EQ(&app->Document(), before);
    EXPECT_TRUE(app->HasDesign());
    EXPECT_EQ(app->DesignTitle(), "New file");
}

// The folder name contains a dot on purpose. A path is cut back to its folder when it ends in a
// file name, and an existing directory called My.Designs must not be mistaken for one. The quotes
// around the value are dropped as well.
TEST_F(ShellTest, ExitWritesThePathsWithTheirTrailingSlash)
{
    const fs::path designs = folder / "My.Designs";
    fs::create_directories(designs);
    WriteProfile("[Startup]\nAction=BlankScreen\n[Paths]\nDesignFiles=\"" + designs.string() + "\"\n");
    ASSERT_TRUE(Start());
    EXPECT_EQ(app->DesignFilesDirectory(), designs.string() + "/");
    app->ExitInstance();
    EXPECT_EQ(app->Profile().GetString("Paths", "DesignFiles"), designs.string() + "/");
    EXPECT_EQ(app->Profile().GetString("Paths", "MacroFiles"), std::string(KORVALIN_PROGRAM_DIR) + "/");
}

// Without a chosen folder, designs are saved among the user's documents, not beside the
// program (an installed program's folder is not writable).
TEST_F(ShellTest, DesignsGoToTheUsersDocumentsUntilAFolderIsChosen)
{
    const fs::path home = folder / "home";
    fs::create_directories(home / "Documents");
    // The environment's own pointer may become invalid once setenv changes the variable, so the
    // text is copied. The pointer is used afterwards only to tell whether HOME was set at all.
    const char* oldHome = std::getenv("HOME");
    const std::string keptHome = oldHome ? oldHome : "";
    ::setenv("HOME", home.c_str(), 1);
    WriteProfile("[Startup]\nAction=BlankScreen\n");
    // The result is kept instead of asserted here, because a failing ASSERT leaves the function at
    // once and HOME would stay changed for the tests that follow.
    const bool started = Start();
    oldHome ? ::setenv("HOME", keptHome.c_str(), 1) : ::unsetenv("HOME");
    ASSERT_TRUE(started);
    EXPECT_EQ(app->DesignFilesDirectory(), (home / "Documents").string() + "/");
}

// Saves three bars, wipes the recorder and restores them from the profile. Size, floating and
// showing must survive, while a position off the screen is shifted until the bar fits.
TEST_F(ShellTest, BarStatesRoundTripAndComeBackOnTheScreen)
{
    WriteProfile("[Startup]\nAction=BlankScreen\n");
    ASSERT_TRUE(Start());
    CAPPMainFrame& frame = *app->MainFrame();
    host->bars[0] = {{10, 20, 300, 48}, false, true};
    // In each placement the first flag is floating and the second showing. This bar is 200 wide
    // and lies wholly left of the screen, so restoring moves it by 500 to start at 0 and leaves
    // its top at 30.
    host->bars[2] = {{-500, 30, -300, 58}, true, true};
    host->bars[4] = {{5000, 4000, 5100, 4022}, true, false};
    frame.SaveBarStates();
    EXPECT_EQ(app->Profile().GetString("ToolBar", "Position"), "10,20,300,48");
    EXPECT_EQ(app->Profile().GetInt("MapBar", "Floating", 0), 1);

    // Clears the recorder so that whatever RestoreBarStates sets can only have come from the
    // profile.
    host->bars = {};
    frame.RestoreBarStates();
    EXPECT_EQ(host->bars[0].rect, (gfx::Rect{10, 20, 300, 48}));
    EXPECT_TRUE(host->bars[0].showing);
    EXPECT_EQ(host->bars[2].rect, (gfx::Rect{0, 30, 200, 58})) << "left of the screen moves right onto it";
    EXPECT_TRUE(host->bars[2].floating);
    // Moved back by whole lengths without resizing: 100 wide puts the left edge at 1920 - 100 =
    // 1820, and 22 high puts the top at 1080 - 22 = 1058.
    EXPECT_EQ(host->bars[4].rect, (gfx::Rect{1820, 1058, 1920, 1080})) << "beyond the screen moves back onto it";
    EXPECT_FALSE(host->bars[4].showing);

    // Damaged rectangles are bounded and placed, never used as they are.
    app->Profile().WriteString("ObjectBar", "Position", "2147483647,-2147483648,5,7");
    frame.RestoreBarStates();
    gfx::Rect r = host->bars[1].rect;
    // Only the limits are checked, not an exact spot. The stored numbers are the extremes of a
    // 32-bit integer, where a plain right minus left would overflow, so they have to be bounded
    // before any arithmetic.
    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= 1920 && r.bottom <= 1080);
}

// Covers three placements in one go: a stored position beyond every screen, closing while
// minimised, and starting maximised with a separate restored rectangle.
TEST_F(ShellTest, FramePlacementIsKeptAndAWindowOffEveryScreenIsBroughtBack)
{
    WriteProfile("[Startup]\nAction=BlankScreen\n[MainWnd]\nPosition=4000,3000,4800,3600\n");
    ASSERT_TRUE(Start());
    EXPECT_EQ(host->frameRect, (gfx::Rect{1120, 480, 1920, 1080}));
    EXPECT_FALSE(host->shownMaximized);

    // Closing while minimised keeps the normal rectangle and leaves the bars' sections alone.
    host->placement = {{0, 1060, 160, 1080}, {50, 60, 850, 660}, true, false};
    // A marker value. If closing a minimised frame saved the bars as well, this text would be
    // replaced by the recorder's rectangle and the check below would fail.
    app->Profile().WriteString("ToolBar", "Position", "1,2,3,4");
    app->MainFrame()->OnDestroy();
    EXPECT_EQ(app->Profile().GetString("MainWnd", "Position"), "50,60,850,660");
    EXPECT_EQ(app->Profile().GetString("MainWnd", "RestorePosition"), "50,60,850,660");
    // The default of -1 separates a 0 that was really written from an entry that is missing.
    EXPECT_EQ(app->Profile().GetInt("MainWnd", "Maximized", -1), 0);
    EXPECT_EQ(app->Profile().GetString("ToolBar", "Position"), "1,2,3,4");
    app.reset();

    // Maximised: shown maximised with the restored rectangle from the profile.
    WriteProfile("[Startup]\nAction=BlankScreen\n[MainWnd]\nMaximized=1\nRestorePosition=40,50,640,550\n");
    ASSERT_TRUE(Start());
    EXPECT_TRUE(host->shownMaximized);
    EXPECT_EQ(host->placement.normal, (gfx::Rect{40, 50, 640, 550}));
}

// The profile names the version before this one, so start-up treats this as the first run of 1.15.
// The stored version must move on even though there is no page to open, or the search would be
// repeated at every start.
TEST_F(ShellTest, NewsOfThisVersionOpenOnceFromTheProgramFolderOnly)
{
    // The build lays no news page: nothing is opened, yet the version is written once.
    WriteProfile("[Startup]\nAction=BlankScreen\n[General]\nLast_version_run=1.14\n");
    ASSERT_TRUE(Start());
    EXPECT_TRUE(host->opened.empty());
    EXPECT_EQ(app->Profile().GetString("General", "Last_version_run"), "1.15");
}

TEST_F(ShellTest, ASettingsFileThatCannotBeWrittenIsToldOfOnce)
{
    // The profile's folder is a file: no write can succeed, as on a full disk.
    std::ofstream(folder / "blocked") << "not a folder";
    // Built by hand because Start uses the fixture's normal profile path, whereas here the path
    // has to run through something that is not a folder.
    app = std::make_unique<CAPPDesignerApp>((folder / "blocked" / "Korvalin.INI").string());
    app->SetProgramDirectory(KORVALIN_PROGRAM_DIR);
    app->SetLoginPrompt(&login);
    dialogs.Queue([](uikit::Dialog& d) { d.UserClicks(uikit::kIdOk); });  // the welcome of a first start
    ASSERT_TRUE(
        app->InitInstance({"Korvalin"}, [this](CAPPMainFrame&) { return host = new RecordingFrameHost; }));
    // Fails like the writes made during start-up. The message must not come again for it, so the
    // count below is still one.
    EXPECT_FALSE(app->Profile().WriteString("General", "Probe", "1"));
    int told = 0;
    for (const auto& box : ui.Boxes())
        if (box.text.find("cannot be written") != std::string::npos)
            ++told;
    EXPECT_EQ(told, 1);
}

// An alert makes its status bar button alternate between two pictures for twenty ticks and then
// rest. The same tick also runs the handler that moves the network on, but only while a design is
// open.
TEST_F(ShellTest, AlertsBlinkForTwentyTicksAndTheTickDrivesTheNetwork)
{
    // The status bar's pictures of the resource folder the build draws (with the windows).
    if (!fs::exists(std::string(KORVALIN_PROGRAM_DIR) + "/Resources/OEM_INFO"))
        GTEST_SKIP() << "the resource folder is drawn only in builds with windows";
    uikit::Resources drawn = uikit::Resources::Open(std::string(KORVALIN_PROGRAM_DIR) + "/Resources");
    uikit::SetProgramResources(&drawn);
    // Loads a picture through the same button class the status bar uses, so that both sides of the
    // later comparison went through the same colour mapping.
    auto picture = [](std::uint32_t id) {
        CMappedBitmapButton b(0, nullptr);
        b.LoadMappedBitmaps(id, 0, 0, 0);
        return *b.GetImage(CMappedBitmapButton::kNormal);
    };
    const gfx::Bitmap steady = picture(8137), blink = picture(8139);
    ASSERT_FALSE(steady == blink);

    WriteProfile("[Startup]\nAction=NewFile\n");
    ASSERT_TRUE(Start());
    CAPPMainFrame& frame = *app->MainFrame();
    int networkSteps = 0;
    frame.SetTickHandler([&] { ++networkSteps; });
    CMappedBitmapButton& log = frame.StatusBar().Button(0);
    frame.SetNewEventsAlert();
    std::string shown;  // per tick: s steady picture, b blink picture
    int blinkingTicks = 0;
    for (int tick = 0; tick < 25; ++tick) {
        if (tick == 5)
            frame.SetNewEventsAlert();  // again while blinking: the count goes on
        ui.FireTimers();
        // Adds the flag as 0 or 1. It is read after the tick, so the twentieth tick, which clears
        // the flag, no longer counts and the sum is 19.
        blinkingTicks += frame.NewEventsAlert();
        // Fetched anew on every tick, because blinking works by giving the button another picture.
        const gfx::Bitmap& now = *log.GetImage(CMappedBitmapButton::kNormal);
        shown += now == steady ? 's' : now == blink ? 'b' : '?';
    }
    EXPECT_EQ(networkSteps, 25);
    EXPECT_EQ(blinkingTicks, 19) << "the flag clears on the twentieth tick";
    // Ticks are counted from 0 here. The first nineteen letters alternate, steady on even and
    // blinking on odd ticks, and the last six stay steady: 19 + 6 = 25. Raising the alert again at
    // tick 5 must not lengthen the first part.
    EXPECT_EQ(shown, "sbsbsbsbsbsbsbsbsbs" "ssssss") << "odd ticks blink, the end is steady";
    EXPECT_FALSE(frame.NewEventsAlert());

    // No design: the tick does nothing.
    app->OnFileClose();
    // Closing the design stopped the tick, so it is switched on again by force. This way the test
    // reaches the check inside the tick itself, which must leave the handler uncalled and the
    // alert standing.
    frame.EnableTick(true);
    frame.SetNetworkAlert();
    ui.FireTimers();
    EXPECT_EQ(networkSteps, 25);
    EXPECT_TRUE(frame.NetworkAlert());
    // The application goes before the drawn resources, which are local to this body. The global is
    // then pointed back to the fixture's own set so that it does not outlive them.
    app.reset();
    uikit::SetProgramResources(&resources);
}

// View > Event Log and the status bar's Log button show disabled until a viewer is installed.
// The File menu lists the recent files, numbered, newest first; slots without a file are
// hidden, and an empty list shows one greyed "Recent File".
TEST_F(ShellTest, TheFileMenuShowsTheRecentFiles)
{
    // Asks the command route how one slot of the list should look. The question mark stands for a
    // slot whose text nobody set, which keeps it apart from a slot deliberately given an empty
    // text.
    auto recent = [this](int slot) {
        uikit::CommandUi ui(uikit::cmd::kFileMruFirst + static_cast<uikit::CommandId>(slot));
        app->MainFrame()->RouteUpdate(ui);
        return std::make_tuple(ui.Enabled(), ui.Text().value_or("?"));
    };
    WriteProfile("[Startup]\nAction=BlankScreen\n[Recent File List]\nFile1=/designs/Main Hall.kdf\n"
                 "File2=/designs/R&D.kdf\n");
    ASSERT_TRUE(Start());
    EXPECT_EQ(recent(0), std::make_tuple(true, std::string("&1 /designs/Main Hall.kdf")));
    // In menu text a single ampersand marks the shortcut letter, so the one in the file name has
    // to be doubled to show as itself. The one before the number is a real shortcut mark.
    EXPECT_EQ(recent(1), std::make_tuple(true, std::string("&2 /designs/R&&D.kdf")));
    EXPECT_EQ(recent(2), std::make_tuple(false, std::string()));
    // The entries are emptied in the profile while the designer runs, and the next update already
    // shows the change, so the menu must not work from a copy made at start-up.
    app->Profile().WriteString("Recent File List", "File1", "");
    app->Profile().WriteString("Recent File List", "File2", "");
    EXPECT_EQ(recent(0), std::make_tuple(false, std::string("Recent File")));
}

// The command's state depends on whether an event log is installed at the moment of asking, not on
// what was there at start-up. The viewer is a local, hence the removal at the end.
TEST_F(ShellTest, TheEventLogCommandWaitsForItsViewer)
{
    WriteProfile("[Startup]\nAction=NewFile\n");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(app->HasDesign());
    uikit::CommandUi without(dcmd::kEventLog);
    app->MainFrame()->RouteUpdate(without);
    EXPECT_FALSE(without.Enabled());
    DesignerEventLog viewer;
    app->SetEventLog(&viewer);
    uikit::CommandUi with(dcmd::kEventLog);
    app->MainFrame()->RouteUpdate(with);
    EXPECT_TRUE(with.Enabled());
    app->SetEventLog(nullptr);
}

// The command only leaves a request. The next idle pass shows the viewer, clears the new-events
// alert and forgets the request, so a further pass shows nothing more. The same pass runs the
// background compile and the subscription expiry.
TEST_F(ShellTest, TheEventLogCommandIsServedInTheNextIdlePass)
{
    struct Log : DesignerEventLog {
        int shown = 0;
        std::size_t types = 0;
        void SetVisible() override { ++shown; }
        void BuildDefinedMasks(const std::vector<BoxDescriptorRecord*>& t) override { types = t.size(); }
    } log;
    WriteProfile("[Startup]\nAction=NewFile\n");
    app = std::make_unique<CAPPDesignerApp>(ProfilePath());
    app->SetProgramDirectory(KORVALIN_PROGRAM_DIR);
    // Has to be installed before InitInstance, since start-up hands the device types to the event
    // log once the library is read.
    app->SetEventLog(&log);
    int compiles = 0, expiries = 0;
    app->SetBackgroundCompileHandOff([&] { ++compiles; });
    app->SetSubscriptionExpiry([&] { ++expiries; });
    ASSERT_TRUE(app->InitInstance({"Korvalin"}, [this](CAPPMainFrame&) { return host = new RecordingFrameHost; }));
    EXPECT_EQ(log.types, app->Library().GetBoxes().size()) << "the device types go to the event-log client";
    app->MainFrame()->SetNewEventsAlert();
    ASSERT_TRUE(app->MainFrame()->RouteCommand(dcmd::kEventLog));
    EXPECT_EQ(log.shown, 0);
    app->OnIdle();
    EXPECT_EQ(log.shown, 1);
    EXPECT_FALSE(app->MainFrame()->NewEventsAlert());
    EXPECT_EQ(compiles, 1);
    EXPECT_EQ(expiries, 1);
    app->OnIdle();
    EXPECT_EQ(log.shown, 1);
    // From a design window the command reaches the document first: the viewer shows all the same.
    ASSERT_TRUE(app->Document().HandleOwnCommand(doc_cmd::kEventLog));
    app->OnIdle();
    EXPECT_EQ(log.shown, 2);
}

// The pages and windows behind the menu are reached through a replaceable interface. The test
// installs one that only notes its calls, then checks which commands are enabled, what they open,
// and what is closed, and in which order, when the design goes.
TEST_F(ShellTest, ShellPageCommandsOpenThroughTheInstalledWindows)
{
    struct Windows : shellpages::ShellPageWindows {
        // Unregisters in the destructor, so the global pointer is cleared even when an ASSERT ends
        // the test early and before the application shuts down in TearDown.
        ~Windows() override { shellpages::SetWindows(nullptr); }
        std::vector<std::string> calls;
        bool ShowPreferences(platform::Profile& profile) override
        {
            calls.push_back("preferences");
            // Changes a setting the way the real dialog would on OK. Returning true tells the
            // designer to read the preferences again, which the checks on 1200 below depend on.
            profile.WriteString("General", "ResponseSpeed", "1200");
            return true;
        }
        void ShowFileProperties(CAPPKorvalinDoc&, platform::Profile&) override { calls.push_back("properties"); }
        void ShowGallery(CAPPKorvalinDoc&, platform::Profile&) override { calls.push_back("gallery"); }
        void ShowKitList(CAPPKorvalinDoc&, const std::string& title) override { calls.push_back("kit list " + title); }
        void CloseKitList(CAPPKorvalinDoc& document) override
        {
            // Records whether the document still has its network at this point. The windows show
            // devices of that network, so they have to be closed before it is let go.
            calls.push_back(document.Network() ? "close kit list, network held" : "close kit list");
        }
        void OpenConfigurationWindow(CAPPKorvalinDoc& document) override
        {
            // Uses the network and the selected device without checking them, which relies on the
            // command being disabled as long as no device is selected.
            calls.push_back("configure " + document.Network()->GetSelectedDevice()->GetPath().GetText());
        }
        void CloseConfigurationWindows(CAPPKorvalinDoc& document) override
        {
            calls.push_back(document.Network() ? "close configurations, network held" : "close configurations");
        }
    } windows;
    shellpages::SetWindows(&windows);
    WriteProfile("[Startup]\nAction=NewFile\n[Paths]\nDesignFiles=" + folder.string() + "\n");
    ASSERT_TRUE(Start());
    CAPPMainFrame& frame = *app->MainFrame();
    EXPECT_EQ(app->Document().designFilesDirectory, app->DesignFilesDirectory());
    // Start-up already closes windows before it creates the new design. Those calls are dropped so
    // that the list below holds only the commands' own.
    windows.calls.clear();
    for (uikit::CommandId id : {dcmd::kPreferences, dcmd::kFileProperties, dcmd::kImageGallery, dcmd::kKitList}) {
        uikit::CommandUi ui(id);
        frame.RouteUpdate(ui);
        EXPECT_TRUE(ui.Enabled()) << id;
        EXPECT_TRUE(frame.RouteCommand(id)) << id;
    }
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"preferences", "properties", "gallery", "kit list New file"}));
    // Properties... belongs to a map page or a layout: with neither, nothing takes it.
    uikit::CommandUi properties(dcmd::kProperties);
    frame.RouteUpdate(properties);
    EXPECT_FALSE(properties.Enabled());
    EXPECT_FALSE(frame.RouteCommand(dcmd::kProperties));
    EXPECT_EQ(app->ResponseSpeed(), 1200) << "the preferences are read again after OK";
    EXPECT_EQ(cfgwin::Services().responseSpeedMs, 1200) << "the configuration windows' check waits as long";

    // Configure... opens the window of the device the design has selected.
    uikit::CommandUi configure(dcmd::kConfigure);
    frame.RouteUpdate(configure);
    EXPECT_FALSE(configure.Enabled()) << "no device selected";
    CDEVDeviceInstance* device = app->Document().Network()->CreateDevice(771, CAES24Path("Net", "Stage", ""));
    ASSERT_NE(device, nullptr);
    // Starts from a fresh object so that the disabled state left by the earlier update cannot leak
    // into this one. Creating the device was enough to enable the command, without a separate
    // selection.
    configure = uikit::CommandUi(dcmd::kConfigure);
    frame.RouteUpdate(configure);
    EXPECT_TRUE(configure.Enabled());
    windows.calls.clear();
    EXPECT_TRUE(frame.RouteCommand(dcmd::kConfigure));
    EXPECT_EQ(windows.calls, std::vector<std::string>{"configure " + device->GetPath().GetText()});
    // The configuration window's "..." opens the designer's configurations dialog, which tells
    // the window of each deletion while it stays open, and the window takes the device's
    // configurations afresh however it closes.
    ASSERT_TRUE(cfgwin::Services().configurationsDialog && cfgwin::Services().compile &&
                cfgwin::Services().askObjectName);
    ASSERT_NE(device->AddConfiguration("Evening"), nullptr);
    const int runs = dialogs.Runs();
    int deletionsHeard = 0;
    // The script deletes the second configuration. The answer to the confirmation is queued before
    // the click, because the question is asked inside it, and the deletion must already have been
    // reported when the click returns.
    dialogs.Queue([&](uikit::Dialog& d) {
        EXPECT_EQ(d.Caption(), "Device Configurations");
        d.UserSelects(ConfigurationsDialog::kList, 1);
        ui.QueueAnswer(platform::MessageBoxResult::Yes);
        d.UserClicks(ConfigurationsDialog::kDelete);
        EXPECT_EQ(deletionsHeard, 1) << "heard while the dialog is open";
        d.UserClicks(uikit::kIdCancel);
    });
    // The return value tells the calling window which configuration to show next. It must match
    // the device's current one even though the dialog was left with Cancel, since the deletion has
    // already taken effect.
    EXPECT_EQ(cfgwin::Services().configurationsDialog(*device, 0, [&] { ++deletionsHeard; }),
              device->CurrentConfiguration);
    EXPECT_EQ(dialogs.Runs(), runs + 1);
    EXPECT_EQ(device->Configurations.size(), 1u);

    // The design's map windows fill the main frame's combo box.
    app->Document().NewMapPage();
    app->Document().RefreshMapWindowCombo();
    EXPECT_EQ(frame.MapCombo().items.size(), app->Document().pages.size());
    EXPECT_FALSE(frame.MapCombo().items.empty());

    app->Document().SetModifiedFlag(false);
    windows.calls.clear();
    ASSERT_TRUE(app->OnFileClose());
    ASSERT_FALSE(windows.calls.empty());
    EXPECT_EQ(windows.calls.front(), "close kit list, network held") << "the kit list goes before the design";
    EXPECT_NE(std::find(windows.calls.begin(), windows.calls.end(), "close configurations, network held"),
              windows.calls.end());
    EXPECT_TRUE(frame.MapCombo().items.empty()) << "the closed design's map windows leave the combo box";
}

// Undo steps hold on to objects of the design they were made in. Once that design is closed they
// must be gone, or Undo would act on objects that no longer exist or change the next design.
TEST_F(ShellTest, ClosingADesignTakesItsEditsOutOfTheUndoHistory)
{
    WriteProfile("[Startup]\nAction=NewFile\n");
    ASSERT_TRUE(Start());
    CAPPMainFrame& frame = *app->MainFrame();
    auto undoEnabled = [&] {
        uikit::CommandUi undo(uikit::cmd::kEditUndo);
        frame.RouteUpdate(undo);
        return undo.Enabled();
    };
    // Configure... > "..." > New, a name, OK, Close: an edit Undo can take back.
    CDEVDeviceInstance* device = app->Document().Network()->CreateDevice(773, CAES24Path("Net", "Stage", ""));
    ASSERT_NE(device, nullptr);
    // Two dialogs are nested: clicking New opens the name dialog inside the outer script, so the
    // inner script is queued just before that click. The new configuration stays although the
    // outer dialog is then closed with Cancel.
    dialogs.Queue([&](uikit::Dialog& d) {
        dialogs.Queue([](uikit::Dialog& name) {
            name.UserTypes(RenameDialog::kEditId, "Matinee");
            name.UserClicks(uikit::kIdOk);
        });
        d.UserClicks(ConfigurationsDialog::kNew);
        d.UserClicks(uikit::kIdCancel);
    });
    cfgwin::Services().configurationsDialog(*device, 0, [] {});
    ASSERT_EQ(device->Configurations.size(), 2u);
    EXPECT_TRUE(undoEnabled());

    // File > Close, File > New: nothing of the closed design is left to undo.
    app->Document().SetModifiedFlag(false);
    ASSERT_TRUE(frame.RouteCommand(uikit::cmd::kFileClose));
    EXPECT_FALSE(undoEnabled());
    // Asks the history directly as well, because a disabled menu item alone could also mean that
    // nothing on the route answers the command.
    EXPECT_FALSE(UndoHistory::Instance().CanUndo());
    ASSERT_TRUE(frame.RouteCommand(uikit::cmd::kFileNew));
    EXPECT_FALSE(undoEnabled());
    EXPECT_TRUE(frame.RouteCommand(uikit::cmd::kEditUndo)) << "Ctrl+Z reaches the history, which has nothing";
    // The Undo just sent must not have brought anything of the closed design, such as its device,
    // into the new one.
    EXPECT_TRUE(app->Network().GetDevices().empty());
}

// The builder returns an optional text: empty means success, a text is the reason for failure. The
// second call aims at a folder that does not exist and must give a reason, and value_or makes a
// wrongly reported success fail the check too.
TEST_F(ShellTest, MacroCompileWritesTheDesignsMacrosThroughTheBuilder)
{
    WriteProfile("[Startup]\nAction=NewFile\n");
    ASSERT_TRUE(Start());
    ASSERT_NE(app->Document().MacroDevice(), nullptr);
    ASSERT_TRUE(macrowin::MacroServices().buildMacros) << "the designer installs the builder";
    const fs::path path = folder / "Macros.KMC";
    const std::optional<std::string> failure = macrowin::MacroServices().buildMacros(app->Document(), path.string());
    EXPECT_FALSE(failure.has_value()) << failure.value_or("");
    EXPECT_TRUE(fs::exists(path));
    EXPECT_FALSE(macrowin::MacroServices().buildMacros(app->Document(), (folder / "missing" / "M.KMC").string())
                     .value_or("")
                     .empty())
        << "a file that cannot be written says why";
}

// Runs the same steps with the preference off and on. Compiling adds a macro file to the library's
// folder, but the open design keeps its classes. Only the next new design picks the file up, and
// only when the preference is 1.
TEST_F(ShellTest, AfterAMacroCompileTheNextNewDesignReadsTheLibraryAgainWhenTheUserAsks)
{
    for (const bool refresh : {false, true}) {
        SCOPED_TRACE(refresh);
        // A folder for each run, so the macro file compiled in the first is not already part of
        // the library when the second one starts.
        const fs::path macros = folder / (refresh ? "refreshed" : "kept");
        fs::create_directories(macros);
        WriteProfile("[Startup]\nAction=NewFile\n[Preferences]\nRefreshTemplatesOnChanged=" +
                     std::string(refresh ? "1" : "0") + "\n[Paths]\nMacroFiles=" + macros.string() + "/\n");
        ASSERT_TRUE(Start());
        auto macroClasses = [this] {
            std::size_t count = 0;
            for (ClassDescriptor* cls : app->Library().GetClasses(true))
                count += cls->IsMacro() ? 1 : 0;
            return count;
        };
        const std::size_t before = macroClasses();
        // The result holds a text only on failure, so false means that the macros were written.
        ASSERT_FALSE(macrowin::MacroServices().buildMacros(app->Document(), (macros / "Mine.KMC").string()));
        EXPECT_EQ(macroClasses(), before) << "the open design keeps the library it started with";
        app->Document().SetModifiedFlag(false);
        ASSERT_TRUE(app->OnFileNew());
        EXPECT_EQ(macroClasses(), before + (refresh ? 1 : 0));
        app.reset();
    }
}

// Devices and processing objects point at types and classes owned by the library. Reading the
// library again replaces those, so a newly opened design must be bound to the new ones, and a
// design that stays open must keep its old ones alive.
TEST_F(ShellTest, DesignsKeepLiveClassesWhenTheLibraryIsReadAgain)
{
    const fs::path macros = folder / "macros";
    fs::create_directories(macros);
    WriteProfile("[Startup]\nAction=NewFile\n[Preferences]\nRefreshTemplatesOnChanged=1\n[Paths]\nMacroFiles=" +
                 macros.string() + "/\n");
    ASSERT_TRUE(Start());
    CDEVDeviceInstance* device = app->Network().CreateDevice(773, CAES24Path("Net", "U1", ""));
    ASSERT_NE(device, nullptr);
    ASSERT_NE(app->Network().AddProcessingObject(300, device->Configurations[0].get(), device), nullptr);
    const std::string path = (folder / "show.kdf").string();
    ASSERT_TRUE(app->Document().OnSaveDocument(path));
    const std::string copy = (folder / "copy.kdf").string();
    // Compiles a macro file so that the library counts as changed, then clears the modified flag
    // so that the open that follows does not stop at the save question.
    auto compileMacros = [&] {
        ASSERT_FALSE(macrowin::MacroServices().buildMacros(app->Document(), (macros / "Mine.KMC").string()));
        app->Document().SetModifiedFlag(false);
    };

    // The design opened after a macro compile is bound to the library read again.
    compileMacros();
    ASSERT_TRUE(app->OpenDocumentFile(path));
    ASSERT_EQ(app->Network().GetDevices().size(), 1u);
    const CDEVDeviceInstance* opened = app->Network().GetDevices()[0];
    const std::vector<BoxDescriptorRecord*> boxes = app->Library().GetBoxes();
    // Compares addresses, not ids: the opened device has to point at one of the library's present
    // types. An equal id on an old record would not be enough.
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), opened->Type), boxes.end());
    ASSERT_EQ(opened->GetObjectList().size(), 1u);
    const std::vector<ClassDescriptor*> classes = app->Library().GetClasses(true);
    EXPECT_NE(std::find(classes.begin(), classes.end(), opened->GetObjectList()[0]->GetClass()), classes.end());
    EXPECT_TRUE(app->Document().OnSaveDocument(copy));

    // A file refused after the library was read again leaves the open design working on the
    // classes it was read with.
    compileMacros();
    const std::string bad = (folder / "bad.kdf").string();
    std::ofstream(bad) << "not a design";
    EXPECT_FALSE(app->OpenDocumentFile(bad));
    // Reads through the class pointer of the design that stayed open. Together with the save that
    // follows, it shows that the refused open did not take the old classes away.
    EXPECT_EQ(app->Network().GetDevices()[0]->GetObjectList()[0]->GetClass()->Id, 300u);
    EXPECT_TRUE(app->Document().OnSaveDocument(copy));
    ASSERT_TRUE(app->OnFileClose());
}

// The command first tries to bring an existing macro window to the front and opens one only when
// told there is none. Using it twice therefore gives activate, open, activate.
TEST_F(ShellTest, MacroCreationViewOpensOneWindowAndClosesItWithTheDesign)
{
    struct Windows : shellpages::ShellPageWindows {
        ~Windows() override { shellpages::SetWindows(nullptr); }
        std::vector<std::string> calls;
        bool open = false;
        bool ShowPreferences(platform::Profile&) override { return false; }
        void ShowFileProperties(CAPPKorvalinDoc&, platform::Profile&) override {}
        void ShowGallery(CAPPKorvalinDoc&, platform::Profile&) override {}
        void ShowKitList(CAPPKorvalinDoc&, const std::string&) override {}
        void CloseKitList(CAPPKorvalinDoc&) override {}
        bool ActivateMacroWindow(CAPPKorvalinDoc&) override
        {
            calls.push_back("activate");
            // False until OpenMacroWindow has run. This answer is what makes the designer choose
            // between opening a window and leaving the one it has.
            return open;
        }
        void OpenMacroWindow(CAPPKorvalinDoc& document) override
        {
            calls.push_back(document.MacroDevice() ? "open on the macro device" : "open");
            open = true;
        }
        void CloseMacroWindow(CAPPKorvalinDoc&) override { calls.push_back("close"); }
    } windows;
    shellpages::SetWindows(&windows);
    WriteProfile("[Startup]\nAction=NewFile\n");
    ASSERT_TRUE(Start());
    ASSERT_NE(app->Document().MacroDevice(), nullptr);
    CAPPMainFrame& frame = *app->MainFrame();
    uikit::CommandUi ui(dcmd::kMacroCreationView);
    frame.RouteUpdate(ui);
    EXPECT_TRUE(ui.Enabled());
    windows.calls.clear();
    EXPECT_TRUE(frame.RouteCommand(dcmd::kMacroCreationView));
    EXPECT_TRUE(frame.RouteCommand(dcmd::kMacroCreationView));
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"activate", "open on the macro device", "activate"}))
        << "the second time the open window comes to the front";
    app->Document().SetModifiedFlag(false);
    windows.calls.clear();
    ASSERT_TRUE(app->OnFileClose());
    EXPECT_NE(std::find(windows.calls.begin(), windows.calls.end(), "close"), windows.calls.end());
}

// Three commands lead to one window and differ in the tab: Control Ports opens tab 0, Serial tab
// 1, and Button Setup tab 1 of a remote panel. The last is offered by kind of device, so selecting
// a processor leaves it disabled.
TEST_F(ShellTest, ControlPortsSerialAndButtonSetupOpenTheTabsOfTheSelectedDevicesControlPortWindow)
{
    struct Windows : shellpages::ShellPageWindows {
        ~Windows() override { shellpages::SetWindows(nullptr); }
        bool ShowPreferences(platform::Profile&) override { return false; }
        void ShowFileProperties(CAPPKorvalinDoc&, platform::Profile&) override {}
        void ShowGallery(CAPPKorvalinDoc&, platform::Profile&) override {}
        void ShowKitList(CAPPKorvalinDoc&, const std::string&) override {}
        void CloseKitList(CAPPKorvalinDoc&) override {}
        void OpenControlPortWindow(CAPPKorvalinDoc& document, int tab) override
        {
            calls.push_back(document.Network()->GetSelectedDevice()->GetPath().GetText() + " tab " + std::to_string(tab));
        }
        bool CanOpenControlPortWindow(CAPPKorvalinDoc& document) override
        {
            // The commands take their enabled state from this answer, which protects
            // OpenControlPortWindow above, where the selected device is used without a check.
            return document.Network() && document.Network()->GetSelectedDevice();
        }
        void CloseControlPortWindows(CAPPKorvalinDoc&) override { calls.push_back("close"); }
        std::vector<std::string> calls;
    } windows;
    shellpages::SetWindows(&windows);
    WriteProfile("[Startup]\nAction=NewFile\n");
    ASSERT_TRUE(Start());
    windows.calls.clear();  // the start closes the designs before the new one
    CAPPMainFrame& frame = *app->MainFrame();
    for (uikit::CommandId id : {dcmd::kControlPorts, dcmd::kSerial, dcmd::kButtonSetup}) {
        uikit::CommandUi ui(id);
        frame.RouteUpdate(ui);
        EXPECT_FALSE(ui.Enabled()) << "no device selected";
    }
    CDEVInfo& network = *app->Document().Network();
    CDEVDeviceInstance* device = network.CreateDevice(771, CAES24Path("Net", "Stage", ""));
    ASSERT_NE(device, nullptr);
    network.SelectDevice(device);
    for (uikit::CommandId id : {dcmd::kControlPorts, dcmd::kSerial}) {
        uikit::CommandUi ui(id);
        frame.RouteUpdate(ui);
        EXPECT_TRUE(ui.Enabled()) << id;
        EXPECT_TRUE(frame.RouteCommand(id)) << id;
    }
    uikit::CommandUi setup(dcmd::kButtonSetup);
    frame.RouteUpdate(setup);
    EXPECT_FALSE(setup.Enabled()) << "a processor has no buttons to set up";
    // A remote panel's Button Setup opens its window's second tab.
    CDEVDeviceInstance* panel = network.CreateDevice(772, CAES24Path("Net", "Lobby", ""));
    ASSERT_NE(panel, nullptr);
    network.SelectDevice(panel);
    frame.RouteUpdate(setup);
    EXPECT_TRUE(setup.Enabled());
    EXPECT_TRUE(frame.RouteCommand(dcmd::kButtonSetup));
    const std::string path = device->GetPath().GetText();
    EXPECT_EQ(windows.calls, (std::vector<std::string>{path + " tab 0", path + " tab 1", panel->GetPath().GetText() + " tab 1"}));
    app->Document().SetModifiedFlag(false);
    ASSERT_TRUE(app->OnFileClose());
    EXPECT_EQ(windows.calls.back(), "close");
}

// With no page windows installed, the commands that need them must show disabled instead of doing
// nothing when chosen. The second list shows that the commands the shell serves itself remain
// available.
TEST_F(ShellTest, CommandsWaitingForTheirWindowsAreDisabled)
{
    WriteProfile("[Startup]\nAction=NewFile\n");
    ASSERT_TRUE(Start());
    CAPPMainFrame& frame = *app->MainFrame();
    for (uikit::CommandId id : {dcmd::kPreferences, dcmd::kImageGallery, dcmd::kKitList, dcmd::kFileProperties,
                                dcmd::kConfigure, dcmd::kNetworkView, uikit::cmd::kFilePrint}) {
        uikit::CommandUi ui(id);
        frame.RouteUpdate(ui);
        EXPECT_FALSE(ui.Enabled()) << id;
    }
    for (uikit::CommandId id : {uikit::cmd::kFileNew, uikit::cmd::kFileOpen, uikit::cmd::kFileSave, dcmd::kGoOnline}) {
        uikit::CommandUi ui(id);
        frame.RouteUpdate(ui);
        EXPECT_TRUE(ui.Enabled()) << id;
    }
    // Bar toggles carry a check mark while their bar shows.
    uikit::CommandUi toolbar(uikit::cmd::kViewToolBar);
    frame.RouteUpdate(toolbar);
    EXPECT_EQ(toolbar.Check(), 1);
    // The toggle reaches ShowBar on the recorder, so the effect can be read from the recorded bar.
    frame.RouteCommand(uikit::cmd::kViewToolBar);
    EXPECT_FALSE(host->bars[0].showing);
}

// The page is measured in hundredths of an inch: 4800 dots at 600 per inch are 8 inches, so 800,
// and 6300 dots are 10.5 inches, so 1050.
TEST_F(ShellTest, PrintSetupTakesThePageSizeOfTheChosenPrinter)
{
    WriteProfile("[Startup]\nAction=NewFile\n");
    // 8 by 10.5 inches printable at 600 dots per inch; later a printer that does not answer.
    std::optional<CAPPDesignerApp::PrinterResolution> printer = CAPPDesignerApp::PrinterResolution{4800, 6300, 600, 600};
    // The query captures the variable by reference, so each row below can change what the printer
    // answers without installing a new query.
    beforeStart = [&](CAPPDesignerApp& designer) { designer.SetPrinterQuery([&] { return printer; }); };
    ASSERT_TRUE(Start());
    EXPECT_EQ(app->PageSize(), (gfx::Size{800, 1050}));
    CAPPMainFrame& frame = *app->MainFrame();
    uikit::CommandUi setup(uikit::cmd::kFilePrintSetup);
    frame.RouteUpdate(setup);
    EXPECT_FALSE(setup.Enabled()) << "no print-setup dialog installed";

    bool accept = false;
    app->SetPrintSetup([&] { return accept; });
    struct Case {
        bool accept;
        std::optional<CAPPDesignerApp::PrinterResolution> printer;
        gfx::Size page;
    };
    // The rows build on one another: the landscape size taken in the second is what the last two
    // must keep. The zero resolution has to be caught before it is used as a divisor.
    const Case cases[] = {
        {false, CAPPDesignerApp::PrinterResolution{6300, 4800, 600, 600}, {800, 1050}},  // cancelled: unchanged
        {true, CAPPDesignerApp::PrinterResolution{6300, 4800, 600, 600}, {1050, 800}},   // landscape taken
        {true, std::nullopt, {1050, 800}},                                                // no answer: kept
        {true, CAPPDesignerApp::PrinterResolution{6300, 4800, 0, 600}, {1050, 800}},      // no resolution: kept
    };
    for (const Case& c : cases) {
        accept = c.accept;
        printer = c.printer;
        ASSERT_TRUE(frame.RouteCommand(uikit::cmd::kFilePrintSetup));
        EXPECT_EQ(app->PageSize(), c.page);
    }
}

TEST(FrameBackgrounds, TheTopDockShowsTheOemColourAndTheLogoAtItsRightEndWhenItFits)
{
    if (!fs::exists(std::string(KORVALIN_PROGRAM_DIR) + "/Resources/OEM_INFO"))
        GTEST_SKIP() << "the resource folder is drawn only in builds with windows";
    uikit::Resources drawn = uikit::Resources::Open(std::string(KORVALIN_PROGRAM_DIR) + "/Resources");
    uikit::SetProgramResources(&drawn);
    // The fill colour is read from the resources instead of being written here, so the test
    // follows the drawn set. The mask keeps the lower 24 bits, the part that holds the colour.
    const std::string fill = gfx::RecordingDeviceContext::DescribeColour(*drawn.OemInfoWord(3) & 0xFFFFFF);
    struct Case {
        gfx::Size area;
        bool logo;
    };
    // The logo is 160 wide and ends at the right edge: in a 600 wide bar it runs from 440 to 600.
    // A bar of 100 is too narrow for it. The 170 by 200 area gets none either, although its width
    // alone would do.
    for (Case c : {Case{{600, 40}, true}, Case{{100, 40}, false}, Case{{170, 200}, false}}) {
        CAPPLogoDockBar dock;
        uikit::RecordingWindowHost host(dock, c.area);
        gfx::RecordingDeviceContext dc;
        dock.OnPaint(dc);
        auto fills = dc.CallsNamed("FillRect");
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_NE(fills[0].find(fill), std::string::npos) << fills[0];
        auto bitmaps = dc.CallsNamed("DrawBitmap");
        ASSERT_EQ(bitmaps.size(), c.logo ? 1u : 0u) << c.area.cx;
        if (c.logo) {
            EXPECT_NE(bitmaps[0].find("440,0,600,40"), std::string::npos) << bitmaps[0];
        }
    }
    // The client area behind the design's windows is tiled with its picture.
    CAPPMDIClientWnd client;
    uikit::RecordingWindowHost host(client, {200, 150});
    gfx::RecordingDeviceContext dc;
    client.OnPaint(dc);
    // Tiles of 64 pixels need 4 columns and 3 rows to cover this area, so 12 draws. The check asks
    // for only four, enough to tell tiling from a single picture.
    EXPECT_GE(dc.CallsNamed("DrawBitmap").size(), 4u) << "64-pixel tiles over 200 by 150";
    // The resources are local to this test and there is no fixture to tidy up, so the global has
    // to be cleared by hand.
    uikit::SetProgramResources(nullptr);
}

// Drives the splash without an application, through a presenter that only counts hides. The splash
// is reached through static functions, so its state is shared and has to be put back at the end.
TEST(SplashWindow, ProgressFillsItsShareOfTheStripAndInputClosesIt)
{
    struct Presenter : SplashPresenter {
        int hides = 0;
        void ShowSplash(uikit::Window&, gfx::Size) override {}
        void HideSplash(uikit::Window&) override { ++hides; }
    } presenter;
    CAPPSplashWindow::Enable(true);
    CAPPSplashWindow::ShowIfEnabled(presenter);
    ASSERT_NE(CAPPSplashWindow::Current(), nullptr);
    CAPPSplashWindow::SetProgress(50);
    gfx::RecordingDeviceContext dc;
    CAPPSplashWindow::Current()->OnPaint(dc);
    auto fills = dc.CallsNamed("FillRect");
    ASSERT_EQ(fills.size(), 1u);
    // The strip starts at 4 and is 472 wide. Half of that is 236, so the filled part ends at 4 +
    // 236 = 240.
    EXPECT_NE(fills[0].find("4,192,240,199"), std::string::npos) << fills[0] << ": 236 pixels of 472";
    // The first input closes the splash and is swallowed, so a click meant to dismiss it does not
    // also reach what lies beneath.
    EXPECT_TRUE(CAPPSplashWindow::FilterInput());
    EXPECT_EQ(CAPPSplashWindow::Current(), nullptr);
    EXPECT_EQ(presenter.hides, 1);
    EXPECT_FALSE(CAPPSplashWindow::FilterInput()) << "once closed, input passes";
    // Progress reported after the splash was dismissed must be ignored quietly, because the reader
    // does not know that the user closed it.
    CAPPSplashWindow::SetProgress(80);  // the library goes on loading without it
    CAPPSplashWindow::Enable(false);
}

TEST(ProfileServices, NormalizePath)
{
    // Created for real, since the name alone looks like a file with an extension. Only a look at
    // the disk can show that it is a directory and has to be kept whole.
    const fs::path dotted = fs::temp_directory_path() / ("kv_My.Designs_" + std::to_string(::getpid()));
    fs::create_directories(dotted);
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"", ""},
        {"/home/u/Designs", "/home/u/Designs/"},
        {"/home/u/Designs/a.kdf", "/home/u/Designs/"},
        {"/home/u/Designs/", "/home/u/Designs/"},
        {"\"\"/home/u/Designs\"", "/home/u/Designs/"},
        {dotted.string(), dotted.string() + "/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::NormalizeDirectoryPath(c.in), c.out) << c.in;
    fs::remove_all(dotted);
}

// Covers the helpers that read typed values from the profile. A missing or malformed entry leaves
// the caller's default in place, so a damaged settings file cannot produce a half-read value.
TEST(ProfileServices, TextsRectanglesAndFlags)
{
    const fs::path path = fs::temp_directory_path() / ("kv_prof_" + std::to_string(::getpid()) + ".INI");
    std::ofstream(path) << "[Paths]\nImages=\"\"/data/img\"\"\n[R]\nGood=1,-2,3,4\nBad=1,2,3\nJunk=1,2,3,4x\n"
                           "[F]\nOne=1\nTwo=2\n";
    platform::Profile p(path.string());
    EXPECT_EQ(profile::GetStringUnquoted(p, "Paths", "Images", ""), "/data/img");
    EXPECT_EQ(profile::GetStringUnquoted(p, "Paths", "None", "\"x\""), "x");
    gfx::Rect r{9, 9, 9, 9};
    profile::GetRect(p, "R", "Good", r);
    EXPECT_EQ(r, (gfx::Rect{1, -2, 3, 4}));
    for (const char* key : {"Bad", "Junk", "Absent"}) {
        // Starts with recognisable numbers to show that nothing is stored unless the whole entry
        // parses. Bad has only three numbers and Junk has a letter after the fourth, and neither
        // may change even the first field.
        gfx::Rect keep{5, 6, 7, 8};
        profile::GetRect(p, "R", key, keep);
        EXPECT_EQ(keep, (gfx::Rect{5, 6, 7, 8})) << key;
    }
    EXPECT_TRUE(profile::GetBool(p, "F", "One", false));
    // The default of true is for a missing entry only. An entry that is present but not 1 counts
    // as false, whatever the default says.
    EXPECT_FALSE(profile::GetBool(p, "F", "Two", true)) << "only 1 is set";
    EXPECT_TRUE(profile::GetBool(p, "F", "Absent", true));
    profile::WriteRect(p, "R", "Out", {-1, 2, -3, 4});
    EXPECT_EQ(p.GetString("R", "Out"), "-1,2,-3,4");
    fs::remove(path);
}

// Two screens of different height stand side by side. A rectangle keeps its size and moves the
// shortest way onto a screen: 5000,5000,5400,5300 is 400 by 300, so it lands at 3200 - 400 = 2800
// and 1024 - 300 = 724. It is cut down only when it is larger than the screen.
TEST(ProfileServices, PlaceOnScreens)
{
    const std::vector<gfx::Rect> two = {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};
    struct Case {
        gfx::Rect in, out;
    };
    const Case cases[] = {
        {{100, 100, 500, 400}, {100, 100, 500, 400}},
        {{2000, 100, 2400, 400}, {2000, 100, 2400, 400}},      // on the second screen
        {{-300, -50, 100, 350}, {0, 0, 400, 400}},             // moved right and down
        {{5000, 5000, 5400, 5300}, {2800, 724, 3200, 1024}},   // off every screen: the nearest
        {{500, 400, 100, 100}, {100, 100, 500, 400}},          // reversed corners
        {{0, 0, 100000, 100000}, {0, 0, 1920, 1080}},          // no larger than the screen
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaceOnScreens(c.in, two, {40, 20}), c.out) << c.in.left << "," << c.in.top;
}
