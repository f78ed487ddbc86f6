// Guards where the programs keep settings and logs: an absolute XDG folder wins, a relative one
// is ignored for the home folder's, and with neither nothing is made up.
#include "platform/ProgramPath.h"

#include <cstdlib>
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

}  // namespace
