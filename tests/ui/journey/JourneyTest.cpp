// The sound engineer's whole journey through the designer's real windows, driven with mouse and
// key events only: the show prepared offline, then run online against `comms`, with the devices'
// events found in the list of a Chronik that the test's private session bus starts.
#include "Journey.h"
#include "ModalUser.h"
#include "host/ui/QtUiServices.h"
#include "ProgramParts.h"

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
    // A new user's machine first: its session bus is the user's own.
    ShowFolder show("kv_journey");
    if (::testing::Test::HasFatalFailure())
        return;
    QApplication qtApp(argc, argv);
    qDBusRegisterMetaType<QMap<QString, QString>>();
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus";
    ui::QtUiServices services;
    platform::SetUi(&services);
    {
        DesignerOnScreen designer(services);
        // The parts the program's main sets up around the application, its idle pass among them:
        // finished background checks reach their windows through it.
        std::optional<ProgramParts> program;
        {
            // The first start greets the user; its help is the guide.
            ModalUser user;
            user.Then(WelcomeOk());
            ASSERT_TRUE(designer.Start(show.Profile().string(), [&](DesignerApp& app) { program.emplace(app); }));
            EXPECT_TRUE(user.Done()) << "the Welcome dialog";
            EXPECT_TRUE(program->Registered()) << "the event-log viewer registered by the designer";
            ASSERT_EQ(program->opened.size(), 1u) << "the guide opened";
            EXPECT_EQ(program->opened[0], KORVALIN_PROGRAM_DIR "/docs/guide.md");
            EXPECT_TRUE(std::filesystem::exists(program->opened[0]));
        }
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
