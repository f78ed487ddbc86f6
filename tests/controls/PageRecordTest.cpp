// Stored forms of a map page and its controls: a field lost or moved in the design file, a
// control of a type this version cannot read skipped silently, or a macro record whose length
// does not match its bytes would corrupt designs and macro files.
#include "ControlFixture.h"
#include "RecordSupport.h"

#include "mapwin/DialogBoxElement.h"
#include "mapwin/MapMacroBuilder.h"
#include "config/cCVSScriptInfo.h"
#include "model/ByteOrderArchive.h"
#include "model/LinkGroup.h"
#include "platform/File.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

namespace korvalin::test {
namespace {

using PageRecordTest = ControlFixture;

std::string Hex(const std::vector<std::uint8_t>& bytes)
{
    std::ostringstream s;
    for (std::uint8_t b : bytes)
        s << std::hex << std::setw(2) << std::setfill('0') << int(b);
    return s.str();
}

std::vector<std::uint8_t> StorePage(mapwin::cCVSObjectList& page)
{
    platform::MemFile file;
    platform::Archive out(file, platform::Archive::Mode::Store);
    page.Serialize(out);
    out.Close();
    return file.Data();
}

void LoadPage(mapwin::cCVSObjectList& page, const std::vector<std::uint8_t>& bytes, int version)
{
    struct PageObject : platform::Object {
        explicit PageObject(mapwin::cCVSObjectList& p) : page(p) {}
        const platform::RuntimeClass& GetRuntimeClass() const override { return Identity::Class(); }
        void Serialize(platform::Archive& ar) override { page.Serialize(ar); }
        mapwin::cCVSObjectList& page;
    } object(page);
    ReadAtVersion(object, bytes, version);
}

// The page of the golden record: a fader and a switch bound by number, not shown.
void FillPage(mapwin::cCVSObjectList& page)
{
    auto* fader = new TestFader;
    fader->SetNumber(0x01020304, true);
    fader->SetRect({10, 20, 40, 180});
    fader->marks = 21, fader->firstMajor = 1, fader->minorsPerMajor = 4, fader->descriptorOption = 200;
    fader->colour = 0x00112233;
    page.AddItem(fader, {});
    auto* sw = new TestSwitch;
    sw->SetName("Mute", true);
    sw->SetRect({50, 20, 70, 40});
    sw->currentState = 1, sw->marks = 2;
    sw->sides = 0x5, sw->edgeStyle = 10;
    page.AddItem(sw, {});
    page.savedShowGrid = 0;
}

TEST_F(PageRecordTest, APageWithBothControlBasesStoresItsGoldenBytes)
{
    mapwin::cCVSObjectList source;
    FillPage(source);
    const std::vector<std::uint8_t> bytes = StorePage(source);
    const std::string golden =
        // diagram: shown, snap, grid 10x10, dots 1x1, two items
        "01000000" "01000000" "0a000000" "0a000000" "01000000" "01000000" "02000000"
        // item 1: type 5; the item's rectangle; sizing rules (aspect 0,0, keep 0, limit 0,
        // max 0,0, minimum 16x16)
        "05000000" "060000004d6167696300" "14000000" "0a000000" "b4000000" "28000000"  // "Magic", top, left, bottom, right
       
        "00000000" "00000000" "00000000" "00000000" "00000000" "00000000" "10000000" "10000000"
        // border: sides 0xF, transparent 0, edge 5, setting 1, colour 0x112233
        "0f000000" "00000000" "05000000" "01000000" "33221100"
        // binding: empty name, flags number-valid, kind 0, number 0x01020304
        "00000000" "01000000" "00000000" "04030201"
        // marks 21, first major 1, minors 4, option 200
        "1500" "0100" "0400" "c8"
        // item 2: type 14, rectangle, sizing rules
        "0e000000" "060000004d6167696300" "14000000" "32000000" "28000000" "46000000"
       
        "00000000" "00000000" "00000000" "00000000" "00000000" "00000000" "10000000" "10000000"
        // border: sides 0x5, edge 10
        "05000000" "00000000" "0a000000" "01000000" "c0c0c000"
        // binding by name "Mute" (counted with its NUL), flags name-valid
        "050000004d75746500" "02000000" "00000000" "00000000"
        // state 1, two states
        "0100" "0200"
        // no wires; mode 0, editable 1, saved grid 0
        "00000000" "00000000" "01000000" "00000000";
    EXPECT_EQ(Hex(bytes), golden);

    // Read back and written again: the same bytes.
    mapwin::cCVSObjectList loaded;
    LoadPage(loaded, bytes, 46);
    ASSERT_EQ(loaded.ItemList().size(), 2u);
    auto* fader = dynamic_cast<TestFader*>(loaded.ItemList()[0]);
    ASSERT_NE(fader, nullptr);
    EXPECT_EQ(fader->descriptorOption, 200);
    EXPECT_EQ(fader->GetNumber(), 0x01020304u);
    EXPECT_EQ(Hex(StorePage(loaded)), golden);
}

TEST_F(PageRecordTest, VersionsAndTypesAPageCannotRead)
{
    mapwin::cCVSObjectList source;
    FillPage(source);
    std::vector<std::uint8_t> bytes = StorePage(source);
    // Version 13 has no saved grid flag: the page keeps its own.
    mapwin::cCVSObjectList old;
    old.savedShowGrid = 1;
    LoadPage(old, {bytes.begin(), bytes.end() - 4}, 13);
    EXPECT_EQ(old.savedShowGrid, 1);

    // A type whose control this version lacks is refused by name, never skipped.
    mapwin::UnregisterMapObjectType(mapwin::kMapSwitch);
    mapwin::cCVSObjectList refused;
    try {
        LoadPage(refused, bytes, 46);
        ADD_FAILURE() << "read a page with an unknown control";
    } catch (const platform::ArchiveException& e) {
        EXPECT_NE(std::string(e.what()).find("cCVSSwitch"), std::string::npos) << e.what();
    }
    EXPECT_EQ(refused.CreateItem(mapwin::kMapSwitch), nullptr);  // outside reading: nothing made
    EXPECT_EQ(refused.CreateItem(6), nullptr);
    mapwin::RegisterMapObjectType(mapwin::kMapSwitch, [] { return new TestSwitch; });

    // A negative mark count is a damaged file.
    const std::vector<std::uint8_t> marks{0x15, 0x00, 0x01, 0x00, 0x04, 0x00, 0xC8};
    const auto marksAt = static_cast<std::size_t>(std::search(bytes.begin(), bytes.end(), marks.begin(), marks.end()) - bytes.begin());
    ASSERT_LT(marksAt, bytes.size());
    std::vector<std::uint8_t> damaged = bytes;
    damaged[marksAt] = 0xFF, damaged[marksAt + 1] = 0xFF;
    mapwin::cCVSObjectList bad;
    EXPECT_THROW(LoadPage(bad, damaged, 46), platform::ArchiveException);
}

TEST_F(PageRecordTest, AStoredModeOutsideTheThreeOpensThePageLocked)
{
    mapwin::cCVSObjectList source;
    auto* sw = new TestSwitch;
    sw->AssignIdentity(mute->GetIdentity());
    sw->SetRect({50, 20, 70, 40});
    source.AddItem(sw, {});
    const std::vector<std::uint8_t> bytes = StorePage(source);
    for (std::int32_t stored : {3, 7, -1}) {
        SCOPED_TRACE(stored);
        std::vector<std::uint8_t> damaged = bytes;
        const std::size_t modeAt = damaged.size() - 12;  // mode, editable, saved grid
        for (std::size_t i = 0; i < 4; ++i)
            damaged[modeAt + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(stored) >> (8 * i));
        page = std::make_unique<mapwin::cCVSObjectList>();
        page->BindView(&view);
        LoadPage(*page, damaged, 46);
        Show();
        EXPECT_EQ(page->mode, mapwin::kModeOperate);
        EXPECT_EQ(page->editable, 0);
        EXPECT_EQ(page->designMode, 0);
        ASSERT_EQ(page->ItemList().size(), 1u);
        // A drag operates the switch; it never moves it.
        const gfx::Rect before = page->ItemList()[0]->ItemRect();
        page->HandleLButtonDown(uikit::kMkLButton, {60, 30}, {});
        page->OnMouseMove(uikit::kMkLButton, {100, 80}, {});
        page->OnLButtonUp(0, {100, 80}, {});
        EXPECT_EQ(page->ItemList()[0]->ItemRect(), before);
    }
}

TEST_F(PageRecordTest, AReferenceByDecimalNameBecomesANumber)
{
    struct Case {
        const char* name;
        std::uint32_t number;  // 0: none stored
        std::uint32_t expected;
        bool numbered;
    };
    for (Case c : {Case{"42", 0, 42, true}, Case{"42", 7, 7, true}, Case{"Gain", 0, 0, false}, Case{"99999999999", 0, 0, false}}) {
        TestFader fader;
        fader.SetName(c.name, true);
        if (c.number != 0)
            fader.SetNameAndNumber(c.number, c.name);
        platform::MemFile file;
        {
            platform::Archive out(file, platform::Archive::Mode::Store);
            fader.mapwin::ManagedValueRef::Serialize(out);
        }
        file.SeekToBegin();
        TestFader back;
        platform::Archive in(file, platform::Archive::Mode::Load);
        back.mapwin::ManagedValueRef::Serialize(in);
        EXPECT_EQ(back.HasNumber(), c.numbered) << c.name;
        if (c.numbered) {
            EXPECT_EQ(back.GetNumber(), c.expected) << c.name;
        }
        EXPECT_EQ(back.visible, 0);  // hidden until its page shows it
    }
}

TEST_F(PageRecordTest, AScriptDigestKeepsItsFields)
{
    cCVSScriptInfo info;
    info.kind = cCVSScriptInfo::kSeveral;
    info.argument = -3;
    info.target.SetNumber(77, true);
    platform::MemFile file;
    {
        platform::Archive out(file, platform::Archive::Mode::Store);
        info.Serialize(out);
    }
    file.SeekToBegin();
    cCVSScriptInfo back;
    platform::Archive in(file, platform::Archive::Mode::Load);
    back.Serialize(in);
    EXPECT_EQ(back.kind, 4);
    EXPECT_EQ(back.argument, -3);
    EXPECT_EQ(back.target.GetNumber(), 77u);
}

TEST_F(PageRecordTest, MacroRecordsOfBothBases)
{
    auto* fader = Place<TestFader>(level, {20, 30, 100, 50});  // 80 by 20 at (20, 30)
    Show();
    TestSwitch sw;  // bound to nothing
    sw.SetRect({1, 2, 21, 12});
    MacroTables tables;
    // Tag 0, the length of what follows, name id and reference, x y w h, code 256, the
    // element's style (its code, the type id), the empty value.
    EXPECT_EQ(Hex(Record(*fader, tables)), "0000" "0018" "0107" "aabbccdd" "0014" "001e" "0050" "0014" "00000100" "0005" "00000000");
    // Unbound: six zero bytes; tag 1, count 2, extras 0.
    EXPECT_EQ(Hex(Record(sw, tables)),
              "0001" "001c" "0000" "00000000" "0001" "0002" "0014" "000a" "00000000" "0002" "000e" "00000000" "0000");
    EXPECT_EQ(tables.records, 2);
}

TEST_F(PageRecordTest, TheLinkMarkerShowsOnLinkedValuesInDesignModeOnly)
{
    auto* fader = Place<TestFader>(level, {10, 10, 40, 170});
    auto* small = Place<TestFader>(level, {50, 10, 80, 30});
    Show();
    small->SetRect({50, 10, 80, 25});  // 15 high: no room for the marker
    LinkGroup group;
    group.Add(level);
    level->SetLinkGroup(&group);
    gfx::RecordingDeviceContext dc;
    fader->Draw(dc, {});
    small->Draw(dc, {});
    EXPECT_EQ(dc.CallsNamed("FrameRect").size(), 1u);
    page->SetMode(mapwin::kModeOperate, {0, 0});
    gfx::RecordingDeviceContext operate;
    fader->Draw(operate, {});
    EXPECT_TRUE(operate.CallsNamed("FrameRect").empty());
    group.Remove(level);
    level->ClearLinkGroup();
}

}  // namespace
}  // namespace korvalin::test
