// Guards the list's cursor and delete-mode contract: a wrong cursor after a removal or a move
// makes every walk in the model skip or repeat elements, and a wrong mode leaks or double-frees.
#include "model/CLinkedList.h"
#include "model/CStringList.h"
#include "model/TLinkedList.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace korvalin {
namespace {

/// Counts its live instances so tests see exactly what a removal freed.
struct Tracked {
    // One counter serves the whole program, so a test that checks it must start from zero. A
    // copied Tracked would skip the counting constructor yet still lower the count when destroyed,
    // so payloads are handled by pointer only.
    static int live;
    explicit Tracked(int v) : value(v) { ++live; }
    virtual ~Tracked() { --live; }
    int value;
};
int Tracked::live = 0;

using IntList = TDirectLinkedList<std::int32_t, CIntegerNode>;

// On a new list this leaves the cursor on the first value: the first AddTail makes its node
// current and the later ones do not move it.
void Fill(IntList& list, std::initializer_list<int> values)
{
    for (int v : values)
        list.AddTail(v);
}

// The walk uses the list's own cursor, so the current node is saved and put back for the cursor
// checks that often follow. The at-end flag is not saved, so test that flag before calling this.
std::vector<int> Contents(IntList& list)
{
    std::vector<int> out;
    CListNode* saved = list.GetCurrentNode();
    for (list.First(); list.IsValid(); list.Next())
        out.push_back(list.GetCurrent());
    list.SetCurrentNode(saved);
    return out;
}

class CLinkedListOwnershipTest : public ::testing::Test {
protected:
    void SetUp() override { Tracked::live = 0; }
    // Runs after the test body has ended and its local lists are destroyed, so what a list
    // destructor frees, or fails to free, is counted too.
    void TearDown() override { EXPECT_EQ(Tracked::live, 0) << "a payload leaked"; }
};

TEST(CLinkedListTest, EmptyListCursor)
{
    IntList list;
    EXPECT_EQ(list.First(), 0);
    EXPECT_TRUE(list.IsAtEnd());
    EXPECT_FALSE(list.IsValid());
    // An integer list answers 0 when it has no current node, the same as for a stored 0. IsValid
    // tells the two apart.
    EXPECT_EQ(list.GetCurrent(), 0);
    EXPECT_EQ(list.RemoveCurrent(kListFree), 0);
    EXPECT_EQ(list.RemoveHead(kListFree), 0);
    EXPECT_EQ(list.GoToIndex(0), 0);
    EXPECT_EQ(list.MoveCurrentUp(), 0);
    TDirectLinkedList<Tracked> objects;
    EXPECT_EQ(objects.GetCurrent(), nullptr);
}

TEST(CLinkedListTest, MovingPastEitherEndSetsAtEndAndStays)
{
    IntList list;
    Fill(list, {1, 2, 3});
    list.Last();
    EXPECT_EQ(list.Next(), 0);
    EXPECT_TRUE(list.IsAtEnd());
    // Moving off the end only sets a flag. The cursor node is still the tail, so its payload can
    // still be read.
    EXPECT_EQ(list.GetCurrent(), 3);
    list.First();
    // The same flag marks running off the front, with the cursor left on the head. The next
    // forward step therefore goes from 1 to 2, not back onto 1, and clears the flag.
    EXPECT_EQ(list--, 0);
    EXPECT_TRUE(list.IsAtEnd());
    EXPECT_EQ(list.GetCurrent(), 1);
    EXPECT_EQ(++list, 1);
    EXPECT_FALSE(list.IsAtEnd());
    EXPECT_EQ(list.GetCurrent(), 2);
}

TEST(CLinkedListTest, SkipAndIndexes)
{
    IntList list;
    Fill(list, {10, 11, 12});
    list.First();
    // A skip of zero succeeds without moving. The skip of two below counts from the current node,
    // so index 0 becomes index 2.
    EXPECT_EQ(list.Skip(0), 1);
    EXPECT_EQ(list.GetCurrent(), 10);
    EXPECT_EQ(list.Skip(2), 1);
    EXPECT_EQ(list.GetCurrentIndex(), 2);
    EXPECT_EQ(list.GoToIndex(1), 1);
    EXPECT_EQ(list.GetCurrent(), 11);
    // A negative index is taken as the head and succeeds. An index past the last one fails and
    // stops on the tail with at-end set, as with 3 in a list of three.
    EXPECT_EQ(list.GoToIndex(-4), 1);
    EXPECT_EQ(list.GetCurrent(), 10);
    EXPECT_EQ(list.GoToIndex(3), 0);
    EXPECT_TRUE(list.IsAtEnd());
    EXPECT_EQ(list.GetCurrent(), 12);
}

TEST(CLinkedListTest, AddingMovesTheCursorOnlyIntoAnEmptyList)
{
    IntList list;
    list.AddTail(1);
    EXPECT_EQ(list.GetCurrent(), 1);
    list.AddTail(2);
    list.AddHead(0);
    EXPECT_EQ(list.GetCurrent(), 1);
    // The second argument says whether the cursor moves to the new node. With 0 it stays on 1 and
    // the list becomes 0, 1, 5, 2; the next call passes 1, puts 4 before the 1 and makes it
    // current.
    list.InsertAfter(5, 0);
    EXPECT_EQ(list.GetCurrent(), 1);
    list.InsertBefore(4, 1);
    EXPECT_EQ(list.GetCurrent(), 4);
    EXPECT_EQ(Contents(list), (std::vector<int>{0, 4, 1, 5, 2}));
    IntList empty;
    // Even with 0 as second argument the new node becomes current here, because an empty list has
    // no other node for the cursor.
    empty.InsertBefore(9, 0);
    EXPECT_EQ(empty.GetCurrent(), 9);
    EXPECT_EQ(empty.GetHeadNode(), empty.GetTailNode());
    EXPECT_TRUE(list.Verify());
}

// Which node the cursor lands on after removing the current one, from each position.
TEST(CLinkedListTest, CursorAfterRemovingCurrent)
{
    struct Case {
        int index;
        std::vector<int> left;
        int cursor;
    };
    // The cursor goes to the node after the removed one, or back to the new tail if there is none.
    // Removing index 1 takes out 2 and lands on 3; removing index 2 takes out 3 and lands on 2.
    const Case cases[] = {{0, {2, 3}, 2}, {1, {1, 3}, 3}, {2, {1, 2}, 2}};
    for (const Case& c : cases) {
        IntList list;
    Fill(list, {1, 2, 3});
        list.GoToIndex(c.index);
        EXPECT_EQ(list.RemoveCurrent(kListOwnMode), 1);
        EXPECT_EQ(Contents(list), c.left) << c.index;
        EXPECT_EQ(list.GetCurrent(), c.cursor) << c.index;
        EXPECT_TRUE(list.Verify());
    }
}

TEST(CLinkedListTest, RemovingTheOnlyNodeEmptiesAndKeepsAtEnd)
{
    IntList list;
    Fill(list, {7});
    list.Next();  // sets at-end on the tail
    EXPECT_EQ(list.RemoveCurrent(kListKeep), 1);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetCurrentNode(), nullptr);
    EXPECT_EQ(list.GetHeadNode(), nullptr);
    EXPECT_EQ(list.GetTailNode(), nullptr);
    // The flag was set by the Next above. Removal does not clear it, even when no node is left.
    EXPECT_TRUE(list.IsAtEnd());
}

TEST(CLinkedListTest, RemovingWalkVisitsEveryNodeOnce)
{
    IntList list;
    Fill(list, {1, 2, 3, 4, 5, 6});
    std::vector<int> visited;
    list.First();
    while (list.IsValid()) {
        visited.push_back(list.GetCurrent());
        // A removal already puts the cursor on the following node, so calling Next as well would
        // skip one. When 6 is removed the cursor falls back to 5, which is odd, so Next sets
        // at-end and the loop stops.
        if (list.GetCurrent() % 2 == 0)
            list.RemoveCurrent(kListKeep);
        else
            list.Next();
    }
    // Removing the tail leaves the cursor on the new tail, which is tested once more.
    EXPECT_EQ(visited, (std::vector<int>{1, 2, 3, 4, 5, 6, 5}));
    EXPECT_EQ(Contents(list), (std::vector<int>{1, 3, 5}));
}

TEST(CLinkedListTest, RemoveHeadAndTailKeepTheCursor)
{
    IntList list;
    Fill(list, {1, 2, 3, 4});
    // The cursor is on 2, so the first head and tail removals take 1 and 4, neither of them
    // current.
    list.GoToIndex(1);
    EXPECT_EQ(list.RemoveHead(kListKeep), 1);
    EXPECT_EQ(list.RemoveTail(kListKeep), 1);
    EXPECT_EQ(list.GetCurrent(), 2);
    EXPECT_EQ(Contents(list), (std::vector<int>{2, 3}));
    EXPECT_EQ(list.RemoveHead(kListKeep), 1);  // the current node: the cursor follows
    EXPECT_EQ(list.GetCurrent(), 3);
}

TEST(CLinkedListTest, MovesRelinkAndKeepTheCursorOnTheMovedNode)
{
    struct Case {
        int index;
        int (CLinkedList::*move)();
        std::vector<int> after;
    };
    // Moving up from the head or down from the tail changes nothing but still reports 1, so the
    // return value does not tell whether the order changed.
    const Case cases[] = {
        {2, &CLinkedList::MoveCurrentUp, {1, 3, 2, 4}},   {1, &CLinkedList::MoveCurrentUp, {2, 1, 3, 4}},
        {0, &CLinkedList::MoveCurrentUp, {1, 2, 3, 4}},   {1, &CLinkedList::MoveCurrentDown, {1, 3, 2, 4}},
        {2, &CLinkedList::MoveCurrentDown, {1, 2, 4, 3}}, {3, &CLinkedList::MoveCurrentDown, {1, 2, 3, 4}},
        {2, &CLinkedList::MoveCurrentToHead, {3, 1, 2, 4}}, {1, &CLinkedList::MoveCurrentToTail, {1, 3, 4, 2}},
    };
    for (const Case& c : cases) {
        IntList list;
    Fill(list, {1, 2, 3, 4});
        list.GoToIndex(c.index);
        // The values are distinct, so the one read before the move identifies the node the cursor
        // must still be on afterwards.
        int moved = list.GetCurrent();
        EXPECT_EQ((list.*c.move)(), 1);
        EXPECT_EQ(Contents(list), c.after) << c.index;
        EXPECT_EQ(list.GetCurrent(), moved);
        EXPECT_TRUE(list.Verify());
    }
}

TEST(CLinkedListTest, OperationsAtACursorRestoredToNullTakeTheHead)
{
    // The save-and-restore idiom: the cursor of an empty list is saved (null), a callee adds
    // nodes, the null cursor is put back. Work at the cursor must then act on the head.
    struct Case {
        const char* what;
        std::function<void(IntList&)> op;
        std::vector<int> after;
    };
    // With the head, 1, taken as current, moving down swaps it with 2 and gives 2, 1, 3, while
    // moving up or to the head leaves the order as it was.
    const Case cases[] = {
        {"insert before", [](IntList& l) { l.InsertBefore(9, 0); }, {9, 1, 2, 3}},
        {"insert after", [](IntList& l) { l.InsertAfter(9, 0); }, {1, 9, 2, 3}},
        {"move up", [](IntList& l) { EXPECT_EQ(l.MoveCurrentUp(), 1); }, {1, 2, 3}},
        {"move down", [](IntList& l) { EXPECT_EQ(l.MoveCurrentDown(), 1); }, {2, 1, 3}},
        {"move to head", [](IntList& l) { EXPECT_EQ(l.MoveCurrentToHead(), 1); }, {1, 2, 3}},
        {"move to tail", [](IntList& l) { EXPECT_EQ(l.MoveCurrentToTail(), 1); }, {2, 3, 1}},
    };
    for (const Case& c : cases) {
        IntList list;
        CListNode* saved = list.GetCurrentNode();
        // Adding the first node makes it current, so the null cursor has to be put back after the
        // fill, not before.
        Fill(list, {1, 2, 3});
        list.SetCurrentNode(saved);
        c.op(list);
        EXPECT_EQ(Contents(list), c.after) << c.what;
        EXPECT_TRUE(list.Verify()) << c.what;
    }
}

TEST(CLinkedListTest, RemoveAllFreesFromTheCursorAndKeepsTheAtEndFlag)
{
    // Static because a local class cannot use the automatic variables of its enclosing function.
    // It therefore outlives each pass and must be cleared before the next.
    static std::vector<int> freed;
    struct Recorder {
        explicit Recorder(int v) : value(v) {}
        virtual ~Recorder() { freed.push_back(value); }
        int value;
    };
    for (bool pastEnd : {false, true}) {
        freed.clear();
        TDirectLinkedList<Recorder> list(kListFree);
        for (int i = 0; i < 4; ++i)
            list.AddTail(new Recorder(i));
        list.GoToIndex(2);
        if (pastEnd) {
            list.Next();
            list.Next();  // past the tail: at-end set, cursor on the tail
        }
        ASSERT_EQ(list.IsAtEnd(), pastEnd);
        list.RemoveAll(kListOwnMode);
        EXPECT_EQ(list.IsAtEnd(), pastEnd) << "removal leaves the at-end flag alone";
        // Each step removes the current node. From index 2 that frees 2, then 3; the cursor falls
        // back to the new tail, so 1 and 0 follow. Starting on the tail it falls back every time:
        // 3, 2, 1, 0.
        EXPECT_EQ(freed, pastEnd ? (std::vector<int>{3, 2, 1, 0}) : (std::vector<int>{2, 3, 1, 0}));
        EXPECT_EQ(list.GetCount(), 0);
    }
    freed.clear();
    TDirectLinkedList<Recorder> list(kListFree);
    list.AddTail(new Recorder(7));
    list.AddTail(new Recorder(8));
    list.SetCurrentNode(nullptr);
    list.RemoveAll(kListOwnMode);  // a cleared cursor starts at the head
    EXPECT_EQ(freed, (std::vector<int>{7, 8}));
}

TEST(CLinkedListTest, AppendListAndTakeOver)
{
    IntList a;
    Fill(a, {1, 2});
    IntList b;
    Fill(b, {3, 4});
    IntList empty;
    a.Last();
    a.AppendList(empty);
    EXPECT_EQ(Contents(a), (std::vector<int>{1, 2}));
    // The nodes change lists and are not copied: b ends up empty, and the cursor of a stays on 2,
    // its old tail.
    a.AppendList(b);
    EXPECT_EQ(Contents(a), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(a.GetCurrent(), 2);
    EXPECT_EQ(b.GetCount(), 0);
    EXPECT_EQ(b.GetHeadNode(), nullptr);
    EXPECT_TRUE(a.Verify());

    IntList c;
    c.AppendList(a);
    EXPECT_EQ(c.GetCurrent(), 1);

    IntList d(kListFree);
    d.TakeOver(empty);  // nothing to take
    EXPECT_EQ(d.GetDeleteMode(), kListFree);
    IntList e;
    Fill(e, {9});
    e.TakeOver(c);  // not empty: nothing happens
    EXPECT_EQ(e.GetCount(), 1);
    d.TakeOver(c);
    EXPECT_EQ(Contents(d), (std::vector<int>{1, 2, 3, 4}));
    // The source's delete mode comes along with its nodes and replaces the kListFree that d was
    // built with. Taking over an empty list, as above, leaves the mode alone.
    EXPECT_EQ(d.GetDeleteMode(), kListKeep);
    EXPECT_EQ(c.GetCount(), 0);
    EXPECT_EQ(c.GetCurrentNode(), nullptr);
}

TEST_F(CLinkedListOwnershipTest, DeleteModesDecideWhatIsFreed)
{
    std::vector<Tracked*> kept;
    {
        TDirectLinkedList<Tracked> owning(kListFree);
        for (int i = 0; i < 3; ++i)
            owning.AddTail(new Tracked(i));
        owning.First();
        kept.push_back(owning.GetCurrent());
        owning.RemoveCurrent(kListKeep);  // an explicit keep wins over the list's own mode
        EXPECT_EQ(Tracked::live, 3);
        owning.RemoveAll(kListOwnMode);
        // Own mode frees the two payloads still in the list. The one removed with kListKeep lives
        // on and now belongs to the test.
        EXPECT_EQ(Tracked::live, 1);
        kept.push_back(new Tracked(3));
        owning.AddTail(kept.back());
        owning.RemoveAll(kListKeep);
        EXPECT_EQ(Tracked::live, 2);
    }
    {
        TDirectLinkedList<Tracked> borrowing;  // mode 0: neither removal nor destructor frees
        for (int i = 0; i < 2; ++i) {
            kept.push_back(new Tracked(i));
            borrowing.AddTail(kept.back());
        }
        borrowing.RemoveHead(kListOwnMode);
    }
    EXPECT_EQ(Tracked::live, 4);
    // Four payloads were taken out without being freed, two from each list, so the test must
    // delete them itself before TearDown checks the count.
    for (Tracked* t : kept)
        delete t;
}

TEST_F(CLinkedListOwnershipTest, ListDestructorFreesInItsOwnMode)
{
    {
        TDirectLinkedList<Tracked> owning(kListFree);
        owning.AddTail(new Tracked(1));
        owning.AddTail(static_cast<Tracked*>(nullptr));  // a null payload is never freed
        owning.AddDeletableObject(new Tracked(2));
        // Only the two Tracked objects show up in the live count. This block is not counted, so a
        // leak of it would not fail the test.
        owning.AddPlainPayload(std::malloc(16));
        owning.AddInteger(5);
        EXPECT_EQ(owning.GetCount(), 5);
    }
}

TEST(CLinkedListTest, IntegerAndStringNodesFreeNothingThroughThePayloadHook)
{
    CStringList strings(kListFree);
    strings.AddTail(std::string("alpha"));
    strings.AddTail(std::string("beta"));
    strings.First();
    strings.RemoveCurrent(kListFree);  // the node's own destructor frees the string
    EXPECT_EQ(strings.GetCurrent(), "beta");
    IntList ints(kListFree);
    ints.AddTail(42);
    ints.RemoveAll(kListFree);
    EXPECT_EQ(ints.GetCount(), 0);
}

TEST(CLinkedListTest, ContainsAndRemovePayload)
{
    IntList list;
    Fill(list, {5, 6, 7});
    list.GoToIndex(1);
    EXPECT_TRUE(list.Contains(6));
    EXPECT_EQ(list.GetCurrentIndex(), 1);
    // The cursor is on index 1 and 5 lies before it, so the search must begin at the head. A hit
    // moves the cursor to the node found; a miss sets at-end.
    EXPECT_TRUE(list.Contains(5));
    EXPECT_EQ(list.GetCurrentIndex(), 0);
    EXPECT_FALSE(list.Contains(8));
    EXPECT_TRUE(list.IsAtEnd());
    list.RemovePayload(6);
    list.RemovePayload(8);
    EXPECT_EQ(Contents(list), (std::vector<int>{5, 7}));

    CStringList strings;
    strings.AddTail(std::string("Gain"));
    strings.AddTail(std::string("gain"));
    strings.AddTail(std::string("Gain"));
    strings.Last();
    EXPECT_TRUE(strings.Contains("Gain"));
    EXPECT_EQ(strings.GetCurrentIndex(), 0);  // from the head, not from the cursor
    EXPECT_FALSE(strings.Contains("GAIN"));
}

/// A class with two views of different payload types over one list.
class TwoViews : public TLinkedList<Tracked>, public TLinkedList<std::int32_t, CIntegerNode> {
public:
    // The list is a virtual base shared by both views, so this most derived class has to construct
    // it and choose its delete mode.
    TwoViews() : CLinkedList(kListFree) {}
};

TEST_F(CLinkedListOwnershipTest, TwoTypedViewsShareOneList)
{
    TwoViews both;
    // Both bases have an AddTail, so each call must name the view it goes through.
    both.TLinkedList<Tracked>::AddTail(new Tracked(1));
    both.TLinkedList<std::int32_t, CIntegerNode>::AddTail(7);
    EXPECT_EQ(both.GetCount(), 2);
    both.First();
    EXPECT_EQ(both.TLinkedList<Tracked>::GetCurrent()->value, 1);
    // A view gives its empty value, 0 or null, for a node of the other kind, so neither view
    // misreads the other's payload.
    EXPECT_EQ((both.TLinkedList<std::int32_t, CIntegerNode>::GetCurrent()), 0);  // not its node
    both.Next();
    EXPECT_EQ((both.TLinkedList<std::int32_t, CIntegerNode>::GetCurrent()), 7);
    EXPECT_EQ(both.TLinkedList<Tracked>::GetCurrent(), nullptr);
}

}  // namespace
}  // namespace korvalin
