// Guards the clean ending of a program asked to end: SIGTERM and SIGINT must reach the
// program's own code instead of killing it, and the old handlers come back afterwards.
#include "platform/TerminationSignals.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>

using namespace korvalin::platform;
using namespace std::chrono_literals;

TEST(TerminationSignals, TermAndIntReachTheWatcherAndTheOldHandlersReturn)
{
    struct sigaction before = {};
    ::sigaction(SIGTERM, nullptr, &before);
    {
        std::atomic<int> heard{0};
        TerminationSignalWatcher watcher([&](int number) { heard = number; });
        ASSERT_TRUE(watcher.IsWatching());
        TerminationSignalWatcher second([](int) {});
        EXPECT_FALSE(second.IsWatching()) << "one watcher at a time";
        for (int number : {SIGTERM, SIGINT}) {
            heard = 0;
            ASSERT_EQ(::raise(number), 0);
            auto end = std::chrono::steady_clock::now() + 20s;
            while (heard == 0 && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(5ms);
            EXPECT_EQ(heard, number);
        }
    }
    struct sigaction after = {};
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}
