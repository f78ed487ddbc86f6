#pragma once

// What the designer program's main sets up around the application besides its windows, made
// the same way for the journey: the compile dialog of every compile of devices, the event log
// on a viewer the session bus starts, the in-place edits of the controls and the idle pass.

#include "../../chronik/ChronikFixture.h"
#include "../../chronik/ui/ChronikActivation.h"

#include "app/DesignerApp.h"
#include "cfgedit/dialogs/CompileDevices.h"
#include "chronik/ui/ChronikDBus.h"
#include "eventlog/LogViewerClient.h"
#include "host/ui/IdlePump.h"
#include "mapwin/ui/InPlaceEdit.h"
#include "platform/UiServices.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace korvalin::testing::journey {

/// The `comms` network of the show: the rack and the panel, named as the design names them,
/// with the hardware options the design asks for.
inline constexpr char kShowNetwork[] = R"([device]
type = 4760
name = Stage Rack
id = 4B56000000000001
version = 146
option1 = 1
option2 = 1
designer = 115

[device]
type = 4730
name = Stage Panel
id = 4B56000000000002
version = 122
designer = 110
)";

/// The event log's database in `folder` ("Chronik.sqlite", where the journey looks for the
/// devices' events), with the reference rows (subtype 10 is a clip, "ch %d"), and the viewers
/// the session bus starts pointed at it. Call on the test's private bus before the designer.
inline void PrepareEventDatabase(const std::filesystem::path& folder)
{
    const std::string database = (folder / "Chronik.sqlite").string();
    ChronikSchema::CreateDatabase(database);
    Exec(database, kReferenceRows);
    PrepareChronikActivation((folder / "config").string(), database, QStringLiteral(KORVALIN_BINARY_DIR "/bin/Chronik"));
}

/// @brief Installed before the designer starts (as DesignerOnScreen::Start prepares it) and
/// removed before it ends, in the program's order.
class ProgramParts {
public:
    explicit ProgramParts(DesignerApp& app)
        : app_(app),
          compileDialog_(app.Profile()),
          logClient_(ui::ChronikDBusClient::Factory(), app.Profile(),
                     [](const std::string& text) { platform::Ui().MessageBox(text); }),
          eventLog_(logClient_),
          idle_([&app] { app.OnIdle(); })
    {
        mapwin::ui::InstallInPlaceEdits();
        app_.SetEventLog(&eventLog_);
    }
    ~ProgramParts()
    {
        // The viewer is let go as the program lets go of it when it ends.
        eventLog_.Release();
        app_.SetEventLog(nullptr);
    }
    ProgramParts(const ProgramParts&) = delete;
    ProgramParts& operator=(const ProgramParts&) = delete;

private:
    DesignerApp& app_;
    // While this name is held on the bus, the viewers started for this designer stay.
    ui::DesignerPresence presence_;
    CompileDialogInstallation compileDialog_;
    CLogViewerClient logClient_;
    ViewerEventLog eventLog_;
    ui::IdlePump idle_;
};

/// @brief The show's scratch folder for one test: the simulated network chosen for `comms`,
/// the event database with its viewers pointed at it, and the designer's profile (a search of
/// one second a pass, no parameter questions for the devices loaded, the folder as the design
/// folder, as an engineer's own). Gone with the test.
class ShowFolder {
public:
    explicit ShowFolder(const std::string& tag)
        : path_(std::filesystem::temp_directory_path() / (tag + "_" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        std::ofstream(path_ / "network.txt") << kShowNetwork;
        ::setenv("KORVALIN_COMMS_NETWORK", (path_ / "network.txt").c_str(), 1);
        PrepareEventDatabase(path_);
        std::ofstream(Profile()) << "[Startup]\nAction=BlankScreen\n[Preferences]\nSendTimeout=1\n"
                                 << "[Paths]\nDesignFiles=" << path_.string() << "\n";
    }
    ~ShowFolder()
    {
        ::unsetenv("KORVALIN_COMMS_NETWORK");
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ShowFolder(const ShowFolder&) = delete;
    ShowFolder& operator=(const ShowFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path Profile() const { return path_ / "Korvalin.INI"; }

private:
    std::filesystem::path path_;
};

}  // namespace korvalin::testing::journey
