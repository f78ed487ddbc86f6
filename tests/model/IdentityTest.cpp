// Guards identity equality and the identity's stored form: a wrong comparison interns two
// objects as one (or one as two), a wrong byte order breaks every design file.
#include "model/Identity.h"
#include "platform/File.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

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

// Nearly every name is its number's text, which the identity does not keep apart: whether a
// text is that must be decided exactly, digits a word at a time included.
TEST(IdentityTest, KnowsANameThatIsItsNumbersText)
{
    struct Case {
        std::string_view name;
        std::uint32_t number;
        bool numbersText;
    };
    const Case cases[] = {
        {"0", 0, true},
        {"7", 7, true},
        {"1234567", 1234567, true},
        {"12345678", 12345678, true},
        {"99999999", 99999999, true},
        {"100000000", 100000000, true},
        {"123456789", 123456789, true},
        {"4294967295", 4294967295u, true},
        {"12345678", 12345679, false},
        {"4294967296", 0, false},   // beyond 32 bits, not wrapped round
        {"9999999999", 1410065407, false},
        {"00", 0, false},
        {"042", 42, false},
        {"01234567", 1234567, false},
        {"1234567:", 12345670, false},  // the byte after '9'
        {"1234567/", 12345670, false},  // the byte before '0'
        {"1234\x80" "78", 12340078, false},
        {"12345678901", 3755744309u, false},
        {"", 0, false},
        {"-1", 4294967295u, false},
    };
    for (const Case& c : cases) {
        const Identity id = Identity::WithFields(0, 3, c.number, c.name);
        EXPECT_EQ(id.IsNamedByNumber(), c.numbersText) << c.name;
        EXPECT_EQ(id.GetName(), c.name) << c.name;
        char digits[11];
        EXPECT_EQ(id.ViewName(digits), c.name) << c.name;
    }
}

// An identity lying whole in the archive's buffer is read where it lies, one across the
// buffer's end piece by piece: both must give the same fields, whatever the name's bytes.
TEST(IdentityTest, ReadsTheSameWhereverTheArchivesBufferEnds)
{
    struct Case {
        const char* what;
        std::int32_t length;
        std::string bytes;  ///< the stored bytes after the length
        std::string name;   ///< the name read
    };
    const Case cases[] = {
        {"the number's text", 10, std::string("123456789\0", 10), "123456789"},
        {"ten digits", 11, std::string("4294967295\0", 11), "4294967295"},
        {"a leading zero", 4, std::string("042\0", 4), "042"},
        {"a NUL inside", 6, std::string("AB\0CD\0", 6), "AB"},
        {"no NUL at all", 2, "XY", "XY"},
        {"a long name", 22, std::string("Output gain channel 1\0", 22), "Output gain channel 1"},
        {"a negative length", -5, "", ""},
        {"no name", 0, "", ""},
    };
    const std::uint32_t flags = 3, number = 123456789;
    const std::int32_t kind = 12;
    for (const Case& c : cases) {
        std::vector<std::uint8_t> record(4);
        std::memcpy(record.data(), &c.length, 4);
        record.insert(record.end(), c.bytes.begin(), c.bytes.end());
        for (std::uint32_t word : {flags, static_cast<std::uint32_t>(kind), number})
            for (int shift = 0; shift < 32; shift += 8)
                record.push_back(static_cast<std::uint8_t>(word >> shift));
        const Identity expected = Identity::WithFields(kind, flags, number, c.name);
        // The smallest buffer the archive takes, the record starting at every place in it.
        for (std::size_t before = 0; before < 70; ++before) {
            std::vector<std::uint8_t> bytes(before, 0xEE);
            bytes.insert(bytes.end(), record.begin(), record.end());
            bytes.push_back(0x5A);
            platform::MemFile file(bytes);
            platform::Archive ar(file, platform::Archive::Mode::Load, 64);
            std::vector<std::uint8_t> skipped(before);
            ar.ReadExact(skipped.data(), before);
            Identity read = Identity::WithFields(1, 0, 5, "an earlier name");
            read.Serialize(ar);
            EXPECT_TRUE(read.HasSameFields(expected)) << c.what << " after " << before;
            EXPECT_EQ(read.GetName(), c.name) << c.what << " after " << before;
            std::uint8_t next = 0;
            ar >> next;
            EXPECT_EQ(next, 0x5A) << c.what << " after " << before;
        }
    }
}

}  // namespace
}  // namespace korvalin
