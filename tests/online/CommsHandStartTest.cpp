// Guards what a person meets who starts comms by hand: it explains how it is meant to be
// started instead of only naming an event it cannot open, and checks a network description.
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Outcome {
    int status = -1;
    std::string output;  // standard output and error together
};

// Runs comms with `words` (trusted test text), standard input from /dev/null and no link.
Outcome RunComms(const std::string& words)
{
    const std::string command =
        "env -u KORVALIN_LINK_EVENTS '" KORVALIN_COMMS_PATH "' " + words + " </dev/null 2>&1";
    Outcome outcome;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return outcome;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        outcome.output += buffer;
    int status = ::pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

std::string TempFile(const std::string& name, const std::string& text)
{
    std::string path = ::testing::TempDir() + "kv_hand_" + std::to_string(::getpid()) + "_" + name;
    std::ofstream(path) << text;
    return path;
}

}  // namespace

TEST(CommsByHand, ExplainsHowItIsStartedAndChecksDescriptions)
{
    Outcome alone = RunComms("9600 1 0x0");
    EXPECT_EQ(alone.status, 2);
    EXPECT_NE(alone.output.find("Network > Go Online"), std::string::npos) << alone.output;
    EXPECT_NE(alone.output.find("comms --check FILE"), std::string::npos) << alone.output;

    const std::string good = TempFile("good.txt", "[device]\ntype = 4780\nname = A\nid = 4B56000000000001\n"
                                                  "[device]\ntype = 4730\nname = B\nid = 4B56000000000002\n");
    Outcome sound = RunComms("--check '" + good + "'");
    EXPECT_EQ(sound.status, 0) << sound.output;
    EXPECT_NE(sound.output.find("2 devices"), std::string::npos) << sound.output;

    const std::string bad = TempFile("bad.txt", "[device]\ntype = 4780\nname = A\nid = nonsense\n");
    Outcome refused = RunComms("--check '" + bad + "'");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.output.find(bad), std::string::npos) << refused.output;
    EXPECT_NE(refused.output.find("line 4"), std::string::npos) << refused.output;

    const std::string unknown = TempFile("unknown.txt", "[device]\ntype = 1234\nname = A\nid = 4B56000000000001\n");
    EXPECT_EQ(RunComms("--check '" + unknown + "'").status, 1);
    EXPECT_EQ(RunComms("--check").status, 2);

    // A description longer than one read is read whole; one longer than 1 MB is refused.
    std::string many;
    for (int i = 1; i <= 100; ++i) {
        char id[17];
        std::snprintf(id, sizeof id, "4B560000000000%02X", i);
        many += "[device]\ntype = 4780\nname = D" + std::to_string(i) + "\nid = " + id + "\n";
    }
    const std::string longer = TempFile("long.txt", many);
    Outcome read = RunComms("--check '" + longer + "'");
    EXPECT_EQ(read.status, 0) << read.output;
    EXPECT_NE(read.output.find("100 devices"), std::string::npos) << read.output;
    const std::string huge = TempFile("huge.txt", many + std::string(1 << 20, '\n'));
    Outcome tooLong = RunComms("--check '" + huge + "'");
    EXPECT_EQ(tooLong.status, 1);
    EXPECT_NE(tooLong.output.find("longer than 1 MB"), std::string::npos) << tooLong.output;
    EXPECT_EQ(RunComms("--check '/nonexistent/network.txt'").status, 1);
    for (const std::string& path : {good, bad, unknown, longer, huge})
        std::remove(path.c_str());
}
