// Guards the designer against a communications process that misbehaves: a frame too long for
// the reader's buffer, garbage, a crash, an error report, a process that never gets ready or
// cannot be started. None may crash the designer; each ends the link with its report.
#include "LinkTestSupport.h"

#include "online/DeviceMessageTypes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

using namespace korvalin;
using namespace korvalin::test;

namespace {
struct FailureCase {
    const char* mode;
    bool startsOnline;     // the start itself succeeds
    const char* boxText;   // the one message box shown
    const char* logText;   // what the link's log says of the reason
    // How long the start waits for the process to be ready: the default, ample for a loaded
    // machine, unless the case waits the time out on purpose.
    std::chrono::milliseconds startWait = LinkOptions{}.startWait;
};

void PrintTo(const FailureCase& failure, std::ostream* out)
{
    *out << failure.mode;
}

class MisbehavingChild : public ::testing::TestWithParam<FailureCase> {
protected:
    void SetUp() override
    {
        host.session = &session;
        host.Profile().WriteString("Communications", "Port1", KORVALIN_MISBEHAVING_COMMS_PATH);
    }

    void StartWithMode(const char* mode) { ::setenv("KORVALIN_TEST_CHILD_MODE", mode, 1); }

    InstalledUi installed;
    TestHost host;
    LinkOptions options;
    CommsSession session{host, options};
};

const FailureCase kFailures[] = {
    {"toolong", true, "The link to the devices was lost. The designer is now offline.", "comms sent a frame longer than 256 bytes"},
    {"garbage", true, "The link to the devices was lost. The designer is now offline.", "comms "},
    {"garbagefirst", true, "The link to the devices was lost. The designer is now offline.",
     "comms sent a frame longer than 256 bytes"},
    {"crash", true, "The link to the devices was lost. The designer is now offline.", "comms ended unexpectedly"},
    {"error", true, "The link to the devices was lost. The designer is now offline.", "comms reported: serial port missing"},
    {"silent", false, "Could not start comms.", "did not signal that it was ready within 3000 ms",
     std::chrono::milliseconds(3000)},
    {"exit", false, "Could not start comms.", "did not signal that it was ready"},
};

/// The state letter of a process's main thread ("R" running, "S" sleeping...); empty once gone.
std::string ProcessState(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The name in brackets may hold spaces; the state follows its closing bracket.
    const std::size_t closing = line.rfind(')');
    return closing == std::string::npos || closing + 2 >= line.size() ? std::string() : line.substr(closing + 2, 1);
}

std::string ReadLog(const CommsSession& session)
{
    std::ifstream in(session.LogPath());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace

TEST_P(MisbehavingChild, EndsTheLinkWithTheReport)
{
    const FailureCase& failure = GetParam();
    StartWithMode(failure.mode);
    LinkOptions linkOptions;
    linkOptions.startWait = failure.startWait;
    CommsSession link{host, linkOptions};
    host.session = &link;
    bool online = link.StartComms();
    ASSERT_EQ(online, failure.startsOnline) << ReadLog(link);
    pid_t child = online ? link.Client()->ProcessId() : -1;
    if (online) {
        // Something for a process that only acts once spoken to.
        DeviceMessage search(kBroadcastHandle, 0x100000, kMsgSearch, nullptr, 0);
        CommsEndpoint::Route(CommsEndpoint::kLinkId, search);
        ASSERT_TRUE(PumpUntil(installed.ui, [&] { return !link.IsOnline(); }));
        EXPECT_TRUE(ProcessGone(child));
        EXPECT_EQ(host.stopped, 1);
    }
    EXPECT_FALSE(link.IsOnline());
    ASSERT_EQ(installed.ui.Boxes().size(), 1u);
    EXPECT_EQ(installed.ui.Boxes()[0].text, failure.boxText);
    EXPECT_EQ(installed.ui.Boxes()[0].style, platform::kMbOk | platform::kMbIconWarning);
    EXPECT_NE(ReadLog(link).find(failure.logText), std::string::npos) << ReadLog(link);
    // Later reports of the dead link change nothing.
    installed.ui.RunPosted();
    EXPECT_EQ(installed.ui.Boxes().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Modes, MisbehavingChild, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.mode); });

TEST_F(MisbehavingChild, ProgramThatCannotBeStartedLeavesTheDesignerOffline)
{
    host.Profile().WriteString("Communications", "Port1", "/nonexistent/folder/comms");
    EXPECT_FALSE(session.StartComms());
    EXPECT_FALSE(session.IsOnline());
    ASSERT_EQ(installed.ui.Boxes().size(), 1u);
    EXPECT_EQ(installed.ui.Boxes()[0].text.rfind("Could not start comms\n", 0), 0u);
    EXPECT_EQ(host.started, 0);
    EXPECT_NE(ReadLog(session).find("could not start "), std::string::npos)
        << ReadLog(session);
}

TEST_F(MisbehavingChild, ShortFramesAreIgnoredAndTheLinkGoesOn)
{
    StartWithMode("short");
    ASSERT_TRUE(session.StartComms());
    ASSERT_TRUE(PumpUntil(installed.ui, [&] { return !host.received.empty(); }));
    ASSERT_EQ(host.received.size(), 1u);
    EXPECT_EQ(host.received[0].Type(), 42u);
    EXPECT_TRUE(session.IsOnline());
    // The busy code sent to every endpoint reset the ready event (and made no device message);
    // code 5 and a status frame without a code changed nothing after it.
    EXPECT_FALSE(session.Client()->Ready().IsSet());
    session.StopComms();
    EXPECT_TRUE(installed.ui.Boxes().empty());
}

TEST_F(MisbehavingChild, ZeroLengthFrameEndsTheReaderQuietly)
{
    StartWithMode("zerolength");
    ASSERT_TRUE(session.StartComms());
    ASSERT_TRUE(PumpUntil(installed.ui, [&] { return !host.received.empty(); }));
    // Whatever follows the zero-length frame is never read; the link stays until stopped.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    installed.ui.RunPosted();
    ASSERT_EQ(host.received.size(), 1u);
    EXPECT_EQ(host.received[0].Type(), 40u);
    EXPECT_TRUE(session.IsOnline());
    const pid_t child = session.Client()->ProcessId();
    session.StopComms();
    EXPECT_TRUE(ProcessGone(child));
    EXPECT_TRUE(installed.ui.Boxes().empty());
}

TEST_F(MisbehavingChild, ALinkFailingWhileItsSessionIsDestroyedReportsNothing)
{
    // The reader's failure report and the session's destruction meet on the session's liveness
    // token; the report must find the session gone, not race with it (seen under ThreadSanitizer).
    StartWithMode("toolong");
    auto doomed = std::make_unique<CommsSession>(host, options);
    ASSERT_TRUE(doomed->StartComms());
    // The reader has failed and posted its report, which now waits for the session.
    ASSERT_TRUE(WaitUntil([&] { return installed.ui.PostedCount() > 0; }));
    doomed.reset();
    installed.ui.RunPosted();
    EXPECT_TRUE(installed.ui.Boxes().empty());
}

// A process stopped by a signal (or stuck) at any moment, also in the middle of a change of an
// event, must not hang the designer: stopping the link kills it after its grace period and
// returns. Stopped at random moments, many times over.
TEST(FrozenChild, StoppingTheLinkIsBoundedWhenTheProcessIsStopped)
{
    InstalledUi installed;
    TestHost host;
    LinkOptions options = [] {
        LinkOptions quick;  // short waits, so that many stops fit in the test
        quick.frameWait = std::chrono::milliseconds(300);
        quick.exitGrace = std::chrono::milliseconds(250);
        return quick;
    }();
    // What is under test is the stopped process; the pause an endpoint keeps before it leaves
    // the registry (three endpoints, half a second each) would only make every attempt slower.
    struct NoRetirePause {
        std::chrono::milliseconds before = CommsEndpoint::SetRetirePause(std::chrono::milliseconds(0));
        ~NoRetirePause() { CommsEndpoint::SetRetirePause(before); }
    } noRetirePause;
    CommsSession session{host, options};
    host.session = &session;
    host.Profile().WriteString("Communications", "Port1", KORVALIN_MISBEHAVING_COMMS_PATH);
    ::setenv("KORVALIN_TEST_CHILD_MODE", "hammer", 1);
    for (int attempt = 0; attempt < 16; ++attempt) {
        SCOPED_TRACE(attempt);
        ASSERT_TRUE(session.StartComms());
        const pid_t child = session.Client()->ProcessId();
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + 3 * attempt));
        // Running its loop (a loaded machine may not have let it get there yet): a process
        // that ended, or one stopped before its loop, would prove nothing.
        std::string state;
        ASSERT_TRUE(WaitUntil([&] { return (state = ProcessState(child)) == "R"; })) << state;
        ASSERT_EQ(::kill(child, SIGSTOP), 0);

        // A watchdog frees a hung stop (a killed holder releases what it held) and says so.
        std::atomic<bool> stopped{false}, rescued{false};
        std::thread watchdog([&] {
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!stopped && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!stopped) {
                rescued = true;
                ::kill(child, SIGKILL);
            }
        });
        session.StopComms();
        stopped = true;
        watchdog.join();
        EXPECT_FALSE(rescued) << "stopping the link hung on the stopped process";
        EXPECT_TRUE(ProcessGone(child));
        EXPECT_FALSE(session.IsOnline());
        installed.ui.RunPosted();
    }
}
