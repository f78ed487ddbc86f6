// Guards the design file's counted-string form: golden bytes, the empty and negative lengths,
// a missing terminator, and a length that runs past the file.
#include "model/ArchiveText.h"

#include <gtest/gtest.h>

using namespace korvalin;
using platform::Archive;
using platform::MemFile;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes Store(std::string text)
{
    MemFile file;
    {
        Archive ar(file, Archive::Mode::Store);
        SerializeCountedString(ar, text);
    }
    return file.Detach();
}

std::string Load(Bytes bytes)
{
    MemFile file(std::move(bytes));
    Archive ar(file, Archive::Mode::Load);
    std::string text = "stale";
    SerializeCountedString(ar, text);
    return text;
}

TEST(CountedString, GoldenBytes)
{
    EXPECT_EQ(Store("KRVL"), (Bytes{0x05, 0x00, 0x00, 0x00, 'K', 'R', 'V', 'L', 0x00}));
    EXPECT_EQ(Store(""), (Bytes{0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Load(Store("KRVL")), "KRVL");
}

TEST(CountedString, LoadingOddInput)
{
    EXPECT_EQ(Load({0xFF, 0xFF, 0xFF, 0xFF, 'x'}), "") << "-1 reads nothing more";
    EXPECT_EQ(Load({0x03, 0x00, 0x00, 0x00, 'a', 'b', 'c'}), "abc") << "no terminator: stops at the length";
    EXPECT_EQ(Load({0x04, 0x00, 0x00, 0x00, 'a', 0x00, 'c', 0x00}), "a");
    EXPECT_THROW(Load({0x40, 0x00, 0x00, 0x00, 'a'}), platform::ArchiveException);
    EXPECT_THROW(Load({0x05, 0x00}), platform::ArchiveException);
}

TEST(CountedString, ViewsReadWhatCopiesReadWhereverTheBufferEnds)
{
    // Three texts in a row, some odd, then a byte of what follows; each archive buffer size
    // ends the buffered bytes at another place inside them.
    const Bytes cases[] = {
        {0x03, 0, 0, 0, 'a', 'b', 0, 0x00, 0, 0, 0, 0x04, 0, 0, 0, 'x', 'y', 'z', 0, '+'},
        {0xFF, 0xFF, 0xFF, 0xFF, 0x03, 0, 0, 0, 'a', 'b', 'c', 0x04, 0, 0, 0, 'a', 0, 'c', 0, '+'},
        {0x01, 0, 0, 0, 0, 0x02, 0, 0, 0, 'q', 0, 0x00, 0, 0, 0, '+'},
        {0x03, 0, 0, 0, 'a', 'b', 0, 0x09, 0, 0, 0, 'x', 'y'},  // the second runs past the end
        {0x03, 0, 0, 0, 'a', 'b', 0, 0x00, 0},                  // the third's length is cut off
    };
    for (const Bytes& bytes : cases) {
        MemFile expectedFile(bytes);
        Archive expectedArchive(expectedFile, Archive::Mode::Load);
        std::string expected[3];
        std::string expectedError;
        try {
            for (std::string& text : expected)
                SerializeCountedString(expectedArchive, text);
        } catch (const platform::ArchiveException& e) {
            expectedError = e.what();
        }
        for (std::size_t bufferSize = 1; bufferSize <= bytes.size() + 1; ++bufferSize) {
            SCOPED_TRACE(testing::Message() << "case " << &bytes - cases << ", buffer " << bufferSize);
            MemFile file(bytes);
            Archive ar(file, Archive::Mode::Load, bufferSize);
            std::string_view texts[3];
            std::string copies[3];
            try {
                if (!ViewCountedStrings(ar, texts)) {
                    for (int i = 0; i < 3; ++i) {
                        SerializeCountedString(ar, copies[i]);
                        texts[i] = copies[i];
                    }
                }
                EXPECT_EQ(expectedError, "");
                for (int i = 0; i < 3; ++i)
                    EXPECT_EQ(texts[i], expected[i]);
                EXPECT_EQ(ar.GetPosition(), expectedArchive.GetPosition());
            } catch (const platform::ArchiveException& e) {
                EXPECT_EQ(e.what(), expectedError);
            }
        }
    }
}

}  // namespace

// String lists: the current form round trips, and design files of version 20 and below hold
// the old object-list form, whose foreign classes must never be taken for texts.
#include "model/ArchivedObjectList.h"
#include "model/CStringList.h"
#include "model/ModelClasses.h"
#include "model/String.h"

namespace {

struct Version : platform::ArchiveDocument {
    int version;
    explicit Version(int v) : version(v) {}
    int GetFileVersion() const override { return version; }
};

std::vector<std::string> Texts(CStringList& list)
{
    std::vector<std::string> out;
    for (list.First(); list.IsValid(); list.Next())
        out.push_back(list.GetCurrent());
    return out;
}

TEST(StringList, CurrentFormRoundTrips)
{
    CStringList list;
    list.AddTail("Main");
    list.AddTail("");
    list.AddTail("Foyer");
    MemFile file;
    {
        Archive ar(file, Archive::Mode::Store);
        SerializeStringList(list, ar);
    }
    EXPECT_EQ(file.Data().size(), 4u + 9 + 4 + 10);
    file.SeekToBegin();
    Version v46(46);
    Archive ar(file, Archive::Mode::Load, 4096, &v46);
    CStringList read;
    read.AddTail("stale");
    SerializeStringList(read, ar);
    EXPECT_EQ(Texts(read), (std::vector<std::string>{"Main", "", "Foyer"}));
}

TEST(StringList, OldFormFromVersion20)
{
    RegisterModelClasses();
    String a("Left"), b("Right");
    ArchivedObjectList foreign;  // any framework object that is not a String
    MemFile file;
    {
        Archive ar(file, Archive::Mode::Store);
        ar << std::int32_t{4};
        ar.WriteObject(&a);
        ar.WriteObject(&b);
        ar.WriteObject(&a);  // the same object twice reads as the same text twice
        ar.WriteObject(&foreign);
    }
    Version v20(20);
    {
        file.SeekToBegin();
        Archive ar(file, Archive::Mode::Load, 4096, &v20);
        CStringList list;
        SerializeStringList(list, ar);
        EXPECT_EQ(Texts(list), (std::vector<std::string>{"Left", "Right", "Left", ""}));
    }
    {
        file.SeekToBegin();
        Archive ar(file, Archive::Mode::Load, 4096, &v20);
        CStringList list;
        EXPECT_THROW(SerializeTextList(list, ar), platform::ArchiveException);
        EXPECT_EQ(Texts(list), (std::vector<std::string>{"Left", "Right", "Left"}));
    }
}

TEST(StringList, OldFormTextsStayValidForLaterReferencesInTheFile)
{
    // The texts of an old list are read only for their contents; a later reference to one of
    // them in the same file must not reach a freed object.
    RegisterModelClasses();
    String a("Left");
    MemFile file;
    {
        Archive ar(file, Archive::Mode::Store);
        ar << std::int32_t{1};
        ar.WriteObject(&a);
        ar << std::int32_t{1};  // a second old list naming the same text
        ar.WriteObject(&a);
        ar.WriteObject(&a);
    }
    Version v20(20);
    file.SeekToBegin();
    Archive ar(file, Archive::Mode::Load, 4096, &v20);
    CStringList list, second;
    SerializeStringList(list, ar);
    SerializeStringList(second, ar);
    EXPECT_EQ(Texts(second), (std::vector<std::string>{"Left"}));
    auto* again = dynamic_cast<String*>(ar.ReadObject());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Text(), "Left");
}

TEST(StringList, CountBeyondTheFileIsRejected)
{
    MemFile file(Bytes{0xFF, 0xFF, 0xFF, 0x0F, 0x00, 0x00, 0x00, 0x00});
    Archive ar(file, Archive::Mode::Load);
    CStringList list;
    EXPECT_THROW(SerializeStringList(list, ar), platform::ArchiveException);
}

}  // namespace
