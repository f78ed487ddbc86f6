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

#include <filesystem>
#include <optional>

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
    ShowFolder show("kv_journey");
    if (::testing::Test::HasFatalFailure())
        return;
    {
        DesignerOnScreen designer(services);
        // The parts the program's main sets up around the application, its idle pass among them:
        // finished background checks reach their windows through it.
        std::optional<ProgramParts> program;
        ASSERT_TRUE(designer.Start(show.Profile().string(), [&](DesignerApp& app) { program.emplace(app); }));
        Journey journey{designer, show.Path(), show.Path() / "Show.kdf", std::filesystem::path(KORVALIN_PICTURE_DIR)};
        PrepareTheShow(journey);
        if (!::testing::Test::HasFatalFailure())
            RunTheShow(journey);
        designer.App().Document().SetModifiedFlag(false);
        program.reset();
    }
    platform::SetUi(nullptr);
}

}  // namespace
}  // namespace korvalin::testing::journey
