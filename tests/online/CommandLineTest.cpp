// Guards the command line of the communications process: the profile's choices, the words
// passed one by one, and where a program named without a folder is looked for.
#include "LinkTestSupport.h"

#include "online/CommsCommandLine.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace korvalin;
using namespace korvalin::test;

TEST(CommsCommandLine, FromProfile)
{
    struct Case {
        const char* port1;  // null: key absent
        int baud;           // -100: key absent
        int port;
        const char* text;
    };
    const Case cases[] = {
        {nullptr, -100, -100, "Comms  38400 2 0x1F"},
        {"\"my comms\"", 4, 3, "my comms  115200 4 0x1F"},
        {"comms", 0, 0, "comms  9600 1 0x1F"},
        {"comms", 9, -1, "comms  38400 2 0x1F"},  // out of range: the defaults
    };
    for (const auto& c : cases) {
        ScratchFolder folder;
        platform::Profile profile(folder.Path() + "/Korvalin.INI");
        if (c.port1)
            profile.WriteString("Communications", "Port1", c.port1);
        if (c.baud != -100)
            profile.WriteInt("Preferences", "BaudRate", c.baud);
        if (c.port != -100)
            profile.WriteInt("Preferences", "ComPort", c.port);
        CommsCommandLine line = CommsCommandLine::FromProfile(profile, 0x1F);
        EXPECT_EQ(line.Text(), c.text);
        EXPECT_EQ(line.Argv().size(), 4u);
        if (!c.port1) {
            EXPECT_EQ(profile.GetString("Communications", "Port1"), "Comms");
        }
    }
    // A name with blanks stays one word: nothing in the profile adds arguments.
    ScratchFolder folder;
    platform::Profile profile(folder.Path() + "/Korvalin.INI");
    profile.WriteString("Communications", "Port1", "comms; rm -rf x");
    EXPECT_EQ(CommsCommandLine::FromProfile(profile, 0).Argv()[0], "comms; rm -rf x");
}

TEST(CommsCommandLine, ProgramIsLookedForBesideTheDesignerFirst)
{
    ScratchFolder folder;
    const std::string program = folder.Path() + "/comms";
    std::ofstream(program) << "#!/bin/sh\n";
    ::chmod(program.c_str(), 0755);
    std::ofstream(folder.Path() + "/other") << "not executable";

    EXPECT_EQ(FindCommsProgram("comms", folder.Path()), program);
    EXPECT_EQ(FindCommsProgram("Comms", folder.Path()), program);
    EXPECT_EQ(FindCommsProgram("COMMS.EXE", folder.Path()), program);
    EXPECT_EQ(FindCommsProgram("other", folder.Path()), "other");          // left to PATH
    EXPECT_EQ(FindCommsProgram("/opt/x/comms", folder.Path()), "/opt/x/comms");  // a path as given
}
