// The design file's map pages: a page, a field of it, its objects or its window record lost on
// the way through the file, a damaged page block read as if whole, or a page left pointing at a
// background image that went away would cost a show its control panels.
#include "MapViewFixture.h"

#include "document/PageDirectory.h"
#include "model/Possession.h"

#include <functional>
#include <tuple>

namespace korvalin::test {
namespace {

using DataSetTest = MapDesignTest;
namespace fs = std::filesystem;

// The design is filled with values that differ from field to field, stored, opened as a second
// design and compared. A swapped pair of fields would show, as no two levels and no two window
// measures are equal.
TEST_F(DataSetTest, MapPagesComeBackWithTheirObjectsFieldsAndWindowRecords)
{
    auto doc = NewDesign(2);
    ASSERT_EQ(doc->pages.size(), 1u) << "a new design has map page 1";
    mapwin::CCVSDataSet& first = Page(*doc);
    EXPECT_EQ(first.GetTitle(true), "Map Window 1");
    first.title = "Stage Left";
    first.BackgroundColour = 0x00336699;
    first.SolidColour = 1;
    first.viewLevel = 7, first.MoveLevel = 6, first.CopyLevel = 5, first.designLevel = 2;
    first.x = 30, first.y = 40, first.width = 640, first.height = 480;
    first.ReservedText = "kept as read";
    Place<TestFader>(first, Level(*doc), {10, 20, 40, 180});
    Place<TestSwitch>(first, Mute(*doc), {60, 20, 100, 50});
    first.Container().SetMode(mapwin::kModeOperate, {0, 0});

    DesignPage* second = doc->NewMapPage();
    // The window record lists the second page too, so after reading it must hold two entries in
    // this order, each leading to the reopened design's own page object.
    doc->records[0]->AddPage(second);
    // Reading opens the first window when none was open; it was, so the bytes can match.
    doc->records[0]->open = 1;
    // Deleting only clears inUse: the page stays in doc->pages, which holds three pages here. The
    // save has to skip it, so that the reopened design has two.
    DesignPage* deleted = doc->NewMapPage();
    deleted->inUse = false;

    const fs::path path = dir / "pages.kdf";
    ASSERT_TRUE(doc->OnSaveDocument(path.string()));
    auto back = Open(path);
    ASSERT_NE(back, nullptr) << (ui.Boxes().empty() ? "" : ui.Boxes().back().text);
    ASSERT_EQ(back->pages.size(), 2u) << "the page the user deleted is not stored";
    mapwin::CCVSDataSet& page = Page(*back);
    EXPECT_EQ(page.GetTitle(false), "Stage Left");
    EXPECT_EQ(page.number, 1);
    EXPECT_EQ(page.BackgroundColour, 0x00336699u);
    EXPECT_EQ(page.SolidColour, 1);
    EXPECT_EQ(std::tie(page.viewLevel, page.MoveLevel, page.CopyLevel, page.designLevel),
              std::make_tuple(7, 6, 5, 2));
    EXPECT_EQ(std::tie(page.x, page.y, page.width, page.height), std::make_tuple(30, 40, 640, 480));
    EXPECT_EQ(page.ReservedText, "kept as read");
    EXPECT_EQ(page.Container().mode, mapwin::kModeOperate);
    ASSERT_EQ(page.Container().ItemList().size(), 2u);
    // The first control placed must also be the first read, since the list order is checked by
    // position.
    auto* fader = dynamic_cast<TestFader*>(page.Container().ItemList()[0]);
    ASSERT_NE(fader, nullptr);
    gfx::Rect rect;
    fader->GetRect(rect);
    EXPECT_EQ(rect, (gfx::Rect{10, 20, 40, 180}));
    // Level(*back) is another object than the Level(*doc) the fader was placed with, so the
    // binding can only come back through the stored identity, not through a pointer.
    EXPECT_EQ(fader->GetBoundValue(), Level(*back)) << "the control is bound to the reopened design's value";
    ASSERT_EQ(back->records.size(), 1u);
    ASSERT_EQ(back->records[0]->pages.size(), 2u);
    // Pointers cannot be stored, so this compares addresses inside the reopened design: the record
    // must lead to the same page object that back->pages owns.
    EXPECT_EQ(back->records[0]->pages[0].page, &page) << "the window record finds its pages again";
    EXPECT_EQ(back->records[0]->pages[1].page, back->pages[1].get());

    // Saving what was read writes the same bytes.
    const fs::path again = dir / "again.kdf";
    ASSERT_TRUE(back->OnSaveDocument(again.string()));
    // Comparing bytes also covers stored fields that have no check of their own above: one that is
    // read wrongly or dropped would be written differently the second time.
    EXPECT_EQ(Bytes(again), Bytes(path));
}

TEST_F(DataSetTest, TitlesTypeRulesAndTheShownFlagGate)
{
    // The page is built on its own, with no design around it. Its constructor's text is the type
    // name, which GetTitle joins with the number as long as no title is set.
    mapwin::CCVSDataSet map("Map Window");
    map.number = 3;
    map.suffix = " : //Net/U773/";
    EXPECT_EQ(map.GetTitle(true), "Map Window 3") << "a generated title never shows the suffix";
    map.title = "FOH";
    // Once a title is set it replaces type name and number, and only then does GetTitle(true) add
    // the suffix.
    EXPECT_EQ(map.GetTitle(true), "FOH : //Net/U773/");

    // A macro page refuses device blocks, global controls and link buttons, made or read.
    auto refusesAll = [](mapwin::cCVSObjectList& list) {
        return list.acceptsDeviceBlocks == 0 && list.acceptsGlobalControls == 0 && list.acceptsLinkButtons == 0;
    };
    mapwin::CCVSDataSet macro("Macro Window");
    EXPECT_TRUE(refusesAll(macro.Container()));
    // Turned on by hand before storing, so that the check after reading shows a macro page
    // refusing again, whatever its list held when it was written.
    macro.Container().acceptsDeviceBlocks = 1;
    macro.Shown = 1;
    platform::MemFile file;
    {
        platform::Archive out(file, platform::Archive::Mode::Store);
        out.WriteObject(&macro);
        out.Close();
    }
    for (int version : {35, 36}) {
        SCOPED_TRACE(version);
        // The archive gets the file version from the document set on it, so the same stored bytes
        // are read once as version 35 and once as version 36.
        FileVersion at(version);
        platform::MemFile in;
        in.Write(file.Data().data(), file.Data().size());
        in.SeekToBegin();
        platform::Archive ar(in, platform::Archive::Mode::Load);
        ar.SetDocument(&at);
        // The object taken from the archive belongs to the caller, so the unique_ptr frees it at
        // the end of each round.
        std::unique_ptr<platform::Object> read(ar.TakeObject(&korvalin::CCVSDataSet::Class()));
        auto* page = dynamic_cast<mapwin::CCVSDataSet*>(read.get());
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(refusesAll(page->Container()));
        // Version 35 has no shown flag: its 4 bytes stay unread there.
        EXPECT_EQ(page->Shown, version >= 36 ? 1 : 0);
    }
}

// One good file is damaged in a different way for each row, and each copy must be refused with the
// same message. The offsets are worked out from the page's class name, and the assertions on them
// fail first if the layout of the file changes.
TEST_F(DataSetTest, DamagedPageBlocksRefuseTheFileAndKeepTheOpenDesign)
{
    auto doc = NewDesign();
    Place<TestFader>(Page(*doc), nullptr, {10, 10, 30, 100});
    const fs::path path = dir / "good.kdf";
    ASSERT_TRUE(doc->OnSaveDocument(path.string()));
    const auto good = Bytes(path);
    // The page count sits right after the network object; find it by the page's class name.
    const std::string name = "CCVSDataSet";
    const auto at = std::search(good.begin(), good.end(), name.begin(), name.end());
    // If the name is missing, the offsets below would be counted from the end of the file, so the
    // test stops here.
    ASSERT_NE(at, good.end());
    // The class tag: 0xFFFF, schema, 16-bit length, the name; the count is the word before it.
    const std::size_t tag = static_cast<std::size_t>(at - good.begin()) - 6;
    const std::size_t count = tag - 4;
    ASSERT_EQ(good[count], 1);
    // The tag's 6 bytes and the 11 letters of the class name end at tag + 17, where the length of
    // the type name starts. "Map Window" has 10 characters, and its zero makes 11.
    ASSERT_EQ(good[tag + 17], 11) << "the type name \"Map Window\" with its zero";

    struct Damage {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> apply;
    };
    // Numbers are stored low byte first. The first row makes the count 0x000FFFFF, or 1048575
    // pages; the second sets the sign bit. "CCOMDataSes" has 11 letters like the real name, so
    // only the class is wrong, not the length. The title's length follows the type name's 4-byte
    // length and 11 characters: 17 + 4 + 11 = 32. Both text rows claim 0x7FFFFFF0 characters.
    const std::vector<Damage> damages = {
        {"a count beyond the file", [&](auto& b) { b[count] = 0xFF, b[count + 1] = 0xFF, b[count + 2] = 0x0F; }},
        {"a negative count", [&](auto& b) { b[count + 3] = 0x80; }},
        {"an entry of another class", [&](auto& b) { std::copy_n("CCOMDataSes", 11, b.begin() + tag + 6); }},
        {"a page cut short", [&](auto& b) { b.resize(tag + 40); }},
        // After the tag and class name: the type name's length, then the title's.
        {"a type name longer than the file", [&](auto& b) { std::copy_n("\xF0\xFF\xFF\x7F", 4, b.begin() + tag + 17); }},
        {"a title longer than the file", [&](auto& b) { std::copy_n("\xF0\xFF\xFF\x7F", 4, b.begin() + tag + 32); }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        auto bytes = good;
        damage.apply(bytes);
        const fs::path bad = dir / "bad.kdf";
        WriteBytes(bad, bytes);
        // Boxes from the round before are dropped, so the message checked below belongs to this
        // file.
        ui.Clear();
        EXPECT_EQ(Open(bad), nullptr);
        ASSERT_FALSE(ui.Boxes().empty());
        EXPECT_EQ(ui.Boxes().back().text, "Unexpected file format.");
    }
}

TEST_F(DataSetTest, ABackgroundImageThatGoesAwayLeavesThePageWithoutOne)
{
    auto doc = NewDesign();
    mapwin::CCVSDataSet& page = Page(*doc);
    auto* image = new Possession("Backdrop");
    doc->Registry().Register(image, nullptr);
    page.SetBackgroundImage(image);
    page.ImageFlag = 1;
    ASSERT_EQ(page.BackgroundImage(), image);
    // Whoever removes the image, the page lets go of it and draws no image.
    PossessionNotice goingAway(1);
    // Only the notice is sent and the image itself still exists, so what is checked is the page's
    // own answer to it: both the pointer and ImageFlag are cleared.
    image->NotifyHolders(goingAway, nullptr, false, false);
    EXPECT_EQ(page.BackgroundImage(), nullptr);
    EXPECT_EQ(page.ImageFlag, 0);
}

/// An association made, the design changed, and the page it should find then (none: unbound).
struct AssociationCase {
    const char* what;
    std::function<void(CCOMAssociations&)> make;
    // Runs after make and before the associations are resolved, so it alters a design that the
    // association already refers to.
    std::function<void()> change;
    DesignPage* expected;
    bool waiting = false;  // unbound, and still waiting for its title
};

TEST_F(DataSetTest, AssociationsResolveToTheDesignsPages)
{
    auto doc = NewDesign();
    mapwin::CCVSDataSet& first = Page(*doc);
    DesignPage* second = doc->NewMapPage();
    DesignPage* third = doc->NewMapPage();
    third->title = "Foyer";
    third->suffix = " : //Net/U773/";
    DesignPage* deleted = doc->NewMapPage();
    deleted->title = "Foyer";
    deleted->suffix = " : //Net/U774/";
    deleted->inUse = false;  // deleted by the user: still in memory, never a link's target
    // Made once, before any row's change, so Resolve has to see the design as it stands at that
    // moment and not as it was here.
    const PageDirectory pages(*doc);

    // The rows share one design and their changes stay, so their order matters. The renumbered
    // page keeps number 40 for the rows after it, and the row that destroys the second page comes
    // last because no later row could use it.
    const std::vector<AssociationCase> cases = {
        {"bound and unchanged", [&](auto& a) { a.Add(first); }, [] {}, &first},
        {"bound by title and suffix", [&](auto& a) { a.AddByName("Foyer", " : //Net/U773/"); }, [] {}, third},
        {"a title no page has", [&](auto& a) { a.AddByName("Foyer", " : //Net/U999/"); }, [] {}, nullptr, true},
        {"a title only a deleted page has", [&](auto& a) { a.AddByName("Foyer", " : //Net/U774/"); }, [] {}, nullptr,
         true},
        {"bound by title to an open page", [&](auto& a) { a.AddByName("Foyer", " : //Net/U773/"); },
         [&] { third->windowOpen = true; }, third},
        {"renumbered: searched again and lost", [&](auto& a) { a.Add(*second); }, [&] { second->number = 40; },
         nullptr},
        {"read back unresolved: found by type and number", [&](auto& a) {
             // Built from type name and number alone, with neither a page pointer nor a title,
             // which is the state of an association just read from a file.
             a.Items.push_back(std::make_unique<CCOMAssociate>(first.typeName, first.number));
         }, [] {}, &first},
        {"the page went", [&](auto& a) { a.Add(*second); }, [&] { std::erase_if(doc->pages, [&](auto& p) {
             return p.get() == second; }); }, nullptr},
    };
    for (const AssociationCase& c : cases) {
        SCOPED_TRACE(c.what);
        CCOMAssociations associations;
        c.make(associations);
        c.change();
        associations.Resolve(pages);
        EXPECT_EQ(associations.GetDataSet(0), c.expected);
        // Three outcomes are told apart: found keeps the entry, waiting for a title keeps it
        // unbound, and anything else removes it from the list.
        EXPECT_EQ(associations.Items.size(), c.expected || c.waiting ? 1u : 0u)
            << "an unbound association is dropped unless it waits for its title";
        if (c.expected) {
            // Once found, the waiting title is cleared and type name and number are copied from
            // the page, so a later search can go by those.
            EXPECT_TRUE(associations.Items[0]->PendingTitle.empty());
            EXPECT_EQ(associations.Items[0]->TypeName, c.expected->typeName);
            EXPECT_EQ(associations.Items[0]->Number, c.expected->number);
        }
        // An index past the end gives null, also when the list has been emptied.
        EXPECT_EQ(associations.GetDataSet(1), nullptr);
    }
}

TEST_F(DataSetTest, AssociationsAreResolvedBeforeTheyAreStored)
{
    auto doc = NewDesign();
    DesignPage* stage = doc->NewMapPage();
    stage->title = "Stage";
    stage->suffix = " : //Net/U773/";
    DesignPage* foyer = doc->NewMapPage();

    // The row that destroys the foyer page comes last, because the rows share the design. The
    // renamed page is still found, since a bound association does not depend on the title.
    const std::vector<AssociationCase> cases = {
        {"a title still waiting is stored bound", [&](auto& a) { a.AddByName("Stage", " : //Net/U773/"); }, [] {},
         stage},
        {"a page renamed after binding", [&](auto& a) { a.Add(*stage); }, [&] { stage->title = "Main Stage"; }, stage},
        {"a page gone is stored unbound", [&](auto& a) { a.Add(*foyer); }, [&] {
             std::erase_if(doc->pages, [&](auto& p) { return p.get() == foyer; });
         }, nullptr},
    };
    for (const AssociationCase& c : cases) {
        SCOPED_TRACE(c.what);
        CCOMAssociations associations;
        c.make(associations);
        c.change();
        platform::MemFile file;
        {
            platform::Archive out(file, platform::Archive::Mode::Store, 4096, doc.get());
            // Resolve is not called before this, so Serialize itself has to bind a waiting title
            // and let go of a page that is gone. The design was handed to the archive for that.
            associations.Serialize(out);
            out.Close();
        }
        file.SeekToBegin();
        platform::Archive in(file, platform::Archive::Mode::Load, 4096, doc.get());
        CCOMAssociations read;
        read.Serialize(in);
        // Storing keeps an entry whose page is gone and writes it unbound, so one entry is read in
        // every row.
        ASSERT_EQ(read.Items.size(), 1u);
        EXPECT_EQ(read.Items[0]->IsBound(), c.expected != nullptr) << "stored as it was resolved";
        read.Resolve(doc->DataSets());
        EXPECT_EQ(read.GetDataSet(0), c.expected);
    }
}

}  // namespace
}  // namespace korvalin::test
