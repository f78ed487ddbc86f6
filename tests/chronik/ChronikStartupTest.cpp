// Guards how Chronik starts: the start mode of the command line, the default database path of
// a first start and of later ones, and the service file that lets the bus start the viewer.
#include "chronik/ChronikStartup.h"
#include "chronik/ChronikDatabase.h"
#include "chronik/ChronikSettings.h"
#include "platform/RecordingUiServices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace korvalin;
using Mode = ChronikStartup::Mode;

TEST(ChronikStartup, StartModes)
{
    struct Case {
        std::vector<std::string> args;
        Mode mode;
    };
    const Case cases[] = {
        {{}, Mode::Normal},
        {{"/REGSERVER"}, Mode::RegisterServer},
        {{"/regserver"}, Mode::Normal},  // the lower-case switch is no registration
        {{"/REGSERVER", "x"}, Mode::Normal},
        {{"-Automation"}, Mode::Automation},
        {{"/automation"}, Mode::Automation},
        {{"-Embedding"}, Mode::Automation},
        {{"file", "/Embedding"}, Mode::Automation},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChronikStartup::ParseCommandLine(c.args), c.mode) << (c.args.empty() ? "" : c.args[0]);
}

TEST(ChronikStartup, DefaultPathIsBesideEachCopyUntilTheUserChoosesOne)
{
    MemoryChronikSettings settings;
    EXPECT_EQ(ChronikStartup::DefaultDatabasePath(settings, "/opt/Korvalin Bin"), "/opt/Korvalin Bin/Chronik.sqlite");
    // Nothing stored: a copy elsewhere keeps to the database beside it.
    EXPECT_FALSE(settings.ReadString("DBPath").has_value());
    EXPECT_EQ(ChronikStartup::DefaultDatabasePath(settings, "/home/me/copy"), "/home/me/copy/Chronik.sqlite");
    settings.WriteString("DBPath", "/data/Mine.sqlite");
    EXPECT_EQ(ChronikStartup::DefaultDatabasePath(settings, "/opt/other"), "/data/Mine.sqlite");

    MemoryChronikSettings readOnly;
    readOnly.SetAccessible(true, false);  // not stored, still used
    EXPECT_EQ(ChronikStartup::DefaultDatabasePath(readOnly, ""), "Chronik.sqlite");
}

TEST(ChronikStartup, ServiceFileStartsTheProgramWithTheAutomationSwitch)
{
    EXPECT_EQ(ChronikStartup::ServiceFileText("/opt/it's here/Chronik"),
              "[D-BUS Service]\nName=Chronik.Document\nExec='/opt/it'\\''s here/Chronik' -Automation\n");

    const auto folder = std::filesystem::temp_directory_path() / ("kv_chronik_reg_" + std::to_string(::getpid()));
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    std::string error;
    EXPECT_TRUE(ChronikStartup::RegisterServer("/bin/Chronik", &error)) << error;
    std::ifstream in(folder / "dbus-1/services/Chronik.Document.service");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, ChronikStartup::ServiceFileText("/bin/Chronik"));
    if (old)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    std::filesystem::remove_all(folder);
}

TEST(ChronikStartup, ARegistrationThatCannotBeWrittenIsToldToTheUser)
{
    platform::RecordingUiServices ui;
    platform::SetUi(&ui);
    // The data folder is a file: the service file cannot be written, as on a full disk.
    const auto blocked =
        std::filesystem::temp_directory_path() / ("kv_chronik_blocked_" + std::to_string(::getpid()));
    std::ofstream(blocked) << "not a folder";
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", blocked.c_str(), 1);
    EXPECT_FALSE(ChronikStartup::RenewRegistration("/bin/Chronik"));
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(
        ui.Boxes()[0].text.rfind("Chronik could not register itself for the designer: cannot create ", 0), 0u)
        << ui.Boxes()[0].text;
    if (old)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    std::filesystem::remove(blocked);
    platform::SetUi(nullptr);
}

TEST(ChronikStartup, BuildLaysTheDeliveredDatabaseBesideThePrograms)
{
    // Where a first start's default path looks: the program folder of the build.
    const std::string path = KORVALIN_BINARY_DIR "/bin/Chronik.sqlite";
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(ChronikDatabase::CheckFile(path, -1));
}
