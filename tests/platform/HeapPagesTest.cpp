// Guards the settings a program is started again with for a heap of huge pages: the user's own
// settings are kept, and a choice already made about the heap's pages is never overridden (which
// is also what keeps the program from starting itself again and again).
#include "platform/HeapPages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using korvalin::platform::TunablesWithHugePageHeap;

TEST(HeapPagesTest, TheHugePageSettingJoinsTheUsersOwnAndNeverOverridesAChoiceMade)
{
    struct Case {
        const char* started;
        std::optional<std::string> restarted;
    };
    const Case cases[] = {
        {nullptr, "glibc.malloc.hugetlb=1"},
        {"", "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.check=3", "glibc.malloc.check=3:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.hugetlb=1", std::nullopt},
        {"glibc.malloc.hugetlb=0", std::nullopt},
        {"glibc.malloc.mmap_threshold=4096:glibc.malloc.hugetlb=2", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.started ? c.started : "(not set)");
        EXPECT_EQ(TunablesWithHugePageHeap(c.started), c.restarted);
        // Started again with what it was given, the program asks for nothing more.
        if (c.restarted)
            EXPECT_EQ(TunablesWithHugePageHeap(c.restarted->c_str()), std::nullopt);
    }
}
