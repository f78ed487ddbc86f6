// Guards the viewer's automation object without a bus: the vocabulary answers (class and model
// selection, string groups), the checks of every method's arguments, errors that reach the
// client as errors, the unusable document, and the designer-side retry rule.
#include "ChronikFixture.h"

#include "chronik/CChronikDoc.h"
#include "chronik/ChronikAutomation.h"
#include "chronik/ChronikSettings.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

using namespace korvalin;
using namespace korvalin::testing;

namespace {

class ChronikAutomationTest : public ChronikFixture {
public:
    void Open(const std::string& extraSql = {})
    {
        CreateDatabase(extraSql);
        doc = std::make_unique<CChronikDoc>(settings, clock, dbPath);
        doc->OnNewDocument();
        automation = std::make_unique<ChronikAutomation>(*doc, [this](bool show) { shown.push_back(show); });
    }
    MemoryChronikSettings settings;
    FakeClock clock;
    std::unique_ptr<CChronikDoc> doc;
    std::unique_ptr<ChronikAutomation> automation;
    std::vector<bool> shown;
};

}  // namespace

TEST_F(ChronikAutomationTest, ClassesSubtypesAndModels)
{
    Open();
    IChronikAutomation& a = *automation;
    EXPECT_EQ(a.GetNumClasses(), 2);
    EXPECT_EQ(a.GetClassName(0), "Audio");
    EXPECT_EQ(a.GetClassName(1), "Network");
    EXPECT_EQ(a.GetClassName(2), "");
    // A name belongs to one class: -1 (all classes when selecting) and every other negative
    // index name the first.
    EXPECT_EQ(a.GetClassName(-1), "Audio");
    EXPECT_EQ(a.GetClassName(-5), "Audio");

    struct Case {
        std::int32_t classIndex, model, count;
        std::vector<std::int32_t> ids;
    };
    // Subtypes: 10 (class 1, 4760, 47602), 11 (class 1, 4760, 4700), 20 (class 2, 4730).
    const Case cases[] = {
        {-1, -1, 3, {10, 11, 20}}, {7, -1, 3, {10, 11, 20}},  // past the end: all classes
        {0, -1, 2, {10, 11}},      {-3, 4760, 2, {10, 11}},   {1, 4730, 1, {20}},
        {0, 4700, 1, {11}},        {-1, 47602, 1, {10}},      {-1, 1234, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.classIndex) + "/" + std::to_string(c.model));
        EXPECT_EQ(a.GetNumSubtypesInClass(c.classIndex, c.model), c.count);
        for (std::size_t j = 0; j < c.ids.size(); ++j)
            EXPECT_EQ(a.GetSubtypeID(c.classIndex, static_cast<std::int32_t>(j), c.model), c.ids[j]);
        EXPECT_EQ(a.GetSubtypeID(c.classIndex, c.count, c.model), -1);
        EXPECT_EQ(a.GetSubtypeName(c.classIndex, c.count, c.model), "");
        EXPECT_EQ(a.GetSubtypeID(c.classIndex, -1, c.model), -1);
    }
    EXPECT_EQ(a.GetSubtypeName(1, 0, -1), "Link");
    EXPECT_EQ(a.GetSubtypeFormatString(10), "ch %d");
    EXPECT_EQ(a.GetSubtypeFormatString(99), "");
}

TEST_F(ChronikAutomationTest, WithoutTheNewModelColumnNoSubtypeIsOnIt)
{
    CreateDatabase();
    Exec(dbPath, R"(ALTER TABLE "Subtypes" DROP COLUMN "On47602")");
    doc = std::make_unique<CChronikDoc>(settings, clock, dbPath);
    doc->OnNewDocument();
    ChronikAutomation a(*doc, {});
    EXPECT_EQ(a.GetNumSubtypesInClass(-1, 47602), 0);
    EXPECT_EQ(a.GetNumSubtypesInClass(-1, -1), 3);
}

TEST_F(ChronikAutomationTest, StringGroups)
{
    Open(R"(INSERT INTO "StringGroups" VALUES (-1, 'minus|one'), (4, 'single'))");
    struct Case {
        std::int32_t code;
        const char* text;
    };
    const Case cases[] = {{768, "off"},  {769, "on"},  {770, "auto"}, {773, "auto"}, {1023, ""},
                          {1024, "single"}, {1025, "single"}, {-256, "minus"}, {-255, "one"}, {0x500, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(automation->GetString(c.code), c.text) << c.code;
    EXPECT_EQ(CChronikDoc::SplitStringGroup("a||b", 1), "");
    EXPECT_EQ(CChronikDoc::SplitStringGroup("", 3), "");
}

TEST_F(ChronikAutomationTest, BadArgumentsAreErrorsAndStoreNothing)
{
    Open(R"(INSERT INTO "KDFs" VALUES (7, 'show.kdf'))");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double time;
        std::int32_t subtype, kdf;
    };
    // Times the list cannot show; a subtype or a design file the viewer does not know, whose
    // event would never be listed.
    const Case bad[] = {{nan, 10, 7},        {inf, 10, 7},     {-inf, 10, 7},
                        {-700000.0, 10, 7},  {3.0e6, 10, 7},   {45000.0, -1, 7},
                        {45000.0, 99999, 7}, {45000.0, 10, 8}, {45000.0, 10, -1}};
    for (const Case& c : bad) {
        try {
            automation->AddEvent(c.subtype, c.time, 0, "dev", "info", c.kdf);
            ADD_FAILURE() << "accepted " << c.time << " " << c.subtype << " " << c.kdf;
        } catch (const ChronikMethodError& e) {
            EXPECT_EQ(e.GetKind(), ChronikMethodError::Kind::InvalidArgument);
        }
    }
    EXPECT_EQ(doc->GetEvents()->GetRecordCount(), 0);
    // The ends of the ranges are stored; milliseconds keep their low 16 bits.
    automation->AddEvent(10, 0.0, -32768, "dev", "info", 7);
    automation->AddEvent(10, 2958465.99, 32767, "dev", "info", 7);
    automation->AddEvent(20, 45000.0, 40000, "dev", "info", 7);
    automation->AddEvent(20, 45001.0, 65536 + 5, "dev", "info", 7);
    EXPECT_EQ(doc->GetEvents()->GetRecordCount(), 4);
    std::vector<std::int16_t> milliseconds;
    for (doc->GetEvents()->MoveFirst(); !doc->GetEvents()->IsEOF(); doc->GetEvents()->MoveNext())
        milliseconds.push_back(doc->GetEvents()->m_Milliseconds);
    EXPECT_EQ(milliseconds, (std::vector<std::int16_t>{-32768, 32767, -25536, 5}));
}

TEST_F(ChronikAutomationTest, DatabaseFailuresReachTheClient)
{
    Open(R"(INSERT INTO "KDFs" VALUES (0, 'show.kdf'))");
    // A table that refuses every new row stands for a store that fails.
    doc->CloseDatabase();
    Exec(dbPath, R"(CREATE TRIGGER refuse BEFORE INSERT ON "Events" BEGIN SELECT RAISE(ABORT, 'disk full'); END)");
    doc->OpenDatabase(dbPath);
    try {
        automation->AddEvent(10, 45000.0, 0, "dev", "info", 0);
        ADD_FAILURE() << "a failed store reported success";
    } catch (const ChronikMethodError& e) {
        EXPECT_EQ(e.GetKind(), ChronikMethodError::Kind::Database);
    }
}

TEST_F(ChronikAutomationTest, UnusableDocumentAnswersEmptyButStillShows)
{
    // No database file at all: the document is unusable.
    doc = std::make_unique<CChronikDoc>(settings, clock, dbPath);
    doc->OnNewDocument();
    ASSERT_TRUE(doc->IsUnusable());
    ChronikAutomation a(*doc, [this](bool show) { shown.push_back(show); });
    EXPECT_NO_THROW(a.AddEvent(10, 45000.0, 0, "d", "x", 0));
    EXPECT_NO_THROW(a.AddKDF("x.kdf", 3));
    EXPECT_EQ(a.GetNumClasses(), 0);
    EXPECT_EQ(a.GetClassName(0), "");
    EXPECT_EQ(a.GetNumSubtypesInClass(-1, -1), 0);
    EXPECT_EQ(a.GetSubtypeName(-1, 0, -1), "");
    EXPECT_EQ(a.GetSubtypeID(-1, 0, -1), -1);
    EXPECT_EQ(a.GetSubtypeFormatString(10), "");
    EXPECT_EQ(a.GetString(769), "");
    a.SetVisible(true);
    a.SetVisible(false);
    EXPECT_EQ(shown, (std::vector<bool>{true, false}));
}

namespace {

/// A viewer object that fails its calls while `failures` lasts, as a vanished viewer does.
struct FlakyViewer : IChronikAutomation {
    int* failures;
    int* calls;
    void Fail()
    {
        ++*calls;
        if (*failures > 0) {
            --*failures;
            throw ChronikConnectionError("gone");
        }
    }
    void AddEvent(std::int32_t, double, std::int32_t, const std::string&, const std::string&, std::int32_t) override
    {
        Fail();
    }
    void SetVisible(bool) override { Fail(); }
    std::int32_t GetNumClasses() override { return Fail(), 4; }
    std::string GetClassName(std::int32_t) override { throw ChronikMethodError(ChronikMethodError::Kind::Database, "x"); }
    std::int32_t GetNumSubtypesInClass(std::int32_t, std::int32_t) override { return 0; }
    std::string GetSubtypeName(std::int32_t, std::int32_t, std::int32_t) override { return {}; }
    std::string GetSubtypeFormatString(std::int32_t) override { return {}; }
    std::string GetString(std::int32_t) override { return {}; }
    std::int32_t GetSubtypeID(std::int32_t, std::int32_t, std::int32_t) override { return -1; }
    void AddKDF(const std::string&, std::int32_t) override {}
};

}  // namespace

TEST(ChronikAutomationClient, RecreatesAndRetriesUpToFiveAttempts)
{
    int failures = 0, calls = 0, created = 0, createFailures = 0, refusals = 0;
    ChronikAutomationClient client([&]() -> std::unique_ptr<IChronikAutomation> {
        if (refusals > 0) {
            --refusals;
            throw ChronikConnectionError("cannot start");
        }
        ++created;
        auto v = std::make_unique<FlakyViewer>();
        v->failures = &failures;
        v->calls = &calls;
        return v;
    });
    client.SetOnCreateFailed([&](const std::string&, bool) { ++createFailures; });
    std::int32_t n = 0;
    EXPECT_FALSE(client.Call([&](IChronikAutomation& a) { n = a.GetNumClasses(); }));  // nothing held yet
    ASSERT_TRUE(client.Create());

    failures = 4;  // the fifth attempt succeeds on the fifth object
    EXPECT_TRUE(client.Call([&](IChronikAutomation& a) { n = a.GetNumClasses(); }));
    EXPECT_EQ(n, 4);
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(created, 5);

    failures = 5;  // five failures: the call reports false
    EXPECT_FALSE(client.Call([](IChronikAutomation& a) { a.SetVisible(true); }));

    failures = 1;  // a viewer that cannot be started again ends the call at once
    refusals = 1;
    EXPECT_FALSE(client.Call([](IChronikAutomation& a) { a.SetVisible(true); }));
    EXPECT_EQ(createFailures, 1);
    EXPECT_FALSE(client.IsCreated());

    // An error of the method itself is the caller's, without a retry.
    ASSERT_TRUE(client.Create());
    const int before = created;
    EXPECT_THROW(client.Call([](IChronikAutomation& a) { a.GetClassName(0); }), ChronikMethodError);
    EXPECT_EQ(created, before);
}

// The event database is replaced while the viewer serves the designer: the designer's stores
// are refused with the reason, nothing reaches either file, and once the file was let go (the
// operator's list noticed it) the stores go on being refused instead of vanishing silently.
TEST_F(ChronikAutomationTest, StoresToAReplacedDatabaseFileAreRefusedWithTheReason)
{
    Open(R"(INSERT INTO "KDFs" VALUES (7, 'show.kdf'))");
    const std::string moved = (folder / "Moved.sqlite").string();
    const std::string other = (folder / "Other.sqlite").string();
    std::filesystem::rename(dbPath, moved);
    CreateDatabase(R"(INSERT INTO "KDFs" VALUES (7, 'show.kdf'))", other);
    std::filesystem::rename(other, dbPath);

    auto refused = [&](const char* what, const std::function<void()>& store) {
        SCOPED_TRACE(what);
        try {
            store();
            ADD_FAILURE() << "stored into a file that went";
        } catch (const ChronikMethodError& e) {
            EXPECT_EQ(e.GetKind(), ChronikMethodError::Kind::Database);
            EXPECT_NE(std::string(e.what()).find("removed or replaced"), std::string::npos) << e.what();
        }
    };
    refused("event", [&] { automation->AddEvent(10, 45000.0, 0, "Amp", "clip", 7); });
    refused("design file", [&] { automation->AddKDF("renamed.kdf", 7); });
    doc->LoseFile();
    refused("event after the file was let go", [&] { automation->AddEvent(10, 45000.0, 0, "Amp", "clip", 7); });
    EXPECT_EQ(QueryInt(moved, R"(SELECT count(*) FROM "Events")"), 0);
    EXPECT_EQ(QueryInt(moved, R"(SELECT count(*) FROM "KDFs" WHERE "KDFName" = 'renamed.kdf')"), 0);
    EXPECT_EQ(QueryInt(dbPath, R"(SELECT count(*) FROM "Events")"), 0);
}
