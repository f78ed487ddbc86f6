// Guards where the programs keep settings and logs: an absolute XDG folder wins, a relative one
// is ignored for the home folder's, and with neither nothing is made up.
#include "platform/ProgramPath.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>

using namespace korvalin::platform;

namespace {

// Sets or clears an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(UserDirectories, XdgThenHome)
{
    struct Case {
        const char* xdgConfig;
        const char* xdgState;
        const char* home;
        std::string config, state;
    };
    const Case cases[] = {
        {"/x/cfg", "/x/state", "/home/u", "/x/cfg", "/x/state"},
        {"relative", "", "/home/u", "/home/u/.config", "/home/u/.local/state"},
        {nullptr, nullptr, "/home/u", "/home/u/.config", "/home/u/.local/state"},
        {nullptr, nullptr, nullptr, "", ""},
    };
    for (const auto& c : cases) {
        ScopedEnv config("XDG_CONFIG_HOME", c.xdgConfig);
        ScopedEnv state("XDG_STATE_HOME", c.xdgState);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(UserConfigDirectory(), c.config);
        EXPECT_EQ(UserStateDirectory(), c.state);
    }
}

// The first folder of a save dialog: the documents folder where there is one, else home.
TEST(UserDirectories, DocumentsWhereTheyAre)
{
    std::filesystem::path home = std::filesystem::temp_directory_path() / ("kv_home_" + std::to_string(::getpid()));
    std::filesystem::create_directories(home / "elsewhere");
    ScopedEnv homeVar("HOME", home.c_str());
    ScopedEnv xdg("XDG_DOCUMENTS_DIR", nullptr);
    EXPECT_EQ(UserDocumentsDirectory(), home.string());
    std::filesystem::create_directories(home / "Documents");
    EXPECT_EQ(UserDocumentsDirectory(), (home / "Documents").string());
    {
        ScopedEnv set("XDG_DOCUMENTS_DIR", (home / "elsewhere").c_str());
        EXPECT_EQ(UserDocumentsDirectory(), (home / "elsewhere").string());
    }
    {
        ScopedEnv missing("XDG_DOCUMENTS_DIR", (home / "missing").c_str());
        EXPECT_EQ(UserDocumentsDirectory(), (home / "Documents").string());
    }
    ScopedEnv none("HOME", nullptr);
    EXPECT_EQ(UserDocumentsDirectory(), "");
    std::filesystem::remove_all(home);
}

}  // namespace
