// Guards the document's database work: the open checks and their messages, the unusable state,
// marking, notes, purging, nested calls refused while messages are pumped, and the events and
// design files stored from the designer with their order numbers and cut texts.
#include "ChronikFixture.h"

#include "chronik/CChronikDoc.h"
#include "chronik/ChronikDatabase.h"
#include "chronik/ChronikSettings.h"
#include "chronik/ChronikTexts.h"
#include "chronik/TextLimits.h"

#include <fstream>

#include <signal.h>
#include <sys/wait.h>

using namespace korvalin;
using namespace korvalin::testing;
namespace texts = korvalin::chronik_texts;

namespace {

// The rows name no LogId, and the tests count on them getting 1, 2 and 3 in this order. All three
// use design file 7. Row 8 has no event, and with row 0 of the fixture's reference rows the KDFs
// table starts with three rows.
constexpr const char* kEvents = R"(INSERT INTO "KDFs" VALUES (7, 'show.kdf'), (8, 'unused.kdf');
    INSERT INTO "Events" ("SubtypeId", "KDFId", "Device", "TimeDate", "Details") VALUES
      (10, 7, 'A', 45000.5, 'one'), (11, 7, 'B', 45000.6, 'two'), (20, 7, 'C', 45000.7, 'three');)";

// The members are public because lambdas in the tests reach them through a ChronikDocTest
// reference. Inside the class TEST_F derives from this one, protected access through such a
// reference would not compile.
class ChronikDocTest : public ChronikFixture {
public:
    // The result of OnNewDocument is dropped on purpose of use: tests of a failed open need the
    // document too, and ask IsUnusable and the recorded boxes instead.
    std::unique_ptr<CChronikDoc> MakeDoc()
    {
        auto doc = std::make_unique<CChronikDoc>(settings, clock, dbPath);
        doc->OnNewDocument();
        return doc;
    }
    // The condition is pasted into the SQL as it stands, so "1" counts every row. QueryInt reads
    // over a connection of its own and gives -1 when the query cannot run, so a failed look at the
    // file is not mistaken for a count of 0.
    long long Count(const std::string& where)
    {
        return QueryInt(dbPath, R"(SELECT count(*) FROM "Events" WHERE )" + where);
    }
    MemoryChronikSettings settings;
    FakeClock clock;
};

}  // namespace

TEST_F(ChronikDocTest, OpeningTheDefaultDatabase)
{
    struct Case {
        const char* name;
        std::function<void(ChronikDocTest&)> prepare;
        std::vector<std::string> boxes;
        bool unusable;
    };
    // A file that is missing or is no database brings two boxes, while one that opens but lacks a
    // table brings only the "invalid" one; all three leave the document unusable. Empty reference
    // tables bring a notice each, in this order, and the document still works.
    const std::vector<Case> cases = {
        {"good", [](ChronikDocTest& t) { t.CreateDatabase(kEvents); }, {}, false},
        {"missing", [](ChronikDocTest&) {}, {texts::kDefaultMissingOrCorrupt, texts::kCouldNotOpen}, true},
        {"corrupt",
         [](ChronikDocTest& t) { std::ofstream(t.dbPath) << std::string(8192, 'k'); },
         {texts::kDefaultMissingOrCorrupt, texts::kCouldNotOpen},
         true},
        {"no events table",
         [](ChronikDocTest& t) { t.CreateDatabase(R"(DROP TABLE "Events")"); },
         {texts::kDefaultInvalid},
         true},
        {"empty reference tables",
         [](ChronikDocTest& t) { t.CreateDatabase(R"(DELETE FROM "Classes"; DELETE FROM "KDFs")"); },
         {texts::kNoClasses, texts::kNoKdfs},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder and path. Without the removal the "missing" case would find
        // the file of the case before it, and CreateDatabase would meet an existing file.
        std::filesystem::remove(dbPath);
        ui.Clear();
        c.prepare(*this);
        // The document lives for one pass only, so it is gone before the next pass removes the
        // file.
        auto doc = MakeDoc();
        EXPECT_EQ(BoxTexts(), c.boxes);
        EXPECT_EQ(doc->IsUnusable(), c.unusable);
        for (const auto& box : ui.Boxes())
            EXPECT_EQ(box.title, "Chronik");
    }
}

TEST_F(ChronikDocTest, DatabaseInUseAndUnusableDocumentDoesNothing)
{
    CreateDatabase(kEvents);
    ChronikDatabase other;
    other.Open(dbPath);
    auto doc = MakeDoc();
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{texts::kDefaultInUse, texts::kCouldNotOpen}));
    ASSERT_TRUE(doc->IsUnusable());
    // With the file free again, the calls below have no effect because the document is unusable,
    // not because another connection holds the file.
    other.Close();

    EXPECT_FALSE(doc->MarkEventDeleted(1));
    EXPECT_FALSE(doc->MarkEventRead(1));
    EXPECT_EQ(doc->GetEventNotes(1), "");
    doc->SetEventNotes(1, "x");
    doc->AddEvent(10, 45000.0, 0, "D", "d", 7);
    doc->AddKDF("new.kdf", 9);
    doc->PurgeDeleted();
    doc->DeleteAllEvents();
    doc->PurgeUnusedKDFs();
    doc->MarkAllRead();
    doc.reset();
    EXPECT_EQ(Count("1"), 3);
    EXPECT_EQ(Count(R"("Read" = 1)"), 0);
    // Rows 0, 7 and 8 are all there: a failed open does not purge the unused row 8 either.
    EXPECT_EQ(QueryInt(dbPath, R"(SELECT count(*) FROM "KDFs")"), 3);
}

TEST_F(ChronikDocTest, OpenMarksReadAndPurgesUnusedDesignFiles)
{
    CreateDatabase(kEvents);
    {
        // The inner block destroys the document before the file is read from outside.
        auto doc = MakeDoc();
        EXPECT_TRUE(BoxTexts().empty());
    }
    EXPECT_EQ(Count(R"("Read" = 0)"), 0);
    // Row 0 stays without events; row 8 had none and goes.
    EXPECT_EQ(QueryInt(dbPath, R"(SELECT count(*) FROM "KDFs")"), 2);
    EXPECT_EQ(QueryInt(dbPath, R"(SELECT count(*) FROM "KDFs" WHERE "KDFId" IN (0, 7))"), 2);
}

TEST_F(ChronikDocTest, MarkNotesAndPurge)
{
    CreateDatabase(kEvents);
    auto doc = MakeDoc();
    EXPECT_TRUE(doc->MarkEventDeleted(2));
    // No event has number 99, so there is nothing to mark and the call reports false.
    EXPECT_FALSE(doc->MarkEventDeleted(99));
    doc->SetEventNotes(3, "checked the cable");
    EXPECT_EQ(doc->GetEventNotes(3), "checked the cable");
    EXPECT_EQ(doc->GetEventNotes(1), "");
    EXPECT_EQ(doc->GetEventNotes(99), "");
    // Notes longer than their column are cut to it.
    doc->SetEventNotes(1, std::string(300, 'n'));
    EXPECT_EQ(doc->GetEventNotes(1).size(), 255u);

    doc->PurgeDeleted();
    // Event 2 was marked deleted above, so the purge took it and it can no longer be found. Of
    // three events, 1 and 3 remain.
    EXPECT_FALSE(doc->MarkEventRead(2));
    EXPECT_TRUE(doc->MarkEventRead(3));
    EXPECT_EQ(doc->GetEvents()->GetRecordCount(), 2);
    // Messages are pumped during this work, which is what lets other calls arrive in the middle of
    // it.
    EXPECT_GT(ui.PumpCount(), 0);
    doc->DeleteAllEvents();
    EXPECT_EQ(doc->GetEvents()->GetRecordCount(), 0);
}

TEST_F(ChronikDocTest, WithoutIndexesLookupsScan)
{
    CreateDatabase(std::string(kEvents) + R"(DROP INDEX "Events.idxLogId"; DROP INDEX "Events.idxKDFId";)");
    auto doc = MakeDoc();
    // Both indexes are gone, yet only the one on KDFId is reported, and the document stays usable.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{texts::kNoKdfIndex}));
    EXPECT_FALSE(doc->IsUnusable());
    // Found and not found must still be told apart without the index: event 3 exists, 4 does not.
    EXPECT_TRUE(doc->MarkEventDeleted(3));
    EXPECT_FALSE(doc->MarkEventDeleted(4));
    doc.reset();
    EXPECT_EQ(Count(R"("Deleted" = 1)"), 1);
    EXPECT_EQ(QueryInt(dbPath, R"(SELECT count(*) FROM "KDFs")"), 2);
}

TEST_F(ChronikDocTest, NestedCallsWhilePumpingAreRefused)
{
    CreateDatabase(kEvents);
    // One event is marked from the start, so the purge below has a row to remove.
    Exec(dbPath, R"(UPDATE "Events" SET "Deleted" = 1 WHERE "LogId" = 1)");
    auto doc = MakeDoc();

    // While the purge pumps messages, another purge, a delete-all and a mark-all are refused,
    // and an event added in between is simply stored.
    struct NestingUi : platform::RecordingUiServices {
        // The callback is taken out before it runs, so it fires once. Pumping from within the
        // nested calls finds it empty and does not start them again.
        std::function<void()> nested;
        void PumpPendingMessages() override
        {
            if (auto n = std::exchange(nested, nullptr))
                n();
        }
    } nesting;
    nesting.nested = [&] {
        doc->DeleteAllEvents();
        doc->PurgeDeleted();
        doc->MarkAllRead();
        doc->AddEvent(10, 45010.0, 0, "N", "nested", 7);
    };
    platform::SetUi(&nesting);
    doc->PurgeDeleted();
    // The recording services go back in before the local ones leave scope, as the document is
    // still to be closed.
    platform::SetUi(&ui);
    doc.reset();
    // Three events less the purged one, plus the nested one, make 3. Had the nested delete-all
    // gone through, events 2 and 3 would be missing as well.
    EXPECT_EQ(Count("1"), 3);
    EXPECT_EQ(Count(R"("Details" = 'nested' AND "Read" = 0)"), 1);
}

TEST_F(ChronikDocTest, OpenAnotherDatabase)
{
    CreateDatabase(kEvents);
    const std::string second = (folder / "second.sqlite").string();
    // This file gets the reference rows but no events, so event 1 exists in the first database
    // only.
    CreateDatabase({}, second);
    const std::string invalid = (folder / "invalid.sqlite").string();
    CreateDatabase(R"(DROP TABLE "Subtypes")", invalid);
    auto doc = MakeDoc();

    doc->OpenDatabase((folder / "none.sqlite").string());
    doc->OpenDatabase(invalid);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{texts::kOtherMissingOrCorrupt, texts::kOtherInvalid}));
    // The current database stays open and usable.
    EXPECT_FALSE(doc->IsUnusable());
    EXPECT_EQ(doc->GetDatabase().GetName(), dbPath);
    EXPECT_TRUE(doc->MarkEventDeleted(1));

    doc->OpenDatabase(second);
    EXPECT_EQ(doc->GetDatabase().GetName(), second);
    // The same call succeeded a moment ago on the first file; failing now shows that lookups go to
    // the newly opened one.
    EXPECT_FALSE(doc->MarkEventDeleted(1));

    // An unusable document becomes usable by opening a good file.
    std::filesystem::remove(dbPath);
    // MakeDoc runs before the assignment destroys the old document, which has the second file open
    // until then. The old one is gone by the time that file is opened again below.
    doc = MakeDoc();
    ASSERT_TRUE(doc->IsUnusable());
    doc->OpenDatabase(second);
    EXPECT_FALSE(doc->IsUnusable());
}

TEST_F(ChronikDocTest, AddEventNumbersArrivalsAndCutsTexts)
{
    // The seeded event has neither time nor texts and serves as the older event that comes before
    // the added ones.
    CreateDatabase(R"(INSERT INTO "KDFs" VALUES (7, 'show.kdf'); INSERT INTO "Events" ("SubtypeId", "KDFId") VALUES (10, 7))");
    auto doc = MakeDoc();
    struct Add {
        double time;
        std::int32_t ms;
        std::int16_t order;
    };
    // Same time counts up; another time starts again; without a time, equal milliseconds count.
    const Add adds[] = {{45000.5, 1, 0}, {45000.5, 2, 1}, {45000.5, 3, 2}, {45001.0, 0, 0},
                        {0.0, 250, 0},   {0.0, 250, 1},   {0.0, 251, 0},   {0.0, 70000, 0}};
    for (const auto& a : adds)
        doc->AddEvent(10, a.time, a.ms, "dev", "info", 7);
    EXPECT_TRUE(doc->HasNewEvents());
    auto* rs = doc->GetEvents();
    rs->MoveFirst();
    EXPECT_TRUE(rs->m_Read);  // the older event became read with the first new one
    // The record set stands on the older event, so each pass moves on first and then compares; the
    // records follow in the order they were added.
    for (const auto& a : adds) {
        rs->MoveNext();
        EXPECT_EQ(rs->m_Order, a.order) << a.time << " " << a.ms;
        EXPECT_FALSE(rs->m_Read);
        EXPECT_FALSE(rs->m_Notes.has_value());
    }
    // 70000 does not fit in sixteen bits, and what comes back is 4464.
    EXPECT_EQ(rs->m_Milliseconds, 70000 - 65536);

    // Device keeps its last characters, details their first, by characters not bytes.
    const std::string device = "X" + std::string(49, 'd') + "\xC3\xA9";  // 51 characters
    const std::string details = std::string(255, 'i') + "Z";
    doc->AddEvent(11, 45002.0, 0, device, details, 7);
    rs->MoveLast();
    // Fifty characters remain, which are 51 bytes because the last letter takes two. Keeping the
    // last 50 bytes instead would have lost one more "d".
    EXPECT_EQ(rs->m_Device, std::string(49, 'd') + "\xC3\xA9");
    EXPECT_EQ(rs->m_Details, std::string(255, 'i'));
}

TEST_F(ChronikDocTest, AddKdfAddsOrRenames)
{
    CreateDatabase();
    auto doc = MakeDoc();
    doc->AddKDF("first.kdf", 12);
    // The same id renames the row instead of adding one. The name has 11 + 300 + 11 = 322
    // characters; the cut takes 67 from the front and leaves 244 times "p" and "/second.kdf", 255
    // in all, so the file name survives.
    doc->AddKDF("/long/path/" + std::string(300, 'p') + "/second.kdf", 12);
    doc.reset();
    EXPECT_EQ(QueryInt(dbPath, R"(SELECT count(*) FROM "KDFs" WHERE "KDFId" = 12)"), 1);
    EXPECT_EQ(QueryInt(dbPath, R"(SELECT length("KDFName") FROM "KDFs" WHERE "KDFId" = 12)"), 255);
    EXPECT_EQ(QueryInt(dbPath, R"(SELECT count(*) FROM "KDFs" WHERE "KDFName" LIKE '%/second.kdf')"), 1);
}

TEST_F(ChronikDocTest, AnEventStoredBeforeTheProgramIsKilledIsThereAfterwards)
{
    CreateDatabase(R"(INSERT INTO "KDFs" VALUES (7, 'show.kdf'))");
    int acks[2];
    ASSERT_EQ(::pipe(acks), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    // The child leaves through _exit, so it does not run the fixture's TearDown, which would
    // remove the folder the parent still needs.
    if (writer == 0) {
        // The viewer storing events as they come, telling its caller of each one stored.
        ::close(acks[0]);
        auto doc = MakeDoc();
        for (std::int32_t i = 1; i <= 1'000'000; ++i) {
            doc->AddEvent(10, 45000.0 + i / 86400.0, 0, "dev", "event " + std::to_string(i), 7);
            // The number is sent only after AddEvent has returned, so each one received stands for
            // a finished store. Writes this small reach a pipe whole, so the reader gets complete
            // numbers.
            if (::write(acks[1], &i, sizeof i) != sizeof i)
                break;
        }
        ::_exit(0);
    }
    ::close(acks[1]);
    std::int32_t acknowledged = 0, ack = 0;
    // Reading stops at 300 while the writer has up to a million events to go, so the kill is meant
    // to hit it in the middle of storing.
    while (acknowledged < 300 && ::read(acks[0], &ack, sizeof ack) == sizeof ack)
        acknowledged = ack;
    ASSERT_EQ(::kill(writer, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    // This tells a writer that was killed from one that ended by itself.
    ASSERT_TRUE(WIFSIGNALED(status));
    // Acknowledgements still in the pipe count too: each was sent after its store returned.
    while (::read(acks[0], &ack, sizeof ack) == sizeof ack)
        acknowledged = ack;
    ::close(acks[0]);
    ASSERT_GE(acknowledged, 300);

    // The next start takes the file (its open checks it) with every acknowledged event, and a
    // clean close leaves the file whole by itself, with no log beside it.
    ChronikDatabase database;
    ASSERT_NO_THROW(database.Open(dbPath));
    // The count may be higher than the last number received, since the kill can fall between a
    // store and its acknowledgement.
    EXPECT_GE(database.EventCount(), acknowledged);
    database.Close();
    EXPECT_FALSE(std::filesystem::exists(dbPath + "-wal"));
    EXPECT_GE(Count(R"("Details" = 'event )" + std::to_string(acknowledged) + "'"), 1);
}

TEST(TextLimits, CutsWholeCharacters)
{
    const std::string e = "\xC3\xA9";  // one character, two bytes
    struct Case {
        std::string text;
        int n;
        std::string first, last;
    };
    // In the fourth case the text has three characters in five bytes, and two are kept from either
    // end. In the last, "b" does not continue the sequence that \xC3 opens, so that byte counts as
    // one character. The literal is split there because "b" would otherwise be read as part of the
    // hex escape.
    const Case cases[] = {
        {"abc", 3, "abc", "abc"},
        {"abcd", 3, "abc", "bcd"},
        {"abc", 0, "", ""},
        {e + e + "x", 2, e + e, e + "x"},
        {"a\xC3" "b", 2, "a\xC3", "\xC3" "b"},  // a cut-short sequence counts byte by byte
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeepFirstChars(c.text, c.n), c.first) << c.text;
        EXPECT_EQ(KeepLastChars(c.text, c.n), c.last) << c.text;
    }
}
