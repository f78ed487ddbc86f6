// Guards identity equality and the identity's stored form: a wrong comparison interns two
// objects as one (or one as two), a wrong byte order breaks every design file.
#include "model/Identity.h"
#include "platform/File.h"

#include <gtest/gtest.h>

namespace korvalin {
namespace {

Identity Numbered(std::int32_t kind, std::uint32_t number)
{
    Identity id;
    id.SetKind(kind);
    id.SetNumber(number, true);
    return id;
}

Identity Named(std::int32_t kind, const std::string& name)
{
    Identity id(name);
    id.SetKind(kind);
    return id;
}

TEST(IdentityTest, EqualityRules)
{
    Identity both = Numbered(0, 7);
    both.SetNameAndNumber(7, "Gain");
    Identity bothOtherName = Numbered(0, 7);
    bothOtherName.SetNameAndNumber(7, "Level");
    struct Case {
        const char* what;
        Identity a, b;
        bool equal;
    };
    const Case cases[] = {
        {"same kind and number", Numbered(5, 1), Numbered(5, 1), true},
        {"kinds differ, same number", Numbered(5, 1), Numbered(6, 1), false},
        {"names differ in case", Named(0, "Gain"), Named(0, "gain"), false},
        {"same names", Named(0, "Gain"), Named(0, "Gain"), true},
        {"number-only against name-only", Numbered(0, 1), Named(0, "1"), false},
        {"both flags: the number decides", both, bothOtherName, true},
        {"both flags against name-only", both, Named(0, "Gain"), true},
        {"neither flag", Identity(), Identity(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.IsEqual(c.b), c.equal) << c.what;
        EXPECT_EQ(c.b.IsEqual(c.a), c.equal) << c.what;
    }
}

TEST(IdentityTest, SettersRespectForce)
{
    Identity id("Gain");
    id.SetName("Level", false);
    EXPECT_EQ(id.GetName(), "Gain");
    id.SetNumber(9, false);  // no number yet: taken, and the identity becomes number-only
    EXPECT_EQ(id.GetFlags(), Identity::kNumberValid);
    id.SetNumber(10, false);
    EXPECT_EQ(id.GetNumber(), 9u);
    id.SetNameAndNumber(11, "Mix");
    id.SetName("Level", true);
    EXPECT_TRUE(id.IsNameOnly());
    EXPECT_EQ(id.GetName(), "Level");
    id.ClearName();
    EXPECT_EQ(id.GetFlags(), 0u);
    EXPECT_EQ(id.GetName(), "");
}

// Most names are their number's text, which an identity does not keep apart: the name must
// stay what it was set to, byte for byte, whatever happens to the number afterwards.
TEST(IdentityTest, ANameThatIsItsNumbersTextStaysWhenTheNumberChanges)
{
    auto numberText = [](std::uint32_t number) {
        Identity id;
        id.SetNameAndNumber(number, std::to_string(number));
        return id;
    };
    Identity renumbered = numberText(42);
    renumbered.SetNumber(7, true);  // number-only now; the old name is still stored
    Identity clashRenumbered = numberText(42);
    clashRenumbered.SetNameAndNumber(99, clashRenumbered.GetName());
    Identity back = numberText(42);
    back.SetNumber(7, true);
    back.SetNumber(42, true);
    Identity renamed = numberText(5);
    renamed.SetName("5", true);
    Identity copied;
    copied = clashRenumbered;
    struct Case {
        const char* what;
        Identity id;
        Identity same;  // the same fields, set in one go
    };
    const Case cases[] = {
        {"renumbered", renumbered, Identity::WithFields(0, Identity::kNumberValid, 7, "42")},
        {"clash renumbered", clashRenumbered, Identity::WithFields(0, 3, 99, "42")},
        {"numbered back", back, Identity::WithFields(0, Identity::kNumberValid, 42, "42")},
        {"renamed to its number's text", renamed, Identity::WithFields(0, Identity::kNameValid, 5, "5")},
        {"copied", copied, Identity::WithFields(0, 3, 99, "42")},
        {"leading zero", Identity::WithFields(0, 3, 42, "042"), Identity::WithFields(0, 3, 42, "042")},
        {"largest number", numberText(4294967295u), Identity::WithFields(0, 3, 4294967295u, "4294967295")},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.id.HasSameFields(c.same)) << c.what;
        EXPECT_TRUE(c.same.HasSameFields(c.id)) << c.what;
        EXPECT_EQ(c.id.GetName(), c.same.GetName()) << c.what;
        platform::MemFile a, b;
        for (auto [identity, file] : {std::pair{c.id, &a}, std::pair{c.same, &b}}) {
            platform::Archive ar(*file, platform::Archive::Mode::Store);
            identity.Serialize(ar);
            ar.Close();
        }
        EXPECT_EQ(a.Data(), b.Data()) << c.what;
    }
    EXPECT_FALSE(Identity::WithFields(0, 3, 42, "042").HasSameFields(numberText(42)));
    // A name-only identity equals one whose name is its number's text by that text alone.
    EXPECT_TRUE(Named(0, "99").IsEqual(numberText(99)));
    EXPECT_FALSE(Named(0, "99").IsEqual(clashRenumbered));
    EXPECT_TRUE(Named(0, "42").IsEqual(clashRenumbered));
}

TEST(IdentityTest, StoredFormIsNameFlagsKindNumber)
{
    Identity id;
    id.SetNameAndNumber(0x01020304, "AB");
    id.SetKind(5);
    platform::MemFile file;
    {
        platform::Archive ar(file, platform::Archive::Mode::Store);
        id.Serialize(ar);
        ar.Close();
    }
    const std::vector<std::uint8_t> expected = {3, 0, 0, 0, 'A', 'B', 0, 3, 0, 0, 0, 5, 0, 0, 0, 4, 3, 2, 1};
    EXPECT_EQ(file.Data(), expected);

    platform::MemFile in(file.Data());
    platform::Archive ar(in, platform::Archive::Mode::Load);
    Identity back;
    back.Serialize(ar);
    EXPECT_EQ(back.GetName(), "AB");
    EXPECT_EQ(back.GetFlags(), 3u);
    EXPECT_EQ(back.GetKind(), 5);
    EXPECT_EQ(back.GetNumber(), 0x01020304u);
}

TEST(IdentityTest, EmptyNameIsStoredAsZeroLength)
{
    Identity id;
    id.SetNumber(1, true);
    platform::MemFile file;
    platform::Archive ar(file, platform::Archive::Mode::Store);
    id.Serialize(ar);
    ar.Close();
    ASSERT_EQ(file.Data().size(), 16u);
    EXPECT_EQ(file.Data()[0], 0);
}

}  // namespace
}  // namespace korvalin
