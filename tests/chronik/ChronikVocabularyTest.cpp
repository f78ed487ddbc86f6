// Guards the event vocabulary the build ships: the table fits the columns and refers only to
// itself, and a first start on the file the build tool lays opens without a notice, answers the
// designer's vocabulary questions and shows an event added to it. The tool never replaces a file.
#include "ChronikFixture.h"

#include "chronik/CChronikDoc.h"
#include "chronik/ChronikAutomation.h"
#include "chronik/ChronikDatabase.h"
#include "chronik/CChronikView.h"
#include "chronik/ChronikSettings.h"
#include "chronik/ChronikVocabulary.h"
#include "platform/ChildProcess.h"

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

using namespace korvalin;
using namespace korvalin::testing;

namespace
{

/// Runs the build's database tool on a path, as the build does.
void RunTool(const std::string& path)
{
    platform::ChildProcess tool;
    std::string error;
    ASSERT_TRUE(tool.Start({KORVALIN_MAKE_EVENT_DATABASE, {"make_event_database", path}, {}, {}}, error))
        << error;
    ASSERT_TRUE(tool.WaitForExit(std::chrono::minutes(2)));
}

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The directives the designer's event formatter knows; any other stops the details short.
bool FormatDirectivesKnown(const std::string& format)
{
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        if (++i == format.size() ||
            std::string_view("%CcDdLhlmpMfFPS").find(format[i]) == std::string_view::npos)
            return false;
    }
    return true;
}

}  // namespace

TEST_F(ChronikFixture, ShippedVocabularyFitsItsColumnsAndRefersOnlyToItself)
{
    ChronikSchema::CreateDatabase(dbPath);
    ChronikDatabase db;
    db.Open(dbPath);
    auto fits = [&](const char* table, const char* column, const std::string& text) {
        EXPECT_LE(static_cast<int>(text.size()), db.DeclaredTextSize(table, column))
            << table << "." << column;
    };
    std::set<std::int32_t> classes, types, subtypes, groups;
    for (const auto& c : ChronikVocabulary::Classes()) {
        EXPECT_TRUE(classes.insert(c.classId).second) << c.classId;
        fits("Classes", "Name", c.name);
    }
    for (const auto& t : ChronikVocabulary::Types()) {
        EXPECT_TRUE(types.insert(t.typeId).second) << t.typeId;
        fits("Types", "Name", t.name);
        EXPECT_GE(t.iconIndex, 0); // the viewer draws six images
        EXPECT_LT(t.iconIndex, 6);
    }
    for (const auto& g : ChronikVocabulary::StringGroups()) {
        EXPECT_TRUE(groups.insert(g.stringGroupId).second) << g.stringGroupId;
        fits("StringGroups", "String", g.texts);
    }
    for (const auto& s : ChronikVocabulary::Subtypes()) {
        SCOPED_TRACE(s.name);
        EXPECT_TRUE(subtypes.insert(s.subtypeId).second);
        EXPECT_TRUE(types.count(s.typeId));
        EXPECT_TRUE(classes.count(s.classId));
        EXPECT_NE(s.models, 0u);
        EXPECT_TRUE(FormatDirectivesKnown(s.formatString)) << s.formatString;
        fits("Subtypes", "Name", s.name);
        fits("Subtypes", "Description", s.description);
        fits("Subtypes", "FormatString", s.formatString);
        fits("Subtypes", "Help", s.help);
    }
    ASSERT_EQ(ChronikVocabulary::Kdfs().size(), 1u);
    EXPECT_EQ(ChronikVocabulary::Kdfs()[0].kdfId, 0); // the row no purge removes
}

TEST_F(ChronikFixture, FirstStartOnTheShippedFileAnswersFromItsVocabulary)
{
    RunTool(dbPath);
    MemoryChronikSettings settings;
    FakeClock clock;
    CChronikDoc doc(settings, clock, dbPath);
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_TRUE(ui.Boxes().empty()) << BoxTexts().front();
    ChronikAutomation a(doc, {});

    const auto classes = ChronikVocabulary::Classes();
    ASSERT_EQ(a.GetNumClasses(), static_cast<std::int32_t>(classes.size()));
    for (std::size_t i = 0; i < classes.size(); ++i)
        EXPECT_EQ(a.GetClassName(static_cast<std::int32_t>(i)), classes[i].name);

    // Per class and model, the counts and ids follow the table's order.
    const std::pair<std::int32_t, unsigned> models[] = {
        {-1, ~0u}, {4760, kOn4760}, {4700, kOn4700}, {4730, kOn4730}, {47602, kOn47602}};
    for (std::int32_t ci = -1; ci < static_cast<std::int32_t>(classes.size()); ++ci) {
        for (const auto& [model, flag] : models) {
            std::vector<std::int32_t> expected, actual;
            for (const auto& s : ChronikVocabulary::Subtypes())
                if ((ci == -1 || s.classId == classes[static_cast<std::size_t>(ci)].classId) &&
                    (s.models & flag))
                    expected.push_back(s.subtypeId);
            const std::int32_t n = a.GetNumSubtypesInClass(ci, model);
            for (std::int32_t j = 0; j < n; ++j)
                actual.push_back(a.GetSubtypeID(ci, j, model));
            EXPECT_EQ(actual, expected) << "class " << ci << ", model " << model;
        }
    }
    EXPECT_GT(a.GetNumSubtypesInClass(-1, 4730), 0); // the panel has events of its own
    EXPECT_EQ(a.GetSubtypeName(-1, 0, -1), ChronikVocabulary::Subtypes()[0].name);
    EXPECT_EQ(a.GetSubtypeFormatString(402), "Fan %C %S");
    EXPECT_EQ(a.GetString(ChronikVocabulary::StringCode(2, 2)), "failed");
    EXPECT_EQ(a.GetString(ChronikVocabulary::StringCode(3, 2)), "remote control panel");
    EXPECT_EQ(a.GetString(ChronikVocabulary::StringCode(1, 255)), "");

    // Events of a saved design and of none show in the list with their type and name; the box
    // of design files names the shipped row with its "s".
    a.AddKDF("show.kdf", 42);
    a.AddEvent(402, 45000.5, 0, "Stage Left", "Fan 2 failed", 42);
    a.AddEvent(100, 45000.25, 0, "Stage Left", "Running on primary supply", 0);
    CChronikView list(doc, clock);
    ASSERT_TRUE(list.OnInitialUpdate());
    ASSERT_EQ(list.Rows().size(), 2u);
    EXPECT_EQ(list.Rows()[0].texts[CChronikView::kType], "FAULT");
    EXPECT_EQ(list.Rows()[0].texts[CChronikView::kEvent], "Fan Failure");
    EXPECT_EQ(list.Rows()[0].texts[CChronikView::kInfo], "Fan 2 failed");
    EXPECT_EQ(list.Rows()[1].texts[CChronikView::kType], "INFORMATION");
    const auto& kdfs = list.GetBox(CChronikView::kKdfBox).items;
    EXPECT_NE(std::find(kdfs.begin(), kdfs.end(), "Unsaved designs"), kdfs.end());
    EXPECT_NE(std::find(kdfs.begin(), kdfs.end(), "show.kdf"), kdfs.end());
}

TEST_F(ChronikFixture, DatabaseToolNeverReplacesAFile)
{
    {
        std::ofstream(dbPath) << "the user's own";
    }
    RunTool(dbPath);
    EXPECT_EQ(FileText(dbPath), "the user's own");
}
