// Guards the profile file: case-insensitive sections and keys, quotes removed on reading,
// values kept as written, other lines preserved.
#include "platform/Profile.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace korvalin::platform;

TEST(Profile, ReadsWritesAndPreserves)
{
    auto path = std::filesystem::temp_directory_path() / ("kv_profile_" + std::to_string(::getpid()) + ".INI");
    {
        std::ofstream out(path);
        // The carriage returns, the spaces around the equals sign and the quotes all have to be
        // gone from the values read below.
        out << "; settings\r\n[Communications]\r\nPort = \"/dev/ttyS0\"\r\nBaud=38400\r\n\r\n[Paths]\r\nMacros=/m\r\n";
    }
    Profile p(path.string());
    EXPECT_EQ(p.GetString("communications", "PORT"), "/dev/ttyS0");
    EXPECT_EQ(p.GetInt("Communications", "Baud", 0), 38400);
    EXPECT_EQ(p.GetInt("Communications", "Missing", 9), 9);
    EXPECT_EQ(p.GetString("Nope", "Port", "dflt"), "dflt");

    EXPECT_TRUE(p.WriteString("Communications", "Program", "comms --fast"));
    EXPECT_TRUE(p.WriteInt("Communications", "Baud", 9600));
    // The file has no such section yet, so the write must create it.
    EXPECT_TRUE(p.WriteString("Warnings", "W12", "1"));
    EXPECT_EQ(p.GetString("Communications", "Program"), "comms --fast");
    EXPECT_EQ(p.GetInt("Communications", "Baud", 0), 9600);
    EXPECT_EQ(p.GetString("Paths", "Macros"), "/m");
    EXPECT_EQ(p.GetKeys("Warnings"), std::vector<std::string>{"W12"});
    // Case is ignored when deleting too: w12 removes W12.
    EXPECT_TRUE(p.DeleteKey("Warnings", "w12"));
    EXPECT_TRUE(p.GetKeys("Warnings").empty());

    std::ifstream in(path);
    std::string first;
    // getline removes only the line feed, so the match below also needs the rewritten line to have
    // lost the carriage return it was created with.
    std::getline(in, first);
    EXPECT_EQ(first, "; settings") << "comments survive a write";
    std::filesystem::remove(path);
}
