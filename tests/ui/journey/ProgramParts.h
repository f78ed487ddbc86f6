#pragma once

// What the designer program's main sets up around the application besides its windows, made
// the same way for the journey: the compile dialog of every compile of devices, the event log
// on a viewer the session bus starts (registered as the program registers it), the in-place
// edits of the controls and the idle pass; and the new user's machine it starts on.

#include "app/DesignerApp.h"
#include "app/DesignerPaths.h"
#include "cfgedit/dialogs/CompileDevices.h"
#include "chronik/ProfileChronikSettings.h"
#include "chronik/ui/ChronikDBus.h"
#include "eventlog/LogViewerClient.h"
#include "host/ui/IdlePump.h"
#include "mapwin/ui/InPlaceEdit.h"
#include "ModalUser.h"
#include "platform/UiServices.h"
#include "tests/support/ui/WindowsInView.h"

#include <QCheckBox>
#include <QDBusConnection>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace korvalin::testing::journey {

/// The Welcome dialog of a first start, answered as the guide says: OK, its "Getting started"
/// box left ticked, so that the guide opens.
inline ModalUser::Step WelcomeOk()
{
    return [](QWidget& w) {
        if (w.windowTitle() != QStringLiteral("Welcome to Korvalin Designer"))
            return false;
        test::ExpectTextsWhole(w);
        for (QCheckBox* box : w.findChildren<QCheckBox*>()) {
            if (box->text().contains(QStringLiteral("Getting started"))) {
                EXPECT_TRUE(box->isChecked()) << "the help is offered";
            }
        }
        for (QPushButton* button : w.findChildren<QPushButton*>())
            if (button->text().remove(QLatin1Char('&')) == QStringLiteral("OK")) {
                // A click that did not reach the button (the splash still over the dialog) is
                // tried again on the next look.
                QTest::mouseClick(button, Qt::LeftButton);
                return !w.isVisible();
            }
        return false;
    };
}

/// @brief Installed before the designer starts (as DesignerOnScreen::Start prepares it) and
/// removed before it ends, in the program's order.
class ProgramParts {
public:
    explicit ProgramParts(DesignerApp& app)
        : app_(app),
          registered_(ui::RegisterViewerForDesigner(KORVALIN_PROGRAM_DIR "/Chronik", QDBusConnection::sessionBus())),
          compileDialog_(app.Profile()),
          logClient_(ui::ChronikDBusClient::Factory(), app.Profile(),
                     [](const std::string& text) { platform::Ui().MessageBox(text); }),
          eventLog_(logClient_),
          idle_([&app] { app.OnIdle(); })
    {
        mapwin::ui::InstallInPlaceEdits();
        app_.SetEventLog(&eventLog_);
        // The guide the Welcome dialog's help opens is noted, not shown: a test opens no browser.
        app_.SetDocumentOpener([this](const std::string& path) {
            opened.push_back(path);
            return true;
        });
    }
    ~ProgramParts()
    {
        // The viewer is let go as the program lets go of it when it ends.
        eventLog_.Release();
        app_.SetEventLog(nullptr);
    }
    ProgramParts(const ProgramParts&) = delete;
    ProgramParts& operator=(const ProgramParts&) = delete;

    /// The documents the designer opened on the desktop.
    std::vector<std::string> opened;
    /// The viewer beside the designer was registered on the bus, as the program registers it.
    bool Registered() const { return registered_; }

private:
    DesignerApp& app_;
    bool registered_;
    // While this name is held on the bus, the viewers started for this designer stay.
    ui::DesignerPresence presence_;
    CompileDialogInstallation compileDialog_;
    CLogViewerClient logClient_;
    ViewerEventLog eventLog_;
    ui::IdlePump idle_;
};

/// @brief A new user's machine for one test, in a scratch folder: the user's settings, data and
/// state folders empty (no profile, no registration of the event-log viewer, no network named
/// for `comms`), and the folder where the user keeps the show. Gone with the test, and the
/// environment as it was.
///
/// The one setting made is the event database's place: a copy of the database the program
/// brings, in the scratch folder. The one beside the programs is shared by every test and every
/// viewer of the build, so a walk there would meet another test's viewer holding it.
class ShowFolder {
public:
    explicit ShowFolder(const std::string& tag)
        : path_(std::filesystem::temp_directory_path() / (tag + "_" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_ / "show");
        Set("KORVALIN_COMMS_NETWORK", std::nullopt);
        Set("XDG_CONFIG_HOME", (path_ / "config").string());
        Set("XDG_DATA_HOME", (path_ / "data").string());
        Set("XDG_STATE_HOME", (path_ / "state").string());
        std::filesystem::create_directories(EventDatabaseOf(Path()).parent_path());
        std::filesystem::copy_file(KORVALIN_PROGRAM_DIR "/Chronik.sqlite", EventDatabaseOf(Path()));
        ProfileChronikSettings().WriteString("DBPath", EventDatabaseOf(Path()).string());
        StartSessionBus();
    }
    ~ShowFolder()
    {
        if (bus_ > 0) {
            ::kill(bus_, SIGTERM);
            ::waitpid(bus_, nullptr, 0);
        }
        for (const auto& [name, value] : saved_)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ShowFolder(const ShowFolder&) = delete;
    ShowFolder& operator=(const ShowFolder&) = delete;

    /// Where the user saves the show.
    std::filesystem::path Path() const { return path_ / "show"; }
    /// The event database the viewers keep, for the machine whose show folder is `show`.
    static std::filesystem::path EventDatabaseOf(const std::filesystem::path& show)
    {
        return show.parent_path() / "events" / "Chronik.sqlite";
    }
    /// The designer's profile where the program keeps it (not there before the first start).
    std::filesystem::path Profile() const { return DesignerProfilePath(); }

    /// The machine's one screen, `width` by `height`, for the application made after this: the
    /// offscreen platform is given a screen of that size (a real display keeps its own), so
    /// that maximised windows and the dialogs centred on the screen take their places on it.
    void Screen(int width, int height)
    {
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        if (platform == nullptr || std::string(platform).rfind("offscreen", 0) != 0)
            return;
        const std::filesystem::path file = path_ / "screen.json";
        std::ofstream(file) << R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": )" << width
                            << R"(, "height": )" << height << R"(, "logicalDpi": 96}]})";
        Set("QT_QPA_PLATFORM", "offscreen:configfile=" + file.string());
    }

private:
    /// The user's session bus, started as a login starts it: in the user's environment, so that
    /// it finds what the user registers in the data folder. Call before anything uses the bus.
    void StartSessionBus()
    {
        int address[2];
        ASSERT_EQ(::pipe(address), 0);
        const std::string fd = "--print-address=" + std::to_string(address[1]);
        const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--nopidfile", fd.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, address[0]);
        // Not on the test's output: a daemon left by a test that crashed would hold it open.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int spawned = ::posix_spawnp(&bus_, "dbus-daemon", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(address[1]);
        std::string text;
        char c;
        while (spawned == 0 && ::read(address[0], &c, 1) == 1 && c != '\n')
            text += c;
        ::close(address[0]);
        ASSERT_EQ(spawned, 0) << "dbus-daemon could not be started";
        ASSERT_FALSE(text.empty()) << "dbus-daemon gave no address";
        Set("DBUS_SESSION_BUS_ADDRESS", text);
    }

    void Set(const std::string& name, const std::optional<std::string>& value)
    {
        const char* old = std::getenv(name.c_str());
        saved_.emplace(name, old ? std::optional<std::string>(old) : std::nullopt);
        value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }

    std::filesystem::path path_;
    std::map<std::string, std::optional<std::string>> saved_;
    pid_t bus_ = -1;
};

}  // namespace korvalin::testing::journey
