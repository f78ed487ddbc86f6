// Guards the process pieces of the platform layer the link stands on: events shared by name
// between processes, a child on two pipes that is always reaped, and writes to a child that
// has gone failing instead of killing the program with SIGPIPE.
#include "platform/ChildProcess.h"
#include "platform/NamedEvent.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace korvalin::platform;
using namespace std::chrono_literals;

namespace {
std::string UniqueName(const char* base)
{
    return "kvtest" + std::to_string(::getpid()) + base;
}
}  // namespace

TEST(NamedEvent, SharedBetweenProcessesByName)
{
    const std::string name = UniqueName("a");  // before the fork: the child has another id
    auto created = NamedEvent::Create(name);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(NamedEvent::Create(name), nullptr);  // the name is taken
    EXPECT_FALSE(created->Wait(10ms));

    pid_t child = ::fork();
    if (child == 0) {
        auto opened = NamedEvent::Open(name);
        if (opened)
            opened->Set();
        ::_exit(opened ? 0 : 1);
    }
    EXPECT_TRUE(created->Wait(30000ms));
    EXPECT_TRUE(created->IsSet());  // manual reset: stays set
    created->Reset();
    EXPECT_FALSE(created->IsSet());
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);

    std::string error;
    created.reset();  // the creator takes the name with it
    EXPECT_EQ(NamedEvent::Open(name, &error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST(ChildProcess, PipesBothWaysThenReaped)
{
    ChildProcess child;
    std::string error;
    ASSERT_TRUE(child.Start({"/bin/cat", {"cat"}, "/", {}}, error)) << error;
    const char text[] = "ping";
    EXPECT_EQ(WritePipeFully(child.InputFd(), text, 4, 1000ms), PipeResult::Ok);
    char echo[4] = {};
    EXPECT_EQ(ReadPipe(child.OutputFd(), echo, 4, nullptr), 4);
    EXPECT_EQ(std::string(echo, 4), "ping");
    pid_t pid = child.Pid();
    child.Stop(2000ms);  // cat ends on end of input
    EXPECT_NE(::kill(pid, 0), 0);
}

TEST(ChildProcess, StartFailureAndGoneChild)
{
    ChildProcess missing;
    std::string error;
    EXPECT_FALSE(missing.Start({"/nonexistent/program", {}, {}, {}}, error));
    EXPECT_FALSE(error.empty());

    ChildProcess quitter;
    ASSERT_TRUE(quitter.Start({"/bin/true", {"true"}, {}, {}}, error));
    EXPECT_TRUE(quitter.WaitForExit(30000ms));
    // Its input has no reader left: the write fails without a signal.
    EXPECT_EQ(WritePipeFully(quitter.InputFd(), "x", 1, 100ms), PipeResult::Failed);

    ChildProcess sleeper;
    ASSERT_TRUE(sleeper.Start({"/bin/sleep", {"sleep", "30"}, {}, {}}, error));
    pid_t pid = sleeper.Pid();
    sleeper.Stop(50ms);  // does not end on its own: killed and reaped
    EXPECT_NE(::kill(pid, 0), 0);
}
