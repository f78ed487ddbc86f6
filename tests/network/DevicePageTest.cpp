// The remote-panel page model: what each key kind lets the designer's tools do, moving and
// clearing keys, the references a page holds on what its keys show and what becomes of the keys
// when those go, and the page's stored form at older versions and when it is damaged.
#include "NetworkFixture.h"

#include "classlib/BoxDescriptorRecord.h"
#include "network/DeviceInstance.h"
#include "network/DevicePage.h"
#include "values/ManagedValue.h"

namespace korvalin::test
{
namespace
{

/// A page record up to its keys, as files before the background bitmap held it.
std::vector<std::uint8_t> HeaderWithoutBitmap(CDEVPage& page)
{
    // The order here has to follow the page's own record field by field. The damage cases below
    // also take this length as the offset of the bitmap flag, so a row missed here would shift the
    // offsets derived from it.
    return StoredBytes([&](platform::Archive& ar) {
        ar.WriteString(page.Name);
        ar.WriteString(page.Title);
        for (auto* rect : {&page.TitleRect, &page.ValueRect})
            for (std::int32_t v : *rect)
                ar << v;
        ar << page.PageKind;
        page.ValueLink.Serialize(ar);
        ar.WriteString(page.ValueText);
    });
}

std::vector<std::uint8_t> KeyBytes(CDEVPageKey& key)
{
    return StoredBytes([&](platform::Archive& ar) { key.Serialize(ar, 46); });
}

// Gives each test a panel and a second page on it. That page is also Pages[1] of the panel,
// because a new panel already has one page at index 0.
class DevicePageTest : public NetworkTest
{
  protected:
    struct Watcher : CDEVPageView {
        void InvalidatePage() override { ++invalidated; }
        int invalidated = 0;
    };

    void SetUp() override
    {
        NetworkTest::SetUp();
        panel = network->CreateDevice(kPanel, CAES24Path("Net", "Panel", ""));
        page = panel->AddPage("Levels", "Zone levels");
        // Creating the panel and adding the page may raise this flag. It starts at 0 so that a
        // later 1 comes from the step being tested.
        panel->NeedsLoad = 0;
    }
    // Each call creates a processor at the same path, so a test calls this once and keeps the
    // pointer. Callers assert that it is not null before they use it.
    CCOMManagedAES24Link* ProcessorValue()
    {
        CDEVDeviceInstance* device = network->CreateDevice(kProcessor, CAES24Path("Net", "U1", ""));
        panel->NeedsLoad = 0;
        return network->FindManagedValue(device, library.FindBox(kProcessor)->Methods[0]->MethodCode);
    }

    CDEVDeviceInstance* panel = nullptr;
    CDEVPage* page = nullptr;
};

TEST_F(DevicePageTest, EachKeyKindEnablesItsToolsAndMarksThoseAlreadySet)
{
    struct Case {
        std::int32_t kind;
        std::int32_t passwordStyle;
        const char* presetName;
        std::int32_t edit, set;
    };
    // Both masks are sums of bits: 23 is 16 + 4 + 2 + 1 and 26 is 16 + 8 + 2. A password style
    // other than 0 adds 4 to the set mask, taking kind 1 from 1 to 5 and kind 2 from 3 to 7. For
    // kind 9 a preset name adds 1 to the edit mask, taking it from 18 to 19.
    for (const Case c :
         {Case{0, 0, "", 3, 0}, Case{1, 0, "", 23, 1}, Case{1, 1, "", 23, 5}, Case{2, 0, "", 23, 3},
          Case{2, 2, "", 23, 7}, Case{3, 0, "", 16, 0}, Case{6, 0, "", 24, 0}, Case{7, 0, "", 26, 2},
          Case{9, 0, "Show", 19, 2}, Case{9, 0, "", 18, 2}, Case{4, 0, "", 0, 0}, Case{8, 0, "", 0, 0}}) {
        // One key serves all the cases, so its three fields are written each time. A style or name
        // left from the case before would change the masks.
        CDEVPageKey& key = page->Keys[3];
        key.Kind = c.kind;
        key.PasswordStyle = c.passwordStyle;
        key.PresetName = c.presetName;
        EXPECT_EQ(page->GetEditMask(3), c.edit) << c.kind;
        EXPECT_EQ(page->GetSetMask(3), c.set) << c.kind;
        EXPECT_EQ(page->GetElementKind(3), c.kind);
    }
    EXPECT_EQ(page->GetEditMask(kPageElementTitle), 0);
    EXPECT_EQ(page->GetElementKind(kPageElementValue), CDEVPage::kPageKind);
    EXPECT_EQ(page->GetElementKind(kPageNoElement), 0);
}

TEST_F(DevicePageTest, ElementRectanglesGoToTheirKeyOrTextAreaAndOtherNumbersAreIgnored)
{
    const std::array<std::int32_t, 4> rect{10, 20, 30, 40};
    // The first number of each rectangle is its element number, so a rectangle filed under the
    // wrong element shows when it is read back.
    for (int element = 0; element < kPageNoElement; ++element) {
        page->SetElementRect(element, {element, 1, 2, 3});
        std::array<std::int32_t, 4> out{};
        page->GetElementRect(element, out);
        EXPECT_EQ(out, (std::array<std::int32_t, 4>{element, 1, 2, 3}));
    }
    // Neither number names an element, so both writes must leave the page alone. ValueRect still
    // starts with the 7 from the loop, which is the value area's element number.
    page->SetElementRect(kPageNoElement, rect);
    page->SetElementRect(-1, rect);
    std::array<std::int32_t, 4> untouched = rect;
    page->GetElementRect(kPageNoElement, untouched);
    EXPECT_EQ(untouched, rect);
    EXPECT_EQ(page->ValueRect, (std::array<std::int32_t, 4>{7, 1, 2, 3}));
}

TEST_F(DevicePageTest, MovingAKeyMovesOnlyItsActionAndClearingOrRenamingTargetsMarksTheDevice)
{
    page->Keys[0].Kind = kPageKeyPage;
    page->Keys[0].TargetPage = "Main Menu";
    page->Keys[0].Label = "Back";
    page->Keys[0].Rect = {0, 0, 84, 40};
    page->Keys[4].Rect = {85, 80, 169, 128};
    // The target comes first and the source second. The action and label go from key 0 to key 4,
    // while each key keeps its own rectangle, so key 4 stays at 85, 80 and key 0 at 0, 0.
    page->MoveKey(4, 0);
    EXPECT_EQ(page->Keys[4].Label, "Back");
    EXPECT_EQ(page->Keys[4].Rect, (std::array<std::int32_t, 4>{85, 80, 169, 128}));
    EXPECT_EQ(page->Keys[0].Kind, kPageKeyNone);
    EXPECT_EQ(page->Keys[0].Rect, (std::array<std::int32_t, 4>{0, 0, 84, 40}));
    EXPECT_EQ(panel->NeedsLoad, 1);

    panel->NeedsLoad = 0;
    EXPECT_FALSE(page->ClearKeysTargeting("Nowhere"));
    EXPECT_EQ(panel->NeedsLoad, 0); // nothing cleared, nothing to load
    page->RenameTargetPage("Nowhere", "Elsewhere");
    EXPECT_EQ(panel->NeedsLoad, 1); // a rename always asks for a load
    page->RenameTargetPage("Main Menu", "Home");
    EXPECT_EQ(page->Keys[4].TargetPage, "Home");
    panel->NeedsLoad = 0;
    EXPECT_TRUE(page->ClearKeysTargeting("Home"));
    EXPECT_EQ(page->Keys[4].Kind, kPageKeyNone);
    EXPECT_EQ(panel->NeedsLoad, 1);
}

TEST_F(DevicePageTest, KeysHoldTheirValueOnceAndLetGoWhenDeleted)
{
    CCOMManagedAES24Link* value = ProcessorValue();
    ASSERT_NE(value, nullptr);
    const std::int32_t holders = value->GetHolderCount();
    for (std::size_t k : {1u, 2u}) {
        page->Keys[k].Kind = kPageKeyEncoder;
        page->Keys[k].TargetLink = value->GetIdentity();
    }
    // Two keys and two calls would add four holders if each were counted. The page counts as one
    // holder for a value, so the number rises by 1.
    page->RegisterLinks();
    page->RegisterLinks();
    EXPECT_EQ(value->GetHolderCount(), holders + 1);
    page->DeleteKey(1);
    EXPECT_EQ(page->Keys[1].Kind, kPageKeyNone);
    EXPECT_EQ(value->GetHolderCount(), holders + 1); // key 2 still shows it
    page->DeleteKey(2);
    EXPECT_EQ(value->GetHolderCount(), holders);
    EXPECT_EQ(panel->NeedsLoad, 1);
}

TEST_F(DevicePageTest, ARereadDesignsPagesHoldTheValuesTheirKeysShow)
{
    CCOMManagedAES24Link* value = ProcessorValue();
    ASSERT_NE(value, nullptr);
    // The key is set by hand and RegisterLinks is not called here, so the hold found on the page
    // that is read back has to come from loading.
    page->Keys[2].Kind = kPageKeyEncoder;
    page->Keys[2].TargetLink = value->GetIdentity();
    CDEVInfo* back = Load(Store(*network));
    CDEVDeviceInstance* read = back->FindDeviceByPath(panel->Path.GetText());
    ASSERT_NE(read, nullptr);
    Possession* readValue = back->Registry().Find(value->GetIdentity());
    ASSERT_NE(readValue, nullptr);
    EXPECT_TRUE(read->Pages[1]->Holds(readValue));
}

TEST_F(DevicePageTest, ADroppedControlGivesTheKeyItsValueReferenceAndList)
{
    struct Control : CDEVPanelControl {
        std::int32_t GetObjectType() const override { return type; }
        CCOMManagedAES24Link* GetBoundValue() const override { return value; }
        void FillPanelFormat(std::array<std::int32_t, 8>& reference,
                             std::vector<std::uint8_t>& options) const override
        {
            reference[7] = 11;
            AppendPanelOption(options, 2, "B");
        }
        std::int32_t type = 0;
        CCOMManagedAES24Link* value = nullptr;
    } control;
    control.value = ProcessorValue();
    ASSERT_NE(control.value, nullptr);
    const std::int32_t holders = control.value->GetHolderCount();
    struct Case {
        std::int32_t type;
        std::int32_t kind, hasList;
        std::vector<std::uint8_t> options;
    };
    // An option is four bytes with the high byte first, then its text and a closing zero, so
    // option 2 with "B" gives 0, 0, 0, 2, 'B', 0. The glyph list has two such entries, 0 with 0x7F
    // and 1 with 0x81.
    const std::vector<std::uint8_t> fromControl = {0, 0, 0, 2, 'B', 0};
    const std::vector<std::uint8_t> glyphs = {0, 0, 0, 0, 0x7F, 0, 0, 0, 0, 1, 0x81, 0};
    // Types 5 and 13 take over the control's own options, type 14 gets the glyph list instead, and
    // type 30 leaves the key without an action. Of these, type 13 alone sets HasList.
    for (const Case& c : {Case{5, kPageKeyEncoder, 0, fromControl}, Case{14, kPageKeyDiscrete, 0, glyphs},
                          Case{13, kPageKeyDiscrete, 1, fromControl}, Case{30, kPageKeyNone, 0, {}}}) {
        page->DeleteKey(2);
        panel->NeedsLoad = 0;
        control.type = c.type;
        page->AssignControl(2, control);
        const CDEVPageKey& key = page->Keys[2];
        EXPECT_EQ(key.Kind, c.kind) << c.type;
        EXPECT_EQ(key.HasList, c.hasList) << c.type;
        EXPECT_EQ(key.OptionList, c.options) << c.type;
        EXPECT_EQ(panel->NeedsLoad, 1);
        if (c.kind == kPageKeyNone)
            continue;
        EXPECT_TRUE(key.TargetLink.IsEqual(*control.value));
        EXPECT_EQ(key.Label, control.value->GetMethodName());
        EXPECT_EQ(key.ParameterRef[1], control.value->parameterAddress) << c.type;
        EXPECT_EQ(control.value->GetHolderCount(), holders + 1);
    }
    // Type 30 was the last case. The control's format would have put 11 in this slot.
    EXPECT_EQ(page->Keys[2].ParameterRef[7], 0) << "a key left without action keeps no reference";
}

TEST_F(DevicePageTest, AnObjectGoingAwayClearsItsKeysAndARemovedStoreStateRenumbersTheOthers)
{
    Watcher view;
    page->View = &view;
    Possession store(Identity("Scenes"));
    Possession other(Identity("Other"));
    for (std::size_t k = 0; k < 3; ++k) {
        page->Keys[k].Kind = kPageKeyPreset;
        page->Keys[k].TargetLink = Identity("Scenes");
        page->Keys[k].StateIndex = static_cast<std::int32_t>(k + 1);
    }
    page->Keys[3].Kind = kPageKeyPreset;
    page->Keys[3].TargetLink = Identity("Other");
    page->Keys[3].StateIndex = 3;

    // Removing state 2 leaves key 0 at state 1, clears key 1, and moves key 2 from 3 to 2, because
    // the states behind the removed one close up.
    PossessionValueNotice removed(kNoticePresetRemoved, 2);
    EXPECT_TRUE(page->OnNotify(&store, removed));
    EXPECT_EQ(page->Keys[0].StateIndex, 1);
    EXPECT_EQ(page->Keys[1].Kind, kPageKeyNone);
    EXPECT_EQ(page->Keys[2].StateIndex, 2);
    EXPECT_EQ(page->Keys[3].StateIndex, 3); // another store's key
    EXPECT_EQ(view.invalidated, 1);
    EXPECT_EQ(panel->NeedsLoad, 1);

    panel->NeedsLoad = 0;
    // The bitmap and key 3 name the same object, so one notice has to clear both, yet the view is
    // asked to repaint once.
    page->HasBitmap = 1;
    page->BitmapLink = Identity("Other");
    PossessionNotice goingAway(kNoticeGoingAway);
    EXPECT_TRUE(page->OnNotify(&other, goingAway));
    EXPECT_EQ(page->Keys[3].Kind, kPageKeyNone);
    EXPECT_EQ(page->HasBitmap, 0);
    EXPECT_EQ(page->Keys[0].Kind, kPageKeyPreset);
    EXPECT_EQ(view.invalidated, 2);
    EXPECT_EQ(panel->NeedsLoad, 1);
    EXPECT_EQ(registry.GetQueuedCount(), 0); // the page stays
}

TEST_F(DevicePageTest, OlderFilesReadWithoutTheFieldsTheyLackedAndKeepTheDefaults)
{
    page->HasBitmap = 1;
    page->BitmapLink = Identity("Logo");
    CDEVPageKey key;
    key.Kind = kPageKeyPreset;
    key.StateIndex = 4;
    key.Single = 0;
    key.ListOnEncoder = 1;
    const std::vector<std::uint8_t> header = HeaderWithoutBitmap(*page);
    const std::vector<std::uint8_t> fullKey = KeyBytes(key);
    // The last 12 bytes are three four-byte words, the state index and the two flags. A key of
    // version 29 ends before them.
    const std::vector<std::uint8_t> v29Key(fullKey.begin(), fullKey.end() - 12);

    // At version 42 the keys have all their fields but the page has no bitmap yet. Version 29
    // lacks both.
    for (const int version : {42, 29}) {
        std::vector<std::uint8_t> bytes = header;
        for (std::size_t k = 0; k < CDEVPage::kKeyCount; ++k) {
            const auto& one = version >= 30 ? fullKey : v29Key;
            bytes.insert(bytes.end(), one.begin(), one.end());
        }
        CDEVPage back;
        ReadAtVersion(back, bytes, version);
        EXPECT_EQ(back.HasBitmap, 0) << version;
        EXPECT_TRUE(back.BitmapLink.GetName().empty()) << version;
        EXPECT_EQ(back.Keys[5].StateIndex, version >= 30 ? 4 : 0) << version;
        EXPECT_EQ(back.Keys[5].Single, version >= 40 ? 0 : 1) << version;
        EXPECT_EQ(back.Keys[5].ListOnEncoder, version >= 40 ? 1 : 0) << version;
    }
}

TEST_F(DevicePageTest, DamagedKindsAndPageCountsAreRefused)
{
    page->Keys[0].Kind = kPageKeyEncoder;
    page->Keys[0].PasswordStyle = kPasswordNone;
    const std::vector<std::uint8_t> good = StoredBytes([&](platform::Archive& ar) { page->Serialize(ar); });
    const std::size_t bitmapFlag = HeaderWithoutBitmap(*page).size();
    const std::size_t header =
        bitmapFlag + 4 + StoredBytes([&](platform::Archive& ar) { page->BitmapLink.Serialize(ar); }).size();
    // An empty string takes one byte here, so the password style lies 4 + 16 + 3 = 23 bytes into
    // the first key.
    const std::size_t style = header + 4 + 16 + 3 * 1; // kind, rect, three empty strings
    struct Case {
        std::size_t at;
        std::uint8_t value;
    };
    // Each case changes the low byte of one word. 10 and 255 are not key kinds, 3 is not a
    // password style, and the bitmap flag may not be 2.
    for (const Case c : {Case{header, 10}, Case{header, 0xFF}, Case{style, 3}, Case{bitmapFlag, 2}}) {
        std::vector<std::uint8_t> bad = good;
        bad[c.at] = c.value;
        CDEVPage back;
        EXPECT_THROW(ReadAtVersion(back, bad, 46), platform::ArchiveException) << c.at;
    }

    std::vector<std::unique_ptr<CDEVPage>> pages;
    pages.push_back(std::make_unique<CDEVPage>());
    pages.push_back(std::make_unique<CDEVPage>());
    std::vector<std::uint8_t> list =
        StoredBytes([&](platform::Archive& ar) { SerializePageList(ar, pages); });
    // ReadAtVersion is handed an object with a Serialize method, while the list is stored by a
    // free function, so this wraps the one in the other.
    struct PageList {
        void Serialize(platform::Archive& ar) { SerializePageList(ar, pages); }
        std::vector<std::unique_ptr<CDEVPage>> pages;
    } back;
    ReadAtVersion(back, list, 46);
    EXPECT_EQ(back.pages.size(), 2u);
    // The count is stored low byte first, so 0x10 in its second byte adds 16 * 256 = 4096 to the 2
    // already there.
    list[1] = 0x10; // a count of 4098 pages in a file that holds two
    EXPECT_THROW(ReadAtVersion(back, list, 46), platform::ArchiveException);
}

} // namespace
} // namespace korvalin::test
