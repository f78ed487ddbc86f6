// The sound engineer's whole journey through the designer's real windows, driven with mouse and
// key events only: the show prepared offline, saved and opened again.
#include "Journey.h"

#include "host/ui/IdlePump.h"
#include "host/ui/QtUiServices.h"
#include "platform/UiServices.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace korvalin::testing::journey {
namespace {

int argc = 1;
char arg0[] = "journey_test";
char* argv[] = {arg0, nullptr};

TEST(Journey, TheShowIsPreparedThroughTheDesignersWindows)
{
    QApplication qtApp(argc, argv);
    ui::QtUiServices services;
    platform::SetUi(&services);
    BlankScreenProfile profile("journey");
    const auto folder = std::filesystem::temp_directory_path() / ("kv_journey_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    {
        DesignerOnScreen designer(services);
        ASSERT_TRUE(designer.Start(profile.Path()));
        // The program's idle pass, as its main loop runs it: finished background checks reach
        // their windows through it.
        ui::IdlePump idle([&designer] { designer.App().OnIdle(); });
        Journey journey{designer, folder, folder / "Show.kdf", std::filesystem::path(KORVALIN_PICTURE_DIR)};
        PrepareTheShow(journey);
        designer.App().Document().SetModifiedFlag(false);
        EXPECT_TRUE(designer.App().OnFileClose());
    }
    platform::SetUi(nullptr);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace korvalin::testing::journey
