// Guards the test engine: scripts that pass, fail, terminate and stop on an error, run against
// our own comms process through the connection, and the engine's own rules (prompts, jumps,
// message definitions, the receive time-out) run without one.
#include "loader/script/cTestFile.h"
#include "tests/loader/LoaderRoadSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace korvalin {
namespace {

using testing::RoadFixture;
using testing::ScriptedPrompter;
using testing::TestFolder;
using testing::TestRunStandIn;

/// Remembers the parameters' display texts at every prompt.
class RecordingPrompter : public ScriptedPrompter {
public:
    std::uint16_t Prompt(const std::string& commandLine, cParamList& params) override
    {
        for (std::uint16_t i = 0; i < params.GetCount(); ++i)
            paramTexts.push_back(params.GetAt(i)->GetText());
        return ScriptedPrompter::Prompt(commandLine, params);
    }
    std::vector<std::string> paramTexts;
};



const std::string kNetwork = "[device]\ntype = 4760\nname = U1\nid = 4B56000000000001\n"
                             "answer = 0x300 256 1 7\n"
                             "answer = 0x301 257 3\n"
                             "answer = 0x301 257 8\n"
                             "answer = 0x302 256 2 7\n"
                             "unsolicited = 0x99 0x5 412\n"
                             "[device]\ntype = 4730\nname = Test harness\nid = 4B56000000000009\n";

/// The test script and message file of our own, beside this test.
std::string Fixture(const std::string& name)
{
    return std::string(KORVALIN_SOURCE_DIR) + "/tests/loader/fixtures/" + name;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class TestEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        params.SetDataList(&road.hub.Values());
        road.hub.RegisterTestRun(true, &run);
        // Every acknowledge is waited for, however slowly a loaded machine passes it on.
        road.hub.serialWaits.assignTicks = 200;
        serial = road.hub.OpenConnection();
        ASSERT_NE(serial, nullptr);
        messages = Fixture("Messages.txt");
    }
    void TearDown() override { road.hub.RegisterTestRun(false, &run); }

    /// Opens a script and does what New Unit does: handles from the script, devices named.
    void Load(const std::string& text, cTestList& tests)
    {
        file.Close();
        ASSERT_TRUE(file.Open(road.folder.Write("unit.test", text).c_str()));
        road.hub.SetHandles(file.ReadFirstHandle(), file.ReadTestUnitHandle());
        road.hub.RequestIds();
        // Both devices, however slowly their answers come, before they are named.
        ASSERT_TRUE(serial->PumpUntil(cSerial::Clock::now() + std::chrono::minutes(2),
                                      [&] { return serial->FoundDevices().size() >= 2; }));
        serial->NameDevices();
        tests.SetMessageFile(messages);
        ASSERT_EQ(tests.Load(file), 1);
    }

    RoadFixture road{kNetwork};
    cParamList params;
    TestRunStandIn run{params};
    RecordingPrompter prompter;
    cSerial* serial = nullptr;
    cTestFile file;
    std::string messages;
};

TEST_F(TestEngine, ScriptPassesThenFailsOnTheOperatorsChoice)
{
    cTestList tests(params, serial, prompter);
    Load(ReadText(Fixture("UnitSelfTest.test")), tests);
    std::string title;
    ASSERT_TRUE(file.ReadTitle(title));
    EXPECT_EQ(title, "Unit self test");
    EXPECT_EQ(serial->HarnessHandle(), 9);
    EXPECT_EQ(serial->FirstAutoHandle(), 2);
    ASSERT_EQ(tests.GetCount(), 2);

    prompter.choices = {0};
    EXPECT_EQ(testing::RunTests(tests, params, *serial), cTestList::kAllDone);
    EXPECT_TRUE(tests.AllPassed());
    // The prompt's text keeps its colon; the value report nobody asked for showed as "Unknown".
    ASSERT_EQ(prompter.prompts.size(), 1u);
    EXPECT_EQ(prompter.prompts[0], "dialog \"Status: %d\", param1[1] \"Fine\" \"Broken\" ::CONTINUE_FAILED");
    EXPECT_NE(std::find(prompter.paramTexts.begin(), prompter.paramTexts.end(), "1 Status 1 7"), prompter.paramTexts.end())
        << ::testing::PrintToString(prompter.paramTexts);
    EXPECT_NE(std::find(prompter.paramTexts.begin(), prompter.paramTexts.end(),
                        "? Unknown 412 Hdle:99, Mthd:5, n:0, Mn:0.000 Mx: -32768.000, Mn: 32767.000"),
              prompter.paramTexts.end());
    EXPECT_EQ(params.GetCount(), 0) << "parameters are cleared when the run ends";

    prompter.choices = {1};
    EXPECT_EQ(testing::RunTests(tests, params, *serial), cTestList::kAllDone);
    EXPECT_FALSE(tests.AllPassed());
    EXPECT_EQ(tests.GetFailedNames(485), "Power\n");
}

TEST_F(TestEngine, FailingUnitTerminatesAndAMissingMessageStopsWithItsError)
{
    cTestList tests(params, serial, prompter);
    Load("[TEST]\nBad power\nsend BADPING\nreceive param1 byte[2]\nparam1[0] = 1 ::TERMINATE\n[END]\n", tests);
    EXPECT_EQ(testing::RunTests(tests, params, *serial), cTestList::kTerminated);
    EXPECT_FALSE(tests.AllPassed());

    cTestList misspelt(params, serial, prompter);
    Load("[TEST]\nPower\nsend PONG\n[END]\n", misspelt);
    EXPECT_EQ(testing::RunTests(misspelt, params, *serial), cTestList::kError);
    const int error = misspelt.TakeCurrentError();
    EXPECT_EQ(error, 5);
    EXPECT_STREQ(TestErrorText(error), "Could not find send message in the message file\ncheck spelling");
    EXPECT_EQ(misspelt.TakeCurrentError(), 0);
}

/// The engine without a connection: steps run at once.
class OfflineEngine : public ::testing::Test {
protected:
    int Run(const std::string& script, cTestList& tests, int maxSteps = 5000)
    {
        file.Close();
        EXPECT_TRUE(file.Open(folder.Write("offline.test", script).c_str()));
        tests.SetMessageFile(folder.Write("Messages.txt", "SHORT\n0 0 0 1\nSPACED\n0 0 0 1 0 0 3  0\n"
                                                          "PING\n0 0 0 1 0 0 3 0\n"
                                                          "HUGE\n0 0 0 1 0 0 3 4294967297\n"
                                                          "HUGEHEX\n0 0 0 1 0 0 3 0x100000001\n"
                                                          "EXPONENT\n0 0 0 1 0 0 3 1e308\n"));
        EXPECT_EQ(tests.Load(file), 1);
        tests.ResetAll();
        for (int i = 0; i < maxSteps; ++i) {
            int result = tests.Step();
            if (result >= cTestList::kTerminated)
                return result;
        }
        return -1;
    }

    TestFolder folder;
    cTestFile file;
    cParamList params;
    ScriptedPrompter prompter;
};

TEST_F(OfflineEngine, ErrorsOfMessagesAndArguments)
{
    const std::pair<const char*, int> cases[] = {
        {"send SHORT", 6},   // fewer than a destination and a type
        {"send SPACED", 7},  // two blanks make an empty word
        {"send", 4},
        {"JUMP", 20},
        {"OK \"unclosed", 8},
        {"receive param1", 11},
        // Numbers beyond their fields stop the run with the error of their line, never wrap.
        {"send HUGE", 7},
        {"send HUGEHEX", 7},
        {"send EXPONENT", 7},
        {"receive param65537 byte", 9},
        {"receive param1 monitor 4294967297 5", 9},
        {"pause 4294967297", 20},
        {"pause 65536", 20},
        {"pause 1e308", 20},
    };
    for (const auto& [line, error] : cases) {
        SCOPED_TRACE(line);
        cTestList tests(params, nullptr, prompter);
        EXPECT_EQ(Run(std::string("[TEST]\nT\n") + line + "\n[END]\n", tests), cTestList::kError);
        EXPECT_EQ(tests.TakeCurrentError(), error);
    }
}

TEST_F(OfflineEngine, PromptsJumpsAndUnrecognisedLines)
{
    {
        // Cancel, then Cancel again: terminated.
        cTestList tests(params, nullptr, prompter);
        prompter.answers = {platform::MessageBoxResult::Cancel, platform::MessageBoxResult::Cancel};
        EXPECT_EQ(Run("[TEST]\nT\nOK FAIL \"Is the lamp lit?\"\n[END]\n", tests), cTestList::kTerminated);
        ASSERT_EQ(prompter.shown.size(), 2u);
        EXPECT_EQ(prompter.shown[0].title, "Test message");
        EXPECT_EQ(prompter.shown[0].text, "Is the lamp lit?");
        EXPECT_EQ(prompter.shown[1].text, "Click OK to retry the test");
        EXPECT_EQ(prompter.shown[1].title, "Test failed");
    }
    {
        // Cancel, then OK: the test runs again from its first line.
        prompter.shown.clear();
        cTestList tests(params, nullptr, prompter);
        prompter.answers = {platform::MessageBoxResult::Cancel, platform::MessageBoxResult::Ok, platform::MessageBoxResult::Ok};
        EXPECT_EQ(Run("[TEST]\nT\nOK CANCEL \"Ready?\"\n[END]\n", tests), cTestList::kAllDone);
        EXPECT_EQ(prompter.shown.size(), 3u);
    }
    {
        // JUMP 3 skips two lines; an indented line is unrecognised and fails the test.
        prompter.shown.clear();
        cTestList tests(params, nullptr, prompter);
        EXPECT_EQ(Run("[TEST]\nT\nJUMP 3\nOK \"skipped\"\nOK \"skipped\"\n OK \"indented\"\n[END]\n", tests),
                  cTestList::kAllDone);
        EXPECT_TRUE(prompter.shown.empty());
        EXPECT_FALSE(tests.AllPassed());
    }
    {
        // A script without tests is done at once and passed.
        cTestList tests(params, nullptr, prompter);
        EXPECT_EQ(Run("[TITLE]\nNothing\n", tests), cTestList::kAllDone);
        EXPECT_TRUE(tests.AllPassed());
    }
}

TEST_F(OfflineEngine, ReceiveWithoutAnswerEndsAfterNineSecondsOfSteps)
{
    cTestList tests(params, nullptr, prompter);
    EXPECT_EQ(Run("[TEST]\nT\nreceive param1 byte\n[END]\n", tests), cTestList::kTerminated);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "Data not received, check comms");
    EXPECT_EQ(prompter.shown[0].title, "Test Error");
}

}  // namespace
}  // namespace korvalin
