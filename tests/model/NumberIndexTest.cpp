// Guards the number index across its array rebuilds: a stale or mis-sized array finds the
// wrong object or none once a design holds more than a few hundred numbered objects.
#include "model/NumberIndex.h"
#include "model/Possession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace korvalin {
namespace {

class NumberIndexTest : public ::testing::Test {
protected:
    Possession* Make(std::uint32_t number)
    {
        auto p = std::make_unique<Possession>();
        p->SetNumber(number, true);
        objects.push_back(std::move(p));
        return objects.back().get();
    }
    /// Scrambled, distinct numbers, some with the top bit set.
    static std::uint32_t NumberFor(int i) { return static_cast<std::uint32_t>(i) * 2654435761u; }

    std::vector<std::unique_ptr<Possession>> objects;
    NumberIndex index;  // declared last: emptied (keeping the objects) before they go
};

TEST_F(NumberIndexTest, ObjectsAppendedInOneGoAnswerAsThoughInsertedOneByOne)
{
    // The same objects go into two indexes, one by one into the first and appended in one go
    // into the second, with holes in the sorted part, numbers among the sorted ones (enough to
    // be sorted by their digits), clashes with sorted and with appended numbers, and
    // look-ups, removals and counts while objects are still appended.
    NumberIndex appended;
    std::vector<Possession*> clashesOne, clashesAppended;
    appended.SetClashHandler([&clashesAppended](Possession* object) { clashesAppended.push_back(object); });
    for (int i = 0; i < 2000; ++i) {
        Possession* p = Make(NumberFor(i) | 0x80000000u);
        ASSERT_TRUE(index.Insert(p));
        ASSERT_TRUE(appended.Insert(p));
    }
    appended.ForEachInOrder([](Possession*) {});
    index.ForEachInOrder([](Possession*) {});
    for (std::size_t i = 0; i < 2000; i += 7) {
        ASSERT_TRUE(index.Remove(objects[i].get(), kListKeep));
        ASSERT_TRUE(appended.Remove(objects[i].get(), kListKeep));
    }
    auto insertBoth = [&](Possession* p) {
        if (!index.Insert(p))
            clashesOne.push_back(p);
        appended.InsertDeferred(p);
    };
    for (int i = 2000; i < 3500; ++i) {
        // Among the sorted ones, all of which are in the upper half: those below the new ones
        // keep their place in the sorted part, which has holes, the others move.
        insertBoth(Make((NumberFor(i) >> (i % 2)) | 0xC0000000u));
        if (i % 100 == 0)
            insertBoth(Make(objects[static_cast<std::size_t>(i - 1990)]->GetNumber()));  // clashes with a sorted one
        if (i == 2600)
            insertBoth(Make(objects[objects.size() - 300]->GetNumber()));  // with an appended one
        if (i == 2700) {
            Possession* earlier = objects[objects.size() - 50].get();
            ASSERT_EQ(appended.Find(earlier->GetNumber()), index.Find(earlier->GetNumber()));
            ASSERT_EQ(appended.GetCount(), index.GetCount());
        }
        if (i == 3100)
            ASSERT_EQ(appended.Remove(objects[objects.size() - 20].get(), kListKeep),
                      index.Remove(objects[objects.size() - 20].get(), kListKeep));
    }
    EXPECT_EQ(appended.GetCount(), index.GetCount());
    EXPECT_EQ(clashesAppended, clashesOne);
    EXPECT_GE(clashesOne.size(), 14u);
    for (const auto& object : objects)
        ASSERT_EQ(appended.Find(object->GetNumber()), index.Find(object->GetNumber())) << object->GetNumber();
    std::vector<Possession*> walkedOne, walkedAppended;
    index.ForEachInOrder([&walkedOne](Possession* object) { walkedOne.push_back(object); });
    appended.ForEachInOrder([&walkedAppended](Possession* object) { walkedAppended.push_back(object); });
    EXPECT_EQ(walkedAppended, walkedOne);
    EXPECT_TRUE(std::is_sorted(walkedOne.begin(), walkedOne.end(),
                               [](const Possession* a, const Possession* b) { return a->GetNumber() < b->GetNumber(); }));
    for (const auto& object : objects)
        ASSERT_EQ(appended.Find(object->GetNumber()), index.Find(object->GetNumber())) << object->GetNumber();
    appended.RemoveAll(kListKeep);
    index.RemoveAll(kListKeep);
}

TEST_F(NumberIndexTest, CapacityFollowsTheCountInStepsOf500)
{
    struct Step {
        int count;
        int capacity;
    };
    const Step steps[] = {{1, 500}, {499, 500}, {500, 1000}, {1200, 1500}};
    int added = 0;
    for (const Step& s : steps) {
        while (added < s.count)
            ASSERT_TRUE(index.Insert(Make(NumberFor(added++))));
        EXPECT_EQ(index.GetCapacity(), s.capacity) << s.count;
    }
    for (int i = 0; i < added; ++i)
        ASSERT_EQ(index.Find(NumberFor(i)), objects[static_cast<std::size_t>(i)].get()) << i;

    // Removing keeps the array; the next insertion shrinks it once fewer than 500 remain.
    for (int i = 0; i < 702; ++i)
        ASSERT_TRUE(index.Remove(objects[static_cast<std::size_t>(i)].get(), kListKeep));
    EXPECT_EQ(index.GetCapacity(), 1500);
    EXPECT_EQ(index.Find(NumberFor(0)), nullptr);
    ASSERT_TRUE(index.Insert(Make(7)));
    EXPECT_EQ(index.GetCapacity(), 500);
    for (int i = 702; i < 1200; ++i)
        ASSERT_EQ(index.Find(NumberFor(i)), objects[static_cast<std::size_t>(i)].get()) << i;
    index.RemoveAll(kListKeep);
}

TEST_F(NumberIndexTest, OrderAndLookUpsHoldWhileNewNumbersWaitBesideTheArray)
{
    // Enough insertions that some numbers sit in the sorted array and others wait to be
    // merged into it; removals take from both.
    const int total = 5000;
    for (int i = 0; i < total; ++i)
        ASSERT_TRUE(index.Insert(Make(NumberFor(i))));
    for (int i = 0; i < total; i += 3)
        ASSERT_TRUE(index.Remove(objects[static_cast<std::size_t>(i)].get(), kListKeep)) << i;
    for (int i = 0; i < total; ++i) {
        Possession* expected = i % 3 == 0 ? nullptr : objects[static_cast<std::size_t>(i)].get();
        ASSERT_EQ(index.Find(NumberFor(i)), expected) << i;
    }
    EXPECT_FALSE(index.Insert(Make(NumberFor(1))));
    std::uint32_t previous = 0;
    int walked = 0;
    index.ForEachInOrder([&](Possession* object) {
        const std::uint32_t number = object->GetNumber();
        EXPECT_TRUE(walked == 0 || number > previous) << walked;
        previous = number;
        ++walked;
    });
    EXPECT_EQ(walked, index.GetCount());
    EXPECT_EQ(walked, total - (total + 2) / 3);
    index.RemoveAll(kListKeep);
}

TEST_F(NumberIndexTest, RoomReservedAheadChangesNoAnswer)
{
    // A hint below, at and far above what comes, given once some numbers are in already.
    for (std::size_t hint : {10u, 3000u, 100000u}) {
        NumberIndex reserved;
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE(reserved.Insert(Make(NumberFor(i))));
        reserved.Reserve(hint);
        for (int i = 100; i < 3100; ++i)
            ASSERT_TRUE(reserved.Insert(Make(NumberFor(i)))) << hint << " " << i;
        EXPECT_FALSE(reserved.Insert(Make(NumberFor(50)))) << hint;
        for (int i = 0; i < 3100; i += 2)
            ASSERT_TRUE(reserved.Remove(objects[objects.size() - 3101 + static_cast<std::size_t>(i)].get(), kListKeep));
        for (int i = 0; i < 3100; ++i) {
            Possession* expected = i % 2 ? objects[objects.size() - 3101 + static_cast<std::size_t>(i)].get() : nullptr;
            ASSERT_EQ(reserved.Find(NumberFor(i)), expected) << hint << " " << i;
        }
        EXPECT_EQ(reserved.GetCount(), 1550) << hint;
        EXPECT_EQ(reserved.GetCapacity(), 2000) << hint;
        reserved.RemoveAll(kListKeep);
    }
}

TEST_F(NumberIndexTest, RemovalsAmongCollidingNumbersLoseNoOther)
{
    // Random numbers collide in the hash table; removals from the middle of a probe run must
    // leave every later number of the run findable. Half the objects are sorted into the list
    // (walked) before the removals, half still wait.
    std::mt19937 random(7);
    std::vector<Possession*> live;
    for (int i = 0; i < 3000; ++i) {
        Possession* p = Make(static_cast<std::uint32_t>(random()));
        if (index.Insert(p))
            live.push_back(p);
        if (i == 1500) {
            int sorted = 0;
            index.ForEachInOrder([&sorted](Possession*) { ++sorted; });
            ASSERT_GT(sorted, 0);
        }
    }
    std::shuffle(live.begin(), live.end(), random);
    const std::size_t kept = live.size() / 3;
    for (std::size_t i = kept; i < live.size(); ++i)
        ASSERT_TRUE(index.Remove(live[i], kListKeep)) << i;
    for (std::size_t i = 0; i < live.size(); ++i)
        ASSERT_EQ(index.Find(live[i]->GetNumber()), i < kept ? live[i] : nullptr) << i;
    std::vector<std::uint32_t> walked;
    index.ForEachInOrder([&walked](Possession* object) { walked.push_back(object->GetNumber()); });
    std::vector<std::uint32_t> expected;
    for (std::size_t i = 0; i < kept; ++i)
        expected.push_back(live[i]->GetNumber());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(walked, expected);
    EXPECT_EQ(index.GetCount(), static_cast<std::int32_t>(kept));
    index.RemoveAll(kListKeep);
}

TEST_F(NumberIndexTest, ThousandEntriesNeverShrink)
{
    for (int i = 0; i < 600; ++i)
        index.Insert(Make(NumberFor(i)));
    EXPECT_EQ(index.GetCapacity(), 1000);
    for (int i = 0; i < 590; ++i)
        index.Remove(objects[static_cast<std::size_t>(i)].get(), kListKeep);
    index.Insert(Make(3));
    EXPECT_EQ(index.GetCapacity(), 1000);
    index.RemoveAll(kListKeep);
}

TEST_F(NumberIndexTest, AWalkSurvivesRemovalsAndInsertionsBeneathIt)
{
    // What a visitor does to the index (a shutdown's owners let go of objects, a receiver
    // registers new ones) must neither skip a live object nor hand over a removed one.
    for (std::uint32_t n = 0; n < 4000; n += 10)
        ASSERT_TRUE(index.Insert(Make(n)));
    std::vector<std::uint32_t> walked;
    std::vector<std::uint32_t> nested;
    index.ForEachInOrder([&](Possession* object) {
        const std::uint32_t number = object->GetNumber();
        walked.push_back(number);
        if (Possession* next = index.Find(number + 10)) {
            ASSERT_TRUE(index.Remove(next, kListKeep));
        }
        if (number % 40 == 0) {
            ASSERT_TRUE(index.Remove(object, kListKeep));
        }
        ASSERT_TRUE(index.Insert(Make(number + 5)));  // not visited: it comes during the walk
        if (number == 2000)
            index.ForEachInOrder([&nested](Possession* inner) { nested.push_back(inner->GetNumber()); });
    });
    std::vector<std::uint32_t> expected;
    std::vector<std::uint32_t> expectedAfter;
    for (std::uint32_t n = 0; n < 4000; n += 20) {
        expected.push_back(n);
        if (n % 40)
            expectedAfter.push_back(n);
        expectedAfter.push_back(n + 5);
    }
    EXPECT_EQ(walked, expected);
    // The walk inside sees the index as it stands, the waiting newcomers sorted in: 50 kept
    // below 2000, 198 untouched above 2010 and 101 newcomers.
    EXPECT_TRUE(std::is_sorted(nested.begin(), nested.end()));
    EXPECT_EQ(nested.size(), 349u);
    EXPECT_NE(std::find(nested.begin(), nested.end(), 2005u), nested.end());
    std::sort(expectedAfter.begin(), expectedAfter.end());
    std::vector<std::uint32_t> after;
    index.ForEachInOrder([&after](Possession* object) { after.push_back(object->GetNumber()); });
    EXPECT_EQ(after, expectedAfter);
    EXPECT_EQ(index.GetCount(), 300);
    for (std::uint32_t n : after)
        ASSERT_EQ(index.Find(n)->GetNumber(), n);
    index.RemoveAll(kListKeep);
}

TEST_F(NumberIndexTest, UnsignedOrderAndDuplicates)
{
    for (std::uint32_t n : {0x80000001u, 5u, 0xFFFFFFFFu, 0u, 70000u})
        ASSERT_TRUE(index.Insert(Make(n)));
    EXPECT_FALSE(index.Insert(Make(5)));  // the number is taken: nothing inserted
    EXPECT_EQ(index.GetCount(), 5);
    std::vector<std::uint32_t> order;
    index.ForEachInOrder([&order](Possession* object) { order.push_back(object->GetNumber()); });
    EXPECT_EQ(order, (std::vector<std::uint32_t>{0u, 5u, 70000u, 0x80000001u, 0xFFFFFFFFu}));
    EXPECT_FALSE(index.Remove(objects.back().get(), kListKeep));  // same number, other object
    EXPECT_EQ(index.Find(5), objects[1].get());
    index.RemoveAll(kListKeep);
}

}  // namespace
}  // namespace korvalin
