// Guards the order in which the library files are read and that a reload leaves the library
// as complete as the first load.
#include "ClassLibFixture.h"

#include "classlib/LoadClassLibrary.h"
#include "platform/ProgramPath.h"
#include "platform/RecordingUiServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace korvalin {
namespace {

namespace fs = std::filesystem;

// Gives each test a folder named after it, so tests do not see each other's files, and records the
// message boxes that loading raises.
class LoadClassLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetUi(&ui);
        root = fs::path(::testing::TempDir()) /
               ("classlib-load-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted earlier run may have left, since a stray library file would
        // change the list of names.
        fs::remove_all(root);
        fs::create_directories(root / "prog");
        fs::create_directories(root / "macros");
    }
    void TearDown() override
    {
        platform::SetUi(nullptr);
        fs::remove_all(root);
    }
    // Writes the smallest file the loader accepts: a GENR block and the end mark. The name in GENR
    // then shows up in GeneralInfoList and tells which file was read.
    void Write(const fs::path& path, const std::string& name)
    {
        auto bytes = testing::BuildFile([&](ClassLibWriter& out) {
            testing::WriteGenr(out, name);
            out.WriteEnd();
        });
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
    }
    // The list keeps the reading order, so comparing it checks order and completeness at once.
    std::vector<std::string> Names(const PRSInfo& library)
    {
        std::vector<std::string> names;
        for (const auto& info : library.GeneralInfoList)
            names.push_back(info->Name);
        return names;
    }

    platform::RecordingUiServices ui;
    fs::path root;
};

TEST_F(LoadClassLibraryTest, LibraryFilesFirstThenMacroFiles)
{
    Write(root / "prog" / "b.kdi", "b");
    // Upper, lower and mixed case extensions have to match alike. "b" is written before "A" so
    // that the order of creation cannot pass for the expected one.
    Write(root / "prog" / "A.KDI", "A");
    Write(root / "prog" / "z.KMC", "z");
    Write(root / "prog" / "notes.txt", "not read");
    Write(root / "macros" / "m.Kmc", "m");
    fs::create_directories(root / "prog" / "dir.KDI");  // not a file
    PRSInfo library;
    // A count the loader would not produce here: seeing 0 afterwards proves that the callback ran,
    // with an empty list.
    std::size_t boxesHanded = 99;
    ClassLibraryLocations where{(root / "prog").string(), (root / "macros").string(),
                                [&](const std::vector<BoxDescriptorRecord*>& boxes) { boxesHanded = boxes.size(); }};
    EXPECT_TRUE(LoadClassLibrary(library, where));
    // The macro file in the program folder comes after the library files there but before those of
    // the macro folder.
    EXPECT_EQ(Names(library), (std::vector<std::string>{"A", "b", "z", "m"}));
    EXPECT_EQ(boxesHanded, 0u);
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST_F(LoadClassLibraryTest, MacroFilesNeedALibraryFile)
{
    Write(root / "prog" / "z.KMC", "z");
    Write(root / "macros" / "m.KMC", "m");
    PRSInfo library;
    // Without a .KDI file the load fails before a macro file is read, so the list stays empty.
    EXPECT_FALSE(LoadClassLibrary(library, {(root / "prog").string(), (root / "macros").string(), {}}));
    EXPECT_TRUE(library.GeneralInfoList.empty());
}

TEST_F(LoadClassLibraryTest, MissingMacroDirectoryIsReported)
{
    Write(root / "prog" / "a.KDI", "a");
    PRSInfo library;
    // A missing macro folder costs one message, but the load still succeeds.
    EXPECT_TRUE(LoadClassLibrary(library, {(root / "prog").string(), (root / "gone").string(), {}}));
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, "Macro directory not found, using working directory");
    EXPECT_EQ(Names(library), std::vector<std::string>{"a"});
}

TEST_F(LoadClassLibraryTest, ReloadLeavesTheLibraryComplete)
{
    Write(root / "prog" / "a.KDI", "a");
    PRSInfo library;
    ClassLibraryLocations where{(root / "prog").string(), {}, {}};
    ASSERT_TRUE(LoadClassLibrary(library, where));
    // After the first load the test completes the library itself. After the reload below it does
    // not, so RemoveAll and LoadClassLibrary alone must bring the configuration back.
    library.CompleteLoad();
    ASSERT_NE(library.FindConfiguration("Total Configuration"), nullptr);

    library.RemoveAll();
    ASSERT_TRUE(LoadClassLibrary(library, where));
    EXPECT_NE(library.FindConfiguration("Total Configuration"), nullptr);
    // Exactly one box: the reload neither loses it nor adds a second.
    EXPECT_EQ(library.BoxList.size(), 1u);
    EXPECT_EQ(Names(library), std::vector<std::string>{"a"});  // not refused as read twice
}

TEST_F(LoadClassLibraryTest, MessagesNameTheFileAsListed)
{
    Write(root / "prog" / "a.KDI", "a");
    std::ofstream(root / "prog" / "broken.KDI", std::ios::binary) << "GENR";  // the length is missing
    PRSInfo library;
    // The broken file is reported by its bare name, without the folder, and does not make the load
    // fail, because a.KDI could be read.
    EXPECT_TRUE(LoadClassLibrary(library, {(root / "prog").string(), {}, {}}));
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, "General error reading broken.KDI");
}

TEST(ProgramDirectoryTest, IsTheFolderOfTheTestProgram)
{
    std::string dir = platform::ExecutableDirectory();
    EXPECT_FALSE(dir.empty());
    // Ties the check to the name of the test program; renaming the target means changing it here
    // too.
    EXPECT_TRUE(fs::exists(fs::path(dir) / "classlib_tests"));
}

}  // namespace
}  // namespace korvalin
