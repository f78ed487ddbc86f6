// The sound engineer's whole journey through the designer's real windows, driven with mouse and
// key events only: the show prepared offline, then run online against `comms`, with the devices'
// events found in the list of a Chronik that the test's private session bus starts.
#include "Journey.h"
#include "ProgramParts.h"

#include "host/ui/QtUiServices.h"
#include "platform/UiServices.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMetaType>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace korvalin::testing::journey {
namespace {

int argc = 1;
char arg0[] = "journey_test";
char* argv[] = {arg0, nullptr};

TEST(Journey, TheShowIsPreparedAndRunThroughTheDesignersWindows)
{
    QApplication qtApp(argc, argv);
    qDBusRegisterMetaType<QMap<QString, QString>>();
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus: run under dbus-run-session";
    ui::QtUiServices services;
    platform::SetUi(&services);
    const auto folder = std::filesystem::temp_directory_path() / ("kv_journey_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "network.txt") << kShowNetwork;
    ::setenv("KORVALIN_COMMS_NETWORK", (folder / "network.txt").c_str(), 1);
    PrepareEventDatabase(folder);
    if (::testing::Test::HasFatalFailure())
        return;
    // A search of one second a pass; no parameter questions for the devices loaded here.
    const auto profile = folder / "Korvalin.INI";
    // The designs go to the journey's folder, as an engineer's own design folder.
    std::ofstream(profile) << "[Startup]\nAction=BlankScreen\n[Preferences]\nSendTimeout=1\nDoParamSync=0\n"
                           << "[Paths]\nDesignFiles=" << folder.string() << "\n";
    {
        DesignerOnScreen designer(services);
        // The parts the program's main sets up around the application, its idle pass among them:
        // finished background checks reach their windows through it.
        std::optional<ProgramParts> program;
        ASSERT_TRUE(designer.Start(profile.string(), [&](DesignerApp& app) { program.emplace(app); }));
        Journey journey{designer, folder, folder / "Show.kdf", std::filesystem::path(KORVALIN_PICTURE_DIR)};
        PrepareTheShow(journey);
        if (!::testing::Test::HasFatalFailure())
            RunTheShow(journey);
        designer.App().Document().SetModifiedFlag(false);
        program.reset();
    }
    ::unsetenv("KORVALIN_COMMS_NETWORK");
    platform::SetUi(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

}  // namespace
}  // namespace korvalin::testing::journey
