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
#include <ostream>
#include <string>

namespace korvalin::testing::journey {
namespace {

int argc = 1;
char arg0[] = "journey_test";
char* argv[] = {arg0, nullptr};

/// The screens the guide is walked on: the smallest the designer is made for, and a large one.
/// The guide's pictures are taken on the large one.
struct Screen {
    int width;
    int height;
    bool guidePictures;
};

void PrintTo(const Screen& screen, std::ostream* out)
{
    *out << screen.width << "x" << screen.height;
}

class JourneyOnScreen : public ::testing::TestWithParam<Screen> {};

TEST_P(JourneyOnScreen, TheShowIsPreparedAndRunThroughTheDesignersWindows)
{
    // Qt keeps the first session bus a process connects to for the life of the process: a walk
    // after another would find the bus of a machine gone. ctest runs each walk in a process of
    // its own.
    static int walks = 0;
    if (walks++ > 0)
        GTEST_SKIP() << "one walk per process; run each with --gtest_filter, as ctest does";
    // A new user's machine first: its screen, and its session bus the user's own.
    ShowFolder show("kv_journey");
    if (::testing::Test::HasFatalFailure())
        return;
    show.Screen(GetParam().width, GetParam().height);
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
        // The designer maximised, as its user keeps it: the main window is the screen's.
        ASSERT_TRUE(MaximiseMainWindow()) << "maximised on the screen " << GetParam().width << "x" << GetParam().height;
        Journey journey{designer, show.Path(), show.Path() / "Show.kdf", std::filesystem::path(KORVALIN_PICTURE_DIR),
                        GetParam().guidePictures};
        PrepareTheShow(journey);
        if (!::testing::Test::HasFatalFailure())
            RunTheShow(journey);
        designer.App().Document().SetModifiedFlag(false);
        program.reset();
    }
    platform::SetUi(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Guide, JourneyOnScreen,
                         ::testing::Values(Screen{1024, 768, false}, Screen{1600, 1000, true}),
                         [](const ::testing::TestParamInfo<Screen>& screen) {
                             return std::to_string(screen.param.width) + "x" + std::to_string(screen.param.height);
                         });

}  // namespace
}  // namespace korvalin::testing::journey
