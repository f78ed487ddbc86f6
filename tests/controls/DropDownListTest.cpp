// The drop-down list: an entry picked must run exactly its own script once, a stray click
// must run nothing, and an entry the list does not have must show no name.
#include "ControlFixture.h"

#include "controls/ControlClasses.h"
#include "controls/cCVSDropDownList.h"
#include "controls/cCVSDropListBox.h"
#include "config/cCVSScriptInfo.h"

#include <memory>

namespace korvalin::test {
namespace {

using controls::cCVSDropDownList;
using controls::DropList;

class DropDownListTest : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        scripts.registry = &registry;
        mapwin::SetActionScriptHost(&scripts);
    }
    void TearDown() override
    {
        DropList().Close();
        mapwin::SetActionScriptHost(nullptr);
        ControlFixture::TearDown();
    }
    cCVSDropDownList* PlaceList()
    {
        auto* list = new cCVSDropDownList;
        list->SetRect({10, 10, 110, 30});
        list->names = {"Quiet", "Show", "Loud"};
        list->scripts = {"MAP 1 Quiet", "MAP 2 Show", ""};
        page->AddItem(list, {});
        Show();
        return list;
    }
    /// A client point of the open list's entry (items of the 10-point font are 13 high).
    static gfx::Point EntryPoint(int entry) { return {5, entry * 13 + 6}; }

    PageLog scripts;
};

TEST_F(DropDownListTest, APickedEntryBecomesCurrentAndRunsItsScriptAndAStrayClickRunsNothing)
{
    const gfx::Point outside{200, 200};
    const struct {
        const char* name;
        int current;
        gfx::Point click;
        std::vector<std::string> run;
        int currentAfter;
    } cases[] = {
        {"the second entry runs its script", 0, EntryPoint(1), {"Show 2"}, 1},
        {"an entry without a script only becomes current", 0, EntryPoint(2), {}, 2},
        {"the current entry again runs nothing", 1, EntryPoint(1), {}, 1},
        {"a click outside runs nothing", 1, outside, {}, 1},
        {"a click below the entries runs nothing", 0, EntryPoint(3), {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cCVSDropDownList* list = PlaceList();
        list->currentEntry = c.current;
        scripts.log.clear();
        list->OnOperateLButtonDown(uikit::kMkLButton, {20, 20}, {});
        ASSERT_TRUE(DropList().IsOpenFor(*list));
        EXPECT_EQ(DropList().Entries(), list->names);
        EXPECT_EQ(DropList().Selected(), c.current);
        DropList().OnLButtonDown(uikit::kMkLButton, c.click);
        DropList().OnLButtonUp(0, c.click);
        EXPECT_FALSE(DropList().IsOpen());
        EXPECT_EQ(scripts.log, c.run);
        EXPECT_EQ(list->currentEntry, c.currentAfter);
        page->RemoveItem(list, {});
    }

    // The mouse taken away from the open list closes it; nothing runs.
    cCVSDropDownList* list = PlaceList();
    scripts.log.clear();
    list->OnOperateDblClk(uikit::kMkLButton, {20, 20}, {});
    ASSERT_TRUE(DropList().IsOpen());
    DropList().OnCaptureChanged();
    EXPECT_FALSE(DropList().IsOpen());
    EXPECT_TRUE(scripts.log.empty());
}

TEST_F(DropDownListTest, AnEmptyListOpensOneItemHighAndTheFaceNamesOnlyEntriesItHas)
{
    cCVSDropDownList* list = PlaceList();
    list->names.clear();
    list->scripts.clear();
    list->OnOperateLButtonDown(uikit::kMkLButton, {20, 20}, {});
    ASSERT_TRUE(DropList().IsOpenFor(*list));
    EXPECT_EQ(windowHost.PopupRect(DropList()), (gfx::Rect{10, 32, 90, 45}));
    DropList().Close();

    list->names = {"Quiet", "Show", "Loud"};
    for (const int entry : {0, 2, 3, -1}) {
        SCOPED_TRACE(entry);
        list->currentEntry = entry;
        gfx::RecordingDeviceContext dc;
        list->Draw(dc, {});
        const std::vector<std::string> texts = dc.CallsNamed("DrawText");
        if (entry >= 0 && entry < 3) {
            ASSERT_FALSE(texts.empty());
            EXPECT_NE(texts.back().find(list->names[static_cast<std::size_t>(entry)]), std::string::npos);
        } else {
            EXPECT_TRUE(texts.empty());
        }
    }
    EXPECT_FALSE(list->SelectEntry(5));
    EXPECT_EQ(list->currentEntry, 5);
}

TEST_F(DropDownListTest, StoredFormDigestsRegistrationAndMacroRecord)
{
    cCVSDropDownList* list = PlaceList();
    list->currentEntry = 2;
    list->textColour = 0x00FF00;
    cCVSDropDownList back;
    StoreAndReadBack(*list, back);
    EXPECT_EQ(back.ItemRect(), list->ItemRect());
    EXPECT_EQ(back.currentEntry, 2);
    EXPECT_EQ(back.names, list->names);
    EXPECT_EQ(back.scripts, list->scripts);
    EXPECT_EQ(back.textColour, 0x00FF00u);

    cCVSScriptInfo info;
    EXPECT_TRUE(list->GetScriptInfo(1, info));
    EXPECT_FALSE(list->GetScriptInfo(3, info));

    RegisterControlClasses();
    std::unique_ptr<mapwin::cCVSControl> made(mapwin::MakeMapObject(mapwin::kMapDropDownList));
    auto* fresh = dynamic_cast<cCVSDropDownList*>(made.get());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->ItemRect(), (gfx::Rect{0, 0, 100, 20}));
    EXPECT_EQ(fresh->GetPropertyPageMask(), 0x11u);
    EXPECT_EQ(fresh->colour, 0xFFFFFFu);

    // Tag 38, length, 1 for a drop list, the rectangle, the attributes (the tables write the
    // code), the empty value field, 2 x 3 entries, then per entry two entry sub-records (kind
    // 4, length 2): the string number of its name and of its script (none without the
    // compile's strings).
    list->SetRect({20, 30, 120, 50});
    MacroTables tables;
    const std::vector<std::uint8_t> record = Record(*list, tables);
    const std::vector<std::uint8_t> expected = {
        0x00, 0x26, 0x00, 0x35, 0x01,                     // tag, length of the rest, drop list
        0x00, 0x14, 0x00, 0x1E, 0x00, 0x64, 0x00, 0x14,  // x, y, width, height
        0x00, 0x1C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06,  // attributes, value field, entries
        0x00, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00,
        0x00, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00,
        0x00, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00,
    };
    EXPECT_EQ(record, expected);
    EXPECT_EQ(tables.records, 1);
}

}  // namespace
}  // namespace korvalin::test
