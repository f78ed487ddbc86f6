// Guards the event list without its window on a database of a few thousand events: reverse
// order, filters (case merged), sorting by column, the merge of new events, the deleted-events
// mode, delete, the day change with an injected clock, and the export text and printed pages.
#include "ChronikFixture.h"

#include "chronik/AutomationDate.h"
#include "chronik/CChronikDoc.h"
#include "chronik/CChronikViewRS.h"
#include "chronik/CChronikView.h"
#include "chronik/ChronikExport.h"
#include "chronik/ChronikSettings.h"

#include <fstream>
#include <sstream>

using namespace korvalin;
using namespace korvalin::testing;

namespace {

class CChronikViewTest : public ChronikFixture {
public:
    void Open(const std::string& extraSql)
    {
        CreateDatabase(std::string(R"(INSERT INTO "KDFs" VALUES (7, 'show.kdf');)") + extraSql);
        doc = std::make_unique<CChronikDoc>(settings, clock, dbPath);
        doc->OnNewDocument();
        list = std::make_unique<CChronikView>(*doc, clock);
    }
    /// `n` events, a second apart, cycling over three subtypes and three devices.
    static std::string ManyEvents(int n)
    {
        std::ostringstream sql;
        sql.precision(12);
        sql << R"(INSERT INTO "Events" ("SubtypeId", "KDFId", "Device", "TimeDate", "Details") VALUES )";
        const int subtypes[] = {10, 11, 20};
        const char* devices[] = {"Amp", "Desk", "amp"};
        for (int i = 0; i < n; ++i)
            sql << (i ? "," : "") << "(" << subtypes[i % 3] << ", " << (i % 2 ? 7 : 0) << ", '" << devices[i % 3]
                << "', " << 45000.0 + i / 86400.0 << ", 'd" << i << "')";
        return sql.str();
    }
    std::vector<std::string> Column(int c) const
    {
        std::vector<std::string> v;
        for (const auto& r : list->Rows())
            v.push_back(r.texts[static_cast<std::size_t>(c)]);
        return v;
    }
    int Index(CChronikView::Box box, const std::string& text) const
    {
        const auto& items = list->GetBox(box).items;
        auto it = std::find(items.begin(), items.end(), text);
        return it == items.end() ? -1 : static_cast<int>(it - items.begin());
    }
    MemoryChronikSettings settings;
    FakeClock clock;
    std::unique_ptr<CChronikDoc> doc;
    std::unique_ptr<CChronikView> list;
};

}  // namespace

TEST_F(CChronikViewTest, FillsNewestFirstAndFilters)
{
    Open(ManyEvents(3000));
    ASSERT_TRUE(list->OnInitialUpdate());
    ASSERT_EQ(list->Rows().size(), 3000u);
    EXPECT_EQ(list->Rows().front().texts[CChronikView::kInfo], "d2999");
    EXPECT_EQ(list->Rows().back().texts[CChronikView::kInfo], "d0");
    EXPECT_EQ(list->Rows().back().texts[CChronikView::kType], "FAULT");
    EXPECT_EQ(list->Rows().back().texts[CChronikView::kTime], "00:00 00s - 15/03/2023");
    EXPECT_EQ(list->Rows().back().data.read, 1);

    // Boxes: "all" first, then the values, devices differing only in case merged.
    EXPECT_EQ(list->GetBox(CChronikView::kClassBox).items,
              (std::vector<std::string>{"All classes of events", "Audio", "Network"}));
    EXPECT_EQ(list->GetBox(CChronikView::kDeviceBox).items.size(), 3u);
    EXPECT_EQ(list->GetBox(CChronikView::kKdfBox).items,
              (std::vector<std::string>{"All .kdf Files", "All design files", "show.kdf"}));

    list->SelectFilter(CChronikView::kClassBox, Index(CChronikView::kClassBox, "Network"));
    EXPECT_EQ(list->Rows().size(), 1000u);
    // The merged device entry selects the events of both spellings.
    list->SelectFilter(CChronikView::kClassBox, 0);
    list->SelectFilter(CChronikView::kDeviceBox, 1);
    EXPECT_EQ(list->Rows().size(), 2000u);
    list->SelectFilter(CChronikView::kKdfBox, Index(CChronikView::kKdfBox, "All design files"));
    EXPECT_EQ(list->Rows().size(), 1000u);
    for (const auto& r : list->Rows())
        ASSERT_TRUE(r.texts[CChronikView::kDevice] == "Amp" || r.texts[CChronikView::kDevice] == "amp");
}

TEST_F(CChronikViewTest, SortsByColumnEachWithItsOwnDirection)
{
    Open(ManyEvents(30));
    list->OnInitialUpdate();
    // Subtype priorities: Link 1, Mute 3, Clip 5.
    list->OnColumnClick(CChronikView::kEvent);
    EXPECT_EQ(list->Rows().front().texts[CChronikView::kEvent], "Link");
    EXPECT_EQ(list->Rows().back().texts[CChronikView::kEvent], "Clip");
    list->OnColumnClick(CChronikView::kEvent);
    EXPECT_EQ(list->Rows().front().texts[CChronikView::kEvent], "Clip");
    list->OnColumnClick(CChronikView::kType);  // Fault priority 1, Info 2
    EXPECT_EQ(list->Rows().front().texts[CChronikView::kType], "FAULT");
    list->OnColumnClick(CChronikView::kEvent);  // back to Event: its own direction stays
    EXPECT_EQ(list->Rows().front().texts[CChronikView::kEvent], "Clip");
    list->OnColumnClick(CChronikView::kTime);
    EXPECT_EQ(list->Rows().front().texts[CChronikView::kInfo], "d29");
    list->OnColumnClick(CChronikView::kTime);
    EXPECT_EQ(list->Rows().front().texts[CChronikView::kInfo], "d0") << list->Query()->QueryText();
}

TEST_F(CChronikViewTest, SortedListKeepsTheDatabasesOwnOrder)
{
    // Ties in every key, letter case, and events of one second told apart by their
    // milliseconds and order of arrival.
    Open(ManyEvents(40) + R"(; INSERT INTO "Events" ("SubtypeId", "KDFId", "Device", "TimeDate", "Milliseconds",
                                  "Order", "Details") VALUES
        (10, 7, 'Zed', 45000.5, 5, 1, 'B'), (20, 7, 'zed', 45000.5, 5, 0, 'a'), (11, 0, 'Zed', 45000.5, 0, 0, 'b'),
        (11, 0, 'Amp', 45000.5, 0, 0, ''))");
    list->OnInitialUpdate();
    const int clicks[] = {CChronikView::kDevice, CChronikView::kDevice, CChronikView::kInfo, CChronikView::kInfo,
                          CChronikView::kType,   CChronikView::kEvent,  CChronikView::kEvent, CChronikView::kTime,
                          CChronikView::kTime,   CChronikView::kType};
    for (int column : clicks) {
        list->OnColumnClick(column);
        SCOPED_TRACE(list->Query()->QueryText());
        // The database's order for the same sort, shown from the last record; the list's query
        // (which export and printing walk) holds that order too.
        CChronikViewRS fresh(doc->GetDatabase());
        fresh.SetUndeletedOnly(true);
        fresh.SetSort(list->Query()->GetSort());
        fresh.Open();
        std::vector<std::int32_t> expected, queried, listed;
        for (fresh.MoveLast(); !fresh.IsBOF(); fresh.MovePrev())
            expected.push_back(fresh.m_LogId);
        for (list->Query()->MoveLast(); !list->Query()->IsBOF(); list->Query()->MovePrev())
            queried.push_back(list->Query()->m_LogId);
        for (const EventRow& row : list->Rows())
            listed.push_back(row.data.logId);
        EXPECT_EQ(listed, expected);
        EXPECT_EQ(queried, expected);
    }
}

TEST_F(CChronikViewTest, UpdateMergesNewEventsKeepingTheFilter)
{
    Open(ManyEvents(6));
    list->OnInitialUpdate();
    list->SelectFilter(CChronikView::kDeviceBox, Index(CChronikView::kDeviceBox, "Desk"));
    ASSERT_EQ(list->Rows().size(), 2u);
    list->SetSelected(1, true);
    EXPECT_FALSE(list->CanUpdateList());
    doc->AddEvent(11, 45001.0, 0, "Desk", "new desk", 7);
    doc->AddEvent(11, 45001.0, 0, "Other", "other device", 7);
    doc->AddEvent(11, 0.0, 250, "Desk", "no time", 7);
    ASSERT_TRUE(list->CanUpdateList());
    list->OnUpdateList();
    EXPECT_FALSE(list->CanUpdateList());
    EXPECT_EQ(Column(CChronikView::kInfo), (std::vector<std::string>{"new desk", "d4", "d1", "no time"}));
    EXPECT_EQ(list->Rows()[0].data.read, 0);
    EXPECT_EQ(list->Rows()[1].data.read, 1);
    EXPECT_TRUE(list->Rows()[2].selected);
    EXPECT_EQ(list->Rows()[3].texts[CChronikView::kTime], "Unknown Time - delta 250");
    EXPECT_EQ(list->GetBox(CChronikView::kDeviceBox).SelectedText(), "Desk");
}

TEST_F(CChronikViewTest, DeleteInBothModes)
{
    Open(ManyEvents(2));
    list->OnInitialUpdate();
    list->OnSelectAll();
    EXPECT_TRUE(list->CanDelete());
    list->OnDelete();
    EXPECT_TRUE(list->Rows().empty());
    EXPECT_EQ(list->GetBox(CChronikView::kClassBox).items.size(), 1u);
    list->OnViewAll();
    ASSERT_EQ(list->Rows().size(), 2u);
    EXPECT_EQ(list->Rows()[0].data.deleted, 1);
    list->SetSelected(0, true);
    EXPECT_FALSE(list->CanDelete());  // only deleted rows selected
    list->OnViewUndeleted();
    EXPECT_TRUE(list->Rows().empty());
    list->OnClearOutDeleted();
    list.reset();
    doc.reset();
    EXPECT_EQ(QueryInt(dbPath, R"(SELECT count(*) FROM "Events")"), 0);
}

TEST_F(CChronikViewTest, DayChangeBacksUpReopensAndEmpties)
{
    Open(ManyEvents(5));
    // The database was laid eight days ago: a backup is due at the first new day.
    doc->SetCreationTimeFunction([this](const std::string&) { return std::optional<std::time_t>(clock.now - 8 * 86400); });
    list->OnInitialUpdate();
    ASSERT_EQ(list->Rows().size(), 5u);
    list->OnTimer();  // same day: nothing
    EXPECT_EQ(list->Rows().size(), 5u);
    clock.now += 86400;
    list->OnTimer();
    EXPECT_FALSE(list->IsUnusable());
    EXPECT_EQ(doc->GetDatabase().GetName(), dbPath);
    EXPECT_TRUE(list->Rows().empty());
    const std::string backup = (folder / "Chronik15112023.sqlite").string();
    EXPECT_EQ(QueryInt(backup, R"(SELECT count(*) FROM "Events")"), 5);
    // Events after the change still arrive in the reopened database.
    doc->AddEvent(10, 45002.0, 0, "Amp", "later", 7);
    list->OnUpdateList();
    EXPECT_EQ(list->Rows().size(), 1u);
}

TEST_F(CChronikViewTest, ExportTextMatchesTheGoldenFile)
{
    Open(R"(INSERT INTO "Events" ("SubtypeId", "KDFId", "Device", "TimeDate", "Milliseconds", "Details", "Notes") VALUES
        (10, 7, 'Amp 1', 45000.5, 0, 'clipped', NULL),
        (11, 7, 'Desk', 0, 250, '', 'checked by Ann'),
        (20, 0, 'A device with a name longer than thirty characters', 45000.75, 0, 'link up', ''))");
    list->OnInitialUpdate();
    const std::string text = ChronikExport::ExportText(list->Rows(), *list->Query());
    const std::string golden = KORVALIN_SOURCE_DIR "/tests/chronik/data/export.txt";
    std::ifstream in(golden, std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, expected);

    // One row: the singular count; an empty list still has its heads.
    list->SelectFilter(CChronikView::kClassBox, 2);
    EXPECT_NE(ChronikExport::ExportText(list->Rows(), *list->Query()).find("\r\n1 Event\r\n\r\n"), std::string::npos);
}

TEST_F(CChronikViewTest, PrintingPagesTheRowsAndAlwaysEnds)
{
    Open(ManyEvents(100));
    list->OnInitialUpdate();
    // Heads take 5 lines of 10 units, each row 3: a page of 500 units less 160 is full once a
    // row ends past 340, after 10 rows (from 50 to 350); 100 rows take 10 pages.
    ChronikPrintJob job(list->Rows(), list->Query(), true);
    std::vector<std::vector<ChronikPrintJob::Line>> pages;
    while (!job.IsFinished())
        pages.push_back(job.NextPage(500, 10));
    ASSERT_EQ(pages.size(), 10u);
    EXPECT_EQ(pages[1][0].text, "KORVALIN EVENT LOG - Page 2");
    EXPECT_EQ(pages[0][1].text, "100 Events\r\n");
    EXPECT_EQ(pages[0][4].text.substr(0, 9), "100      ");  // the newest event first
    EXPECT_EQ(pages[1][4].text.substr(0, 9), "90       ");  // page 2 goes on with the next row

    // A page lower than its heads still prints a row a page; an empty list prints one page.
    ChronikPrintJob tiny(list->Rows(), list->Query(), true);
    int n = 0;
    while (!tiny.IsFinished() && n < 1000)
        tiny.NextPage(1, 10), ++n;
    EXPECT_EQ(n, 100);
    const std::vector<EventRow> none;
    ChronikPrintJob empty(none, nullptr, true);
    EXPECT_TRUE(empty.NextPage(500, 10).empty());
    EXPECT_TRUE(empty.IsFinished());
}

TEST(AutomationDate, RoundTripsAndRounds)
{
    const std::tm tm = AutomationDateToTm(45000.5);
    EXPECT_EQ(FormatTime("%A, %d  %B  %Y %H:%M:%S", tm), "Wednesday, 15  March  2023 12:00:00");
    EXPECT_EQ(FormatTime("%d/%m/%Y %H:%M", AutomationDateToTm(-1.25)), "29/12/1899 06:00");
    EXPECT_EQ(FormatTime("%H:%M:%S", AutomationDateToTm(45000.0 + 86399.6 / 86400)), "00:00:00");
}
