// Guards how Chronik starts: the start mode of the command line, the default database path of
// a first start and of later ones, and the service file that lets the bus start the viewer.
#include "chronik/ChronikDatabase.h"
#include "chronik/ChronikSettings.h"
#include "chronik/ChronikStartup.h"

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

TEST(ChronikStartup, DefaultPathIsBuiltOnceThenTheUsersOwn)
{
    MemoryChronikSettings settings;
    EXPECT_EQ(ChronikStartup::DefaultDatabasePath(settings, "/opt/Korvalin Bin"), "/opt/Korvalin Bin/Chronik.sqlite");
    EXPECT_EQ(settings.ReadString("DBPath"), "/opt/Korvalin Bin/Chronik.sqlite");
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

TEST(ChronikStartup, BuildLaysTheDeliveredDatabaseBesideThePrograms)
{
    // Where a first start's default path looks: the program folder of the build.
    const std::string path = KORVALIN_BINARY_DIR "/bin/Chronik.sqlite";
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(ChronikDatabase::CheckFile(path, -1));
}
