// Guards the stored form of object lists and what a failed read leaves behind: a leak or a
// double free of the objects read before the failure.
#include "model/ArchivedObjectList.h"
#include "platform/File.h"

#include <gtest/gtest.h>

namespace korvalin {
namespace {

using platform::Archive;

class Item : public platform::Object {
public:
    static int live;
    Item() { ++live; }
    explicit Item(std::int32_t v) : value(v) { ++live; }
    ~Item() override { --live; }
    static const platform::RuntimeClass& Class()
    {
        static const platform::RuntimeClass c = platform::MakeRuntimeClass<Item>("TestListItem", 1);
        return c;
    }
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    void Serialize(Archive& ar) override
    {
        if (ar.IsStoring())
            ar << value;
        else
            ar >> value;
    }
    std::int32_t value = 0;
};
int Item::live = 0;

class ArchivedObjectListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::ClassRegistry::Instance().Register(Item::Class());
        platform::ClassRegistry::Instance().Register(ArchivedObjectList::Class());
        Item::live = 0;
    }
    void TearDown() override { EXPECT_EQ(Item::live, 0); }

    std::vector<std::uint8_t> Store(ArchivedObjectList& list)
    {
        platform::MemFile file;
        Archive ar(file, Archive::Mode::Store);
        list.Serialize(ar);
        ar.Close();
        return file.Data();
    }
};

TEST_F(ArchivedObjectListTest, RoundTripKeepsOrderAndCount)
{
    ArchivedObjectList out(kListFree);
    for (int i = 1; i <= 3; ++i)
        out.AddTail(new Item(i * 10));
    std::vector<std::uint8_t> bytes = Store(out);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes[0], 3);  // 32-bit little-endian count first

    platform::MemFile file(bytes);
    Archive ar(file, Archive::Mode::Load);
    ArchivedObjectList in(kListFree);
    in.Serialize(ar);
    ASSERT_EQ(in.GetCount(), 3);
    std::vector<int> values;
    for (in.First(); in.IsValid(); in.Next())
        values.push_back(static_cast<Item*>(in.GetCurrent())->value);
    EXPECT_EQ(values, (std::vector<int>{10, 20, 30}));
}

TEST_F(ArchivedObjectListTest, FailedReadKeepsWhatWasAppended)
{
    ArchivedObjectList out(kListFree);
    for (int i = 1; i <= 3; ++i)
        out.AddTail(new Item(i));
    std::vector<std::uint8_t> bytes = Store(out);
    bytes.resize(bytes.size() - 2);  // the third object is cut short

    platform::MemFile file(bytes);
    Archive ar(file, Archive::Mode::Load);
    ArchivedObjectList in(kListFree);
    EXPECT_THROW(in.Serialize(ar), platform::ArchiveException);
    EXPECT_EQ(in.GetCount(), 2);
    EXPECT_EQ(Item::live, 5);  // three written, two read; the partial third was freed
}

TEST_F(ArchivedObjectListTest, SameObjectTwiceIsRefused)
{
    ArchivedObjectList out;
    Item shared(4);
    out.AddTail(&shared);
    out.AddTail(&shared);
    std::vector<std::uint8_t> bytes = Store(out);
    out.RemoveAll(kListKeep);

    platform::MemFile file(bytes);
    Archive ar(file, Archive::Mode::Load);
    ArchivedObjectList in(kListFree);  // would free the object twice
    EXPECT_THROW(in.Serialize(ar), platform::ArchiveException);
    EXPECT_EQ(in.GetCount(), 1);
}

}  // namespace
}  // namespace korvalin
