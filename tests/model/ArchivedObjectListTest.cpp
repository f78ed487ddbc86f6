// Guards the stored form of object lists and what a failed read leaves behind: a leak or a
// double free of the objects read before the failure.
#include "model/ArchiveText.h"
#include "model/ArchivedObjectList.h"
#include "model/CStringList.h"
#include "model/IdentityList.h"
#include "model/ModelClasses.h"
#include "model/OwnedObjects.h"
#include "model/String.h"
#include "platform/File.h"

#include <climits>
#include <functional>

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

struct OldDesign : platform::ArchiveDocument {
    int GetFileVersion() const override { return 20; }  // string lists in the old object form
};

// Every object read from a design file has exactly one owner. A file that names one object in
// two owning places (two lists, a list and itself, a list and an old-form text list) is corrupt
// and must be refused without a double free; whatever it read must be freed, nothing leaked.
TEST_F(ArchivedObjectListTest, AnObjectHasOneOwnerOnly)
{
    RegisterModelClasses();
    struct Case {
        const char* name;
        std::function<void(Archive&)> write;
        std::function<void(Archive&)> read;  // throws for a corrupt file
        bool corrupt;
    };
    // What was read stays with its owners while the archive reads, as a document keeps it.
    std::vector<std::unique_ptr<ArchivedObjectList>> owners;
    auto readList = [&owners](Archive& ar) {
        owners.push_back(std::make_unique<ArchivedObjectList>(kListFree));
        owners.back()->Serialize(ar);
    };
    auto readTexts = [](Archive& ar) {
        CStringList texts;
        SerializeStringList(texts, ar);
    };
    auto readBoth = [](std::function<void(Archive&)> first, std::function<void(Archive&)> second) {
        return [=](Archive& ar) {
            first(ar);
            second(ar);
        };
    };
    auto writeList = [](std::vector<platform::Object*> objects) {
        return [=](Archive& ar) {
            ArchivedObjectList list;
            for (auto* object : objects)
                list.AddTail(object);
            list.Serialize(ar);
            list.RemoveAll(kListKeep);
        };
    };
    auto writeTexts = [](std::vector<platform::Object*> objects) {
        return [=](Archive& ar) {
            ar << static_cast<std::int32_t>(objects.size());
            for (auto* object : objects)
                ar.WriteObject(object);
        };
    };
    Item shared(7);
    String text("Main");
    ArchivedObjectList nested;
    nested.AddTail(&shared);
    ArchivedObjectList self;
    self.AddTail(&self);
    Item::live = 0;

    const Case cases[] = {
        {"two lists",
         [&](Archive& ar) {
             writeList({&shared})(ar);
             writeList({&shared})(ar);
         },
         readBoth(readList, readList), true},
        {"a list inside itself", [&](Archive& ar) { writeList({&self})(ar); }, readList, true},
        {"an old text list, then a list",
         [&](Archive& ar) {
             writeTexts({&text})(ar);
             writeList({&text})(ar);
         },
         readBoth(readTexts, readList), true},
        {"a list, then an old text list naming its object",
         [&](Archive& ar) {
             writeList({&shared})(ar);
             writeTexts({&shared})(ar);
         },
         readBoth(readList, readTexts), false},
        {"a list of objects inside an old text list", [&](Archive& ar) { writeTexts({&nested})(ar); }, readTexts,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::MemFile file;
        {
            Archive ar(file, Archive::Mode::Store);
            c.write(ar);
        }
        file.SeekToBegin();
        OldDesign design;
        {
            Archive ar(file, Archive::Mode::Load, 4096, &design);
            try {
                c.read(ar);
                EXPECT_FALSE(c.corrupt);
            } catch (const platform::ArchiveException& e) {
                EXPECT_TRUE(c.corrupt) << e.what();
                EXPECT_STREQ(e.what(), platform::kCorruptFileText);
            }
        }
        owners.clear();
        EXPECT_EQ(Item::live, 0);
    }
    Item::live = 1;  // the written item itself, freed as the test ends
}

// Every list of a design file is read by one reader: each damage is refused by every kind of
// list (owned in a list of nodes or a vector, or copied into identities), and what was read
// before the refusal is freed, nothing leaked.
TEST_F(ArchivedObjectListTest, EveryListRefusesTheSameDamage)
{
    RegisterModelClasses();
    Item item(3);
    Identity identity("Fader");
    String other("other");
    struct Reader {
        const char* name;
        platform::Object* entry;
        platform::Object* stranger;  // of a class the list does not take; null: it takes any
        std::function<void(Archive&)> read;
    };
    const Reader readers[] = {
        {"object list", &item, nullptr,
         [](Archive& ar) {
             ArchivedObjectList list(kListFree);
             list.Serialize(ar);
         }},
        {"owned objects", &item, &other,
         [](Archive& ar) {
             std::vector<std::unique_ptr<Item>> list;
             SerializeOwnedObjects(ar, list, "item");
         }},
        {"identity list", &identity, &item,
         [](Archive& ar) {
             IdentityList list;
             list.Serialize(ar);
         }},
    };
    struct Damage {
        const char* name;
        std::function<void(Archive&, platform::Object* entry, platform::Object* stranger)> write;
    };
    const Damage damages[] = {
        {"a negative count",
         [](Archive& ar, platform::Object* entry, platform::Object*) {
             ar << std::int32_t{-1};
             ar.WriteObject(entry);
         }},
        {"a count beyond the file",
         [](Archive& ar, platform::Object* entry, platform::Object*) {
             ar << std::int32_t{1000};
             ar.WriteObject(entry);
         }},
        {"a null entry",
         [](Archive& ar, platform::Object* entry, platform::Object*) {
             ar << std::int32_t{2};
             ar.WriteObject(entry);
             ar.WriteObject(nullptr);
         }},
        {"an entry of another class",
         [](Archive& ar, platform::Object* entry, platform::Object* stranger) {
             ar << std::int32_t{2};
             ar.WriteObject(entry);
             ar.WriteObject(stranger);
         }},
        {"an entry read before",
         [](Archive& ar, platform::Object* entry, platform::Object*) {
             ar << std::int32_t{2};
             ar.WriteObject(entry);
             ar.WriteObject(entry);
         }},
    };
    Item::live = 0;
    for (const Reader& reader : readers)
        for (const Damage& damage : damages) {
            if (!reader.stranger && std::string(damage.name) == "an entry of another class")
                continue;
            SCOPED_TRACE(std::string(reader.name) + ", " + damage.name);
            platform::MemFile file;
            {
                Archive ar(file, Archive::Mode::Store);
                damage.write(ar, reader.entry, reader.stranger);
            }
            file.SeekToBegin();
            Archive ar(file, Archive::Mode::Load);
            EXPECT_THROW(reader.read(ar), platform::ArchiveException);
            EXPECT_EQ(Item::live, 0);
        }
    Item::live = 1;  // the written item itself, freed as the test ends
}

// A list that reserves room for its count before reading: a count no file of this size could
// hold (the largest the writer's signed number allows) is refused before any room is taken,
// where reserving for it would ask for 16 GB.
TEST_F(ArchivedObjectListTest, AHugeCountIsRefusedBeforeTheListReservesForIt)
{
    Item item(1);
    platform::MemFile file;
    {
        Archive ar(file, Archive::Mode::Store);
        ar << std::int32_t{INT32_MAX};
        ar.WriteObject(&item);
    }
    file.SeekToBegin();
    Archive ar(file, Archive::Mode::Load);
    std::vector<std::unique_ptr<Item>> list;
    EXPECT_THROW(SerializeOwnedObjects(ar, list, "item"), platform::ArchiveException);
    EXPECT_EQ(list.capacity(), 0u) << "room was reserved for the count";
    EXPECT_TRUE(list.empty());
}

// Lists inside lists are read by recursion: a file nesting them without end is refused before
// the stack runs out, and what was read is freed.
TEST_F(ArchivedObjectListTest, NestingWithoutEndIsRefused)
{
    std::vector<std::unique_ptr<ArchivedObjectList>> lists;
    for (int i = 0; i < 1000; ++i) {
        lists.push_back(std::make_unique<ArchivedObjectList>());
        if (i > 0)
            lists[i - 1]->AddTail(lists[i].get());
    }
    lists.back()->AddTail(new Item(1));
    platform::MemFile file;
    {
        Archive ar(file, Archive::Mode::Store);
        ar.WriteObject(lists.front().get());
    }
    lists.back()->RemoveAll(kListFree);
    file.SeekToBegin();
    Archive ar(file, Archive::Mode::Load);
    EXPECT_THROW(delete ar.TakeObject(), platform::ArchiveException);
}

}  // namespace
}  // namespace korvalin
