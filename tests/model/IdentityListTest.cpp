// Guards the compact list of identities a device or processing object keeps of its values: it
// must give back every identity exactly (odd names, flags and kinds included), compare as the
// identities themselves do, and store the very bytes a list of identity objects stored.
#include "model/IdentityList.h"
#include "model/ModelClasses.h"
#include "platform/File.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace korvalin {
namespace {

using platform::Archive;
using platform::MemFile;

Identity Value(std::uint32_t number)
{
    Identity id;
    id.SetNameAndNumber(number, std::to_string(number));
    return id;
}

/// Identities as designs hold them: values named by their numbers, and the odd ones a file
/// may bring (another name, no name, name only, another kind, flags this program never sets,
/// kinds and flags on either side of the largest an entry packs).
std::vector<Identity> Mixed()
{
    std::vector<Identity> ids = {Value(7), Value(4294967295u), Value(0)};
    Identity renamed;
    renamed.SetNameAndNumber(12, "Level");
    ids.push_back(renamed);
    Identity numberOnly;
    numberOnly.SetNumber(99, true);
    ids.push_back(numberOnly);
    ids.push_back(Identity("Local:3"));
    ids.push_back(Identity::WithFields(0, 3, 17, "a name longer than the sixteen bytes of a short one"));
    ids.push_back(Identity::WithFields(5, 0x7, 42, "42"));
    ids.push_back(Identity::WithFields(0, 0, 8, "8"));
    ids.push_back(Identity::WithFields(-1, 0x100, 3, "three"));
    ids.push_back(Identity::WithFields(70000, 3, 11, "11"));
    ids.push_back(Identity::WithFields(-32768, 0x7FFF, 16, "16"));
    ids.push_back(Identity::WithFields(-32769, 3, 14, "14"));
    ids.push_back(Identity::WithFields(32767, 0x8003, 15, "15"));
    return ids;
}

template <class F>
std::vector<std::uint8_t> Store(F&& write)
{
    MemFile file;
    Archive ar(file, Archive::Mode::Store);
    write(ar);
    ar.Close();
    return file.Detach();
}

TEST(IdentityListTest, StoresTheBytesOfAListOfIdentityObjectsAndReadsEachBackExactly)
{
    RegisterModelClasses();
    // In the order they come, and reversed, so that the first identity's kind and flags are
    // ones no entry packs.
    std::vector<Identity> reversed = Mixed();
    std::reverse(reversed.begin(), reversed.end());
    for (const std::vector<Identity>& ids : {Mixed(), reversed}) {
        IdentityList list;
        for (const Identity& id : ids)
            list.Add(id);
        ASSERT_EQ(list.size(), ids.size());
        for (std::size_t i = 0; i < ids.size(); ++i)
            EXPECT_TRUE(list.At(i).HasSameFields(ids[i])) << i;

        // The form of a list of identity objects, each written as an object of its own; an object
        // after the list still takes the index it took then.
        Identity after = Value(5);
        const auto objects = Store([&](Archive& ar) {
            std::vector<std::unique_ptr<Identity>> owned;
            for (const Identity& id : ids)
                owned.push_back(std::make_unique<Identity>(id));
            ar << static_cast<std::uint32_t>(owned.size());
            for (const auto& id : owned)
                ar.WriteObject(id.get());
            ar.WriteObject(&after);
            ar.WriteObject(&after);
        });
        const auto compact = Store([&](Archive& ar) {
            list.Serialize(ar);
            ar.WriteObject(&after);
            ar.WriteObject(&after);
        });
        EXPECT_EQ(compact, objects);

        MemFile file(objects);
        Archive ar(file, Archive::Mode::Load);
        IdentityList back;
        back.Add(Value(1)); // replaced by what is read
        back.Serialize(ar);
        ASSERT_EQ(back.size(), ids.size());
        std::size_t i = 0;
        for (const Identity& id : back)
            EXPECT_TRUE(id.HasSameFields(ids[i++])) << i;
    }
}

TEST(IdentityListTest, FindsAndRemovesAsIdentitiesCompare)
{
    const std::vector<Identity> ids = Mixed();
    IdentityList list;
    for (const Identity& id : ids)
        list.Add(id);
    std::vector<Identity> probes = ids;
    Identity otherNumberSameName;
    otherNumberSameName.SetNameAndNumber(13, "Level");
    Identity nameOfANumber("12");
    Identity otherKind = Value(7);
    otherKind.SetKind(2);
    probes.insert(probes.end(), {otherNumberSameName, nameOfANumber, otherKind, Identity("Level"), Identity("three")});
    for (const Identity& probe : probes) {
        bool expected = false;
        for (const Identity& id : ids)
            expected = expected || id.IsEqual(probe);
        EXPECT_EQ(list.Contains(probe), expected) << probe.GetName() << " " << probe.GetNumber();
    }

    // Removing keeps the others in order with their own names.
    EXPECT_EQ(list.Remove(Value(7)), 1u);
    EXPECT_EQ(list.RemoveIf([](const Identity& id) { return id.GetName() == "Local:3"; }), 1u);
    std::vector<Identity> left;
    for (const Identity& id : list)
        left.push_back(id);
    std::vector<Identity> expected = ids;
    expected.erase(expected.begin() + 5);
    expected.erase(expected.begin());
    ASSERT_EQ(left.size(), expected.size());
    for (std::size_t i = 0; i < left.size(); ++i)
        EXPECT_TRUE(left[i].HasSameFields(expected[i])) << i;
}

TEST(IdentityListTest, ANullOrAnotherObjectInTheStoredListIsADamagedFile)
{
    struct Other : platform::Object {
        static const platform::RuntimeClass& Class()
        {
            static const platform::RuntimeClass c = platform::MakeRuntimeClass<Other>("TestNotAnIdentity", 1);
            return c;
        }
        const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
        void Serialize(Archive&) override {}
    };
    Other other;
    const std::vector<std::uint8_t> files[] = {
        Store([](Archive& ar) { ar << std::uint32_t{1} << std::uint16_t{0}; }),
        Store([&](Archive& ar) {
            ar << std::uint32_t{1};
            ar.WriteObject(&other);
        }),
        Store([](Archive& ar) { ar << std::uint32_t{1000}; }),
    };
    for (const auto& bytes : files) {
        MemFile file(bytes);
        Archive ar(file, Archive::Mode::Load);
        IdentityList list;
        EXPECT_THROW(list.Serialize(ar), platform::ArchiveException);
    }
}

}  // namespace
}  // namespace korvalin
