// Guards the clean-up of link events left by a designer that was killed: names of a process
// that has gone are removed at the next start, names of running processes stay.
#include "online/LinkFrame.h"
#include "online/StaleLinkEvents.h"
#include "platform/NamedEvent.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvalin;

TEST(StaleLinkEvents, NamesOfAProcessThatHasGoneAreRemoved)
{
    pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0)
        ::_exit(0);
    int status = 0;
    ASSERT_EQ(::waitpid(gone, &status, 0), gone);  // reaped: no process has that id now

    const std::string stale = "kv" + std::to_string(gone) + "-0-" + kEventRunning;
    const std::string live = "kv" + std::to_string(::getpid()) + "-9999-" + kEventRunning;
    const std::string other = "kvx" + std::to_string(gone) + "-0-" + kEventRunning;  // not a link's name
    auto staleEvent = platform::NamedEvent::Create(stale);
    auto liveEvent = platform::NamedEvent::Create(live);
    auto otherEvent = platform::NamedEvent::Create(other);
    ASSERT_TRUE(staleEvent && liveEvent && otherEvent);

    // Tests running beside this one start links too, and each start removes stale names: the
    // name may be gone before this call, so what is checked is which names are left.
    RemoveStaleLinkEvents();
    EXPECT_EQ(platform::NamedEvent::Open(stale), nullptr);
    EXPECT_NE(platform::NamedEvent::Open(live), nullptr);
    EXPECT_NE(platform::NamedEvent::Open(other), nullptr);
}
