// Guards the designer's start-up path on the shipped library and the simulated network: the
// library loads from the program directory, and a search through the real comms finds every
// simulated device once, however often it answers.
#include "app/DesignerApp.h"
#include "platform/RecordingUiServices.h"

#include <chrono>
#include <filesystem>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace korvalin;
using namespace std::chrono_literals;

namespace {

class DesignerAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetUi(&ui_);
        folder_ = std::filesystem::temp_directory_path() / ("kv_app_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        ::setenv("XDG_STATE_HOME", folder_.c_str(), 1);
        ::unsetenv("KORVALIN_COMMS_NETWORK");
    }
    void TearDown() override
    {
        platform::SetUi(nullptr);
        std::filesystem::remove_all(folder_);
    }

    // Runs posted work until `done` or the time is up.
    template <class Done>
    bool PumpUntil(Done done, std::chrono::milliseconds limit = 10s)
    {
        auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            ui_.RunPosted();
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    platform::RecordingUiServices ui_;
    std::filesystem::path folder_;
};

TEST_F(DesignerAppTest, LoadsTheShippedLibrary)
{
    DesignerApp app((folder_ / "Korvalin.INI").string());
    app.SetProgramDirectory(KORVALIN_PROGRAM_DIR);
    ASSERT_TRUE(app.LoadClassLibrary());
    app.CompleteClassLibrary();
    EXPECT_TRUE(ui_.Boxes().empty()) << ui_.Boxes().front().text;
    EXPECT_GE(app.Library().GetBoxes().size(), 3u);
    EXPECT_FALSE(app.Library().GetClasses(false).empty());
}

TEST_F(DesignerAppTest, BuildsTheLinkLawsBeforeTheLibraryAndOnlyOnceOnAReload)
{
    DesignerApp app((folder_ / "Korvalin.INI").string());
    app.SetProgramDirectory(KORVALIN_PROGRAM_DIR);
    EXPECT_TRUE(app.Laws().Laws().empty());
    ASSERT_TRUE(app.LoadClassLibrary());
    EXPECT_EQ(app.Laws().Laws().size(), LawTable::kBuiltInLawCount);
    app.Library().RemoveAll();
    ASSERT_TRUE(app.LoadClassLibrary());
    EXPECT_EQ(app.Laws().Laws().size(), LawTable::kBuiltInLawCount);
}

TEST_F(DesignerAppTest, FindsTheSimulatedDevices)
{
    DesignerApp app((folder_ / "Korvalin.INI").string());
    app.SetProgramDirectory(KORVALIN_PROGRAM_DIR);
    EXPECT_FALSE(app.SearchNetwork()) << "offline: nothing to search";
    ASSERT_TRUE(app.StartComms()) << (ui_.Boxes().empty() ? "" : ui_.Boxes().front().text);
    ASSERT_TRUE(app.SearchNetwork());
    ASSERT_TRUE(PumpUntil([&] { return app.FoundDevices().size() >= 4; }));
    ASSERT_TRUE(app.SearchNetwork());
    ASSERT_TRUE(PumpUntil([&] { return app.FoundDevices().size() >= 4; }));
    std::this_thread::sleep_for(100ms);
    ui_.RunPosted();
    EXPECT_EQ(app.FoundDevices().size(), 4u) << "each device is kept once";
    app.StopComms();
    EXPECT_FALSE(app.IsOnline());
    EXPECT_TRUE(app.FoundDevices().empty());
}

TEST_F(DesignerAppTest, AFailedLinkLeavesTheDesignerOfflineAndTellsTheViews)
{
    DesignerApp app((folder_ / "Korvalin.INI").string());
    app.SetProgramDirectory(KORVALIN_PROGRAM_DIR);
    ASSERT_TRUE(app.StartComms());
    int changes = 0;
    bool onlineAtLastChange = true;
    app.SetChangeListener([&] {
        ++changes;
        onlineAtLastChange = app.IsOnline();
    });
    ASSERT_NE(app.Comms().Client(), nullptr);
    ::kill(app.Comms().Client()->ProcessId(), SIGKILL);
    ASSERT_TRUE(PumpUntil([&] { return !app.IsOnline() && changes > 0; }));
    ui_.RunPosted();
    EXPECT_FALSE(onlineAtLastChange) << "the views must see the designer offline";
    ASSERT_FALSE(ui_.Boxes().empty());
    EXPECT_EQ(ui_.Boxes().back().text, "Could not start comms.");
    EXPECT_FALSE(app.SearchNetwork());
}

}  // namespace
