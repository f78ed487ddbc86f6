// Guards the resource folder: the string table's escapes and ids, the 16-byte "OEM_INFO"
// entries read as texts and words without reading past the table, and the start-up failure that
// names the folder when it is missing or malformed.
#include "platform/RecordingUiServices.h"
#include "uikit/Resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace korvalin;
using namespace korvalin::uikit;

namespace {
// Each test gets its own temporary directory holding an empty resource folder, and a recording UI
// installed as the platform's. The tests write raw files there, load them, and check either the
// values read back or the message boxes recorded.
class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() /
               ("korvalin-res-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that stopped before TearDown may have left files here, which would then be read as
        // this test's own.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / kResourceFolderName);
        platform::SetUi(&ui_);
    }
    void TearDown() override
    {
        // The platform holds a pointer to this fixture's member, so it is cleared before the
        // fixture is destroyed.
        platform::SetUi(nullptr);
        fs::remove_all(dir_);
    }
    fs::path Folder() const { return dir_ / kResourceFolderName; }
    void Write(const std::string& name, const std::string& bytes)
    {
        // Binary mode keeps "\r\n" and zero bytes exactly as given. The temporary stream closes at
        // the end of the statement, so the file is complete before anything loads it.
        std::ofstream(Folder() / name, std::ios::binary) << bytes;
    }

    fs::path dir_;
    platform::RecordingUiServices ui_;
};
}  // namespace

TEST_F(ResourcesTest, ReadsStringsOemEntriesAndCursors)
{
    Write("strings.txt", "# comment\n57345\tReady\n32859\tShow or hide the objectbar\\nToggle ObjectBar\r\n7\ta\\\\b\\tc\n");
    WriteOemInfo((Folder() / "OEM_INFO").string(),
                 {OemInfoEntry::Text("KRVL"), OemInfoEntry::Text("0123456789ABCDEFGH"), OemInfoEntry::Text(""),
                  OemInfoEntry::Word(0x00C0B0A0)});
    Write("cursors.txt", "105 3 4\n");

    Resources r = Resources::Open(Folder().string());
    EXPECT_EQ(r.String(57345), "Ready");
    EXPECT_EQ(r.String(32859), "Show or hide the objectbar\nToggle ObjectBar");
    EXPECT_EQ(r.String(7), "a\\b\tc");
    EXPECT_EQ(r.String(8), std::nullopt);
    EXPECT_EQ(r.StringOr(8, "none"), "none");

    ASSERT_EQ(r.OemInfoCount(), 4u);
    EXPECT_EQ(r.OemInfoText(0), "KRVL");
    // A text that fills its entry keeps 15 characters and its terminator.
    EXPECT_EQ(r.OemInfoText(1), "0123456789ABCDE");
    EXPECT_EQ(r.OemInfoWord(3), 0x00C0B0A0u);
    // Four entries have indexes 0 to 3, so 4 is the first one past the end.
    EXPECT_EQ(r.OemInfoText(4), std::nullopt);
    EXPECT_EQ(r.OemInfoWord(99), std::nullopt);

    auto cursor = r.CursorResource(105);
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->hotX, 3);
    EXPECT_EQ(cursor->hotY, 4);
    EXPECT_EQ(r.BitmapPath(216), std::nullopt);
}

TEST_F(ResourcesTest, MissingOrMalformedFolderIsTheFatalStartupFailure)
{
    struct Case {
        const char* what;
        std::string strings;
        std::string oem;
    };
    // 17 bytes make one whole entry and one stray byte. The last case pairs its bad line with a
    // valid 16-byte table, so only the line can cause the failure.
    const Case cases[] = {
        {"no folder contents", "", ""},
        {"entries not a multiple of 16", "1\tx\n", std::string(17, 'k')},
        {"string line without id", "abc\n", std::string(16, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from an empty folder keeps one case's files from deciding the next case's
        // result.
        fs::remove_all(Folder());
        fs::create_directories(Folder());
        if (!c.strings.empty())
            Write("strings.txt", c.strings);
        if (!c.oem.empty())
            Write("OEM_INFO", c.oem);
        ui_.Clear();
        // This takes the parent directory, whereas Resources::Open above takes the resource folder
        // itself.
        EXPECT_FALSE(LoadProgramResources(dir_.string()));
        ASSERT_EQ(ui_.Boxes().size(), 1u);
        EXPECT_EQ(ui_.Boxes()[0].text, "Failed to load \"Resources\"");
    }

    Write("strings.txt", "57345\tReady\n");
    // 32 bytes are exactly two entries, so the size is accepted.
    Write("OEM_INFO", std::string(32, '\0'));
    ui_.Clear();
    auto loaded = LoadProgramResources(dir_.string());
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(ui_.Boxes().empty());
    SetProgramResources(&*loaded);
    EXPECT_EQ(ProgramResources().String(57345), "Ready");
    // The pointer refers to the local loaded, so it is withdrawn before that goes out of scope;
    // lookups then find nothing.
    SetProgramResources(nullptr);
    EXPECT_EQ(ProgramResources().String(57345), std::nullopt);
}
