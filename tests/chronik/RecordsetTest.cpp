// Guards the recordsets: table-mode cursors that keep their place through additions and
// deletions, index seeks, texts stored verbatim through bound parameters, and the list's query
// with its join, filter, sort and dynamic reading.
#include "ChronikFixture.h"

#include "chronik/CChronikViewRS.h"
#include "chronik/CEventsEditRS.h"
#include "chronik/CKDFRS.h"
#include "chronik/CSubtypesViewRS.h"
#include "chronik/ChronikDatabase.h"
#include "chronik/DatabaseError.h"

using namespace korvalin;
using namespace korvalin::testing;

namespace {

class RecordsetTest : public ChronikFixture {
public:
    void SetUp() override
    {
        ChronikFixture::SetUp();
        CreateDatabase(R"(INSERT INTO "KDFs" VALUES (7, 'show.kdf');
            INSERT INTO "Events" ("SubtypeId", "KDFId", "Device", "TimeDate", "Milliseconds", "Order", "Details") VALUES
              (10, 7, 'A', 45000.5, 0, 0, 'first'),
              (11, 7, 'B', 45000.5, 0, 1, 'second'),
              (20, 0, 'C', 45001.0, 0, 0, 'third'),
              (99, 7, 'D', 45002.0, 0, 0, 'no such subtype'),
              (10, 8, 'E', 45003.0, 0, 0, 'no such design file');)");
        db.Open(dbPath);
    }
    ChronikDatabase db;
};

std::vector<std::string> WalkDetails(CChronikViewRS& rs, bool backwards)
{
    std::vector<std::string> details;
    if (backwards)
        for (rs.MoveLast(); !rs.IsBOF(); rs.MovePrev())
            details.push_back(rs.m_Details);
    else
        for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext())
            details.push_back(rs.m_Details);
    return details;
}

}  // namespace

TEST_F(RecordsetTest, CursorKeepsStoredOrderThroughChanges)
{
    CEventsEditRS rs(db);
    rs.Open();
    ASSERT_FALSE(rs.IsBOF());
    EXPECT_EQ(rs.m_Details, "first");
    EXPECT_FALSE(rs.m_Notes.has_value());
    std::vector<std::int32_t> back;
    for (rs.MoveLast(); !rs.IsBOF(); rs.MovePrev())
        back.push_back(rs.m_LogId);
    EXPECT_EQ(back, (std::vector<std::int32_t>{5, 4, 3, 2, 1}));

    // Deleting the current row leaves the cursor between its neighbours.
    rs.MoveFirst();
    rs.MoveNext();
    rs.Delete();
    rs.MoveNext();
    EXPECT_EQ(rs.m_Details, "third");

    // A new row gets the next counter value; the cursor stays where it was.
    rs.AddNew();
    rs.m_SubtypeId = 10;
    rs.m_Device = "x'); DROP TABLE \"Events\"; --";
    rs.m_Notes = "";
    rs.Update();
    rs.MoveLast();
    EXPECT_EQ(rs.m_LogId, 6);
    EXPECT_EQ(rs.m_Device, "x'); DROP TABLE \"Events\"; --");
    ASSERT_TRUE(rs.m_Notes.has_value());  // the empty text stays apart from null
    EXPECT_EQ(rs.GetRecordCount(), 5);

    rs.Edit();
    rs.m_Read = true;
    rs.m_Order = -2;
    rs.Update();
    rs.Close();
    db.Close();
    EXPECT_EQ(QueryInt(dbPath, R"(SELECT "Read" * 100 + "Order" FROM "Events" WHERE "LogId" = 6)"), 98);
}

TEST_F(RecordsetTest, EmptyTableAndMisuse)
{
    db.Close();
    Exec(dbPath, R"(DELETE FROM "StringGroups")");
    db.Open(dbPath);
    CEventsEditRS events(db);
    events.Open();
    CKDFRS kdfs(db);
    kdfs.Open();
    EXPECT_THROW(kdfs.SetCurrentIndex("idxNothing"), DatabaseError);
    kdfs.SetCurrentIndex("idxKDFId");
    EXPECT_TRUE(kdfs.Seek(7));
    EXPECT_EQ(kdfs.m_KDFName, "show.kdf");
    EXPECT_FALSE(kdfs.Seek(8));
    EXPECT_THROW(kdfs.Edit(), DatabaseError);  // a failed seek leaves no current row

    struct Groups : TableRecordset {
        explicit Groups(ChronikDatabase& d) : TableRecordset(d, "StringGroups") {}
        std::int32_t id = 0;
        std::string text;
        void DoFieldExchange(FieldExchange& fx) override
        {
            fx.Long("StringGroupId", id);
            fx.Text("String", text);
        }
    } groups(db);
    groups.Open();
    EXPECT_TRUE(groups.IsBOF() && groups.IsEOF());
    EXPECT_THROW(groups.MoveNext(), DatabaseError);
    EXPECT_THROW(groups.Delete(), DatabaseError);

    struct Missing : TableRecordset {
        explicit Missing(ChronikDatabase& d) : TableRecordset(d, "NoTable") {}
        void DoFieldExchange(FieldExchange&) override {}
    } missing(db);
    EXPECT_THROW(missing.Open(), DatabaseError);
}

// A date no calendar holds is refused by every reader of the row, as other damage is, and the
// check made when a file opens finds it before the list reads anything.
TEST_F(RecordsetTest, AnEventDatedOutsideTheCalendarIsRefusedWhereverItIsRead)
{
    CChronikViewRS::CheckTables(db);
    db.Close();
    Exec(dbPath, R"(UPDATE "Events" SET "TimeDate" = 1e308 WHERE "Details" = 'second')");
    db.Open(dbPath);
    EXPECT_THROW(CChronikViewRS::CheckTables(db), DatabaseError);

    CEventsEditRS events(db);
    events.Open();
    EXPECT_EQ(events.m_Details, "first");
    EXPECT_THROW(events.MoveNext(), DatabaseError);
    CChronikViewRS list(db);
    list.Open();
    EXPECT_THROW(WalkDetails(list, false), DatabaseError);
}

TEST_F(RecordsetTest, UnboundColumnReadByName)
{
    CSubtypesViewRS rs(db);
    rs.Open();
    EXPECT_EQ(rs.GetColumnCount(), 12);
    EXPECT_EQ(std::get<std::int64_t>(rs.GetFieldValue("On47602")), 1);
    rs.MoveNext();
    EXPECT_EQ(std::get<std::int64_t>(rs.GetFieldValue("On47602")), 0);
    EXPECT_EQ(std::get<std::string>(rs.GetFieldValue("Name")), "Mute");
    EXPECT_THROW(rs.GetFieldValue("Nope"), DatabaseError);
}

TEST_F(RecordsetTest, ViewQueryJoinsFiltersAndSorts)
{
    CChronikViewRS view(db);
    view.SetUndeletedOnly(true);
    view.Open();
    // Events without their subtype or design-file row do not show.
    EXPECT_EQ(WalkDetails(view, false), (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(view.GetRecordCount(), 3);
    ASSERT_TRUE(view.FindFirst(3));
    EXPECT_EQ(view.m_ClassName, "Network");
    EXPECT_EQ(view.m_TypeName, "Info");
    EXPECT_EQ(view.m_KDFName, "All design file");
    EXPECT_EQ(view.m_IconIndex, 1);
    EXPECT_TRUE(view.m_On4730);
    EXPECT_FALSE(view.FindFirst(4));

    CEventsEditRS events(db);
    events.Open();
    events.Edit();
    events.m_Deleted = true;
    events.Update();
    view.Requery();
    EXPECT_EQ(WalkDetails(view, false), (std::vector<std::string>{"second", "third"}));
    view.SetUndeletedOnly(false);
    view.SetSort({{ViewSortKey::Time, true}});
    view.Requery();
    EXPECT_EQ(WalkDetails(view, false), (std::vector<std::string>{"third", "second", "first"}));
    EXPECT_EQ(WalkDetails(view, true), (std::vector<std::string>{"first", "second", "third"}));

    view.SetSort({{ViewSortKey::SubtypePriority, false}, {ViewSortKey::Time, false}});
    view.Requery();
    EXPECT_EQ(WalkDetails(view, false), (std::vector<std::string>{"third", "second", "first"}));

    // A row deleted after the requery is reported as gone, not read from elsewhere.
    events.MoveFirst();
    events.Delete();
    view.MoveLast();
    EXPECT_TRUE(view.IsRecordGone());
}

TEST_F(RecordsetTest, ViewQueryUsesIndexes)
{
    CChronikViewRS view(db);
    view.SetUndeletedOnly(true);
    view.Open();
    std::string plan;
    for (const auto& line : view.QueryPlan())
        plan += line + "\n";
    EXPECT_NE(plan.find("idxKDFId"), std::string::npos) << plan;
    EXPECT_NE(plan.find("PRIMARY KEY"), std::string::npos) << plan;
}
