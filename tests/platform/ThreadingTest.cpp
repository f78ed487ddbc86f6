// Guards events: manual reset stays set for every waiter, auto reset lets one through, and a
// wait times out instead of hanging.
#include "platform/Threading.h"

#include <atomic>
#include <gtest/gtest.h>

using namespace korvalin::platform;
using namespace std::chrono_literals;

TEST(Event, ManualAndAutoReset)
{
    Event manual(true);
    EXPECT_FALSE(manual.Wait(10ms));
    manual.Set();
    EXPECT_TRUE(manual.Wait(0ms));
    EXPECT_TRUE(manual.Wait(0ms));
    manual.Reset();
    EXPECT_FALSE(manual.IsSet());

    Event automatic(false, true);
    EXPECT_TRUE(automatic.Wait(0ms));
    EXPECT_FALSE(automatic.Wait(0ms));
}

TEST(Event, WakesAWaitingThread)
{
    Event ready(true);
    std::atomic<bool> woke{false};
    std::thread t = StartThread([&] {
        woke = ready.Wait(5000ms);
    }, ThreadPriority::BelowNormal);
    ready.Set();
    t.join();
    EXPECT_TRUE(woke);

    RecursiveMutex m;
    std::lock_guard outer(m);
    std::lock_guard inner(m);  // the same thread may take it again
}
