/*
 * These tests cover the title block of a printed design: finding the named fields in a metafile,
 * filling them in on the property page and storing them in the document. Metafiles are built byte
 * by byte, so that broken and unusual ones can be tested. A queued file choice and a queued sheet
 * callback play the user, and both are used up when the page is run. The document keeps hold of
 * the chosen metafile, and its views are told when that is chosen or deleted.
 */
#include "ImageFixture.h"
#include "TextMetafile.h"

#include "images/GalleryDialog.h"
#include "platform/Profile.h"
#include "shell/ShellCommands.h"
#include "shell/TitleBlockPage.h"
#include "uikit/CommonDialogs.h"
#include "uikit/DialogHost.h"
#include "uikit/View.h"
#include "tests/support/RecordingWindowHost.h"

namespace korvalin::test {
namespace {

using uikit::PropertySheet;

using Words = std::initializer_list<std::uint16_t>;

// Metafile words are stored low byte first, so 0x0521 goes out as 0x21, 0x05.
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

/// A placeable Windows metafile with one text record per text: extended (with a clipping
/// rectangle) or plain.
std::vector<std::uint8_t> Wmf(const std::vector<std::pair<std::string, bool>>& texts)
{
    std::vector<std::uint8_t> records;
    for (const auto& [text, extended] : texts) {
        std::vector<std::uint8_t> params;
        if (extended) {
            // Words gives the list a single type, since the mix of plain numbers and a cast size
            // could not be deduced in a bare list.
            for (std::uint16_t v : Words{10, 20, static_cast<std::uint16_t>(text.size()), 0x4, 0, 0, 100, 30})
                Put16(params, v);  // y, x, count, clipped, rectangle
            params.insert(params.end(), text.begin(), text.end());
        } else {
            Put16(params, static_cast<std::uint16_t>(text.size()));
            params.insert(params.end(), text.begin(), text.end());
            // The position after the text has to start on a word boundary, so an odd text gets a
            // zero byte. "|Venue|" has 7 characters and takes up 8 bytes.
            if (text.size() % 2)
                params.push_back(0);
            Put16(params, 10);
            Put16(params, 20);  // y, x
        }
        // Records are measured in whole words. This matters for the extended form, where the text
        // comes last; the plain form is already even here.
        if (params.size() % 2)
            params.push_back(0);
        // The size counts the record's own head, two words for the size and one for the function.
        // A plain "|Venue|" has 2 + 8 + 4 = 14 bytes of parameters, which makes 3 + 7 = 10 words.
        const std::size_t words = 3 + params.size() / 2;
        for (int i = 0; i < 4; ++i)
            records.push_back(static_cast<std::uint8_t>(words >> (8 * i)));
        Put16(records, extended ? 0x0A32 : 0x0521);
        records.insert(records.end(), params.begin(), params.end());
    }
    // The end record is a bare head: a size of 3 words and function 0.
    for (std::uint8_t b : {3, 0, 0, 0, 0, 0})
        records.push_back(b);  // the end record
    std::vector<std::uint8_t> wmf;
    for (std::uint16_t v : {0xCDD7, 0x9AC6, 0, 0, 0, 100, 50, 1440, 0, 0, 0})
        Put16(wmf, v);  // placeable header: key, box, units per inch, reserved, checksum
    // The total covers the 18 bytes of the standard header and the records, but not the placeable
    // header in front of them.
    const std::size_t words = (18 + records.size()) / 2;
    const auto low = static_cast<std::uint16_t>(words), high = static_cast<std::uint16_t>(words >> 16);
    for (std::uint16_t v : Words{1, 9, 0x300, low, high, 0, 0, 0, 0})
        Put16(wmf, v);  // header: type, size, version, total words, objects, largest record, params
    wmf.insert(wmf.end(), records.begin(), records.end());
    return wmf;
}

/// A view that counts how often its document asks it to update.
struct CountingView : uikit::View {
    void OnUpdate(View*, std::intptr_t, void*) override { ++updates; }
    int updates = 0;
};

class TitleBlockTest : public ImageFixture {
protected:
    void SetUp() override
    {
        ImageFixture::SetUp();
        // The folder is stored with its closing slash, the form in which the preferences page
        // saves it.
        profile->WriteString("Paths", "Images", dir.string() + "/");
    }
    /// Chooses `path` through the bitmap file-open dialog of "Choose...".
    void QueueChoose(const std::string& path)
    {
        // Two queues are filled here: the path answers the file chooser that Browse opens, and the
        // callback answers the dialog around it. Several calls are used up in order, one for each
        // click on "Choose...".
        files.files.push_back(path);
        host.Queue([](uikit::Dialog& d) {
            d.UserClicks(CBitmapOpenDialog::kBrowseId);
            d.UserClicks(uikit::kIdOk);
        });
    }

};

TEST_F(TitleBlockTest, FieldsAreTheBarredWideTexts)
{
    // A field needs a bar at both ends, at least one character between them, and wide text. "||"
    // is empty, "|D" has no closing bar and "|Narrow|" is not wide, so two of the six texts
    // remain.
    EXPECT_EQ(DiscoverTitleBlockFields(Emf({{"|Date|", true},
                                            {"||", true},
                                            {"|D", true},
                                            {"|Narrow|", false},
                                            {"|Drawn by|", true},
                                            {"plain", true}})),
              (std::vector<std::string>{"Date", "Drawn by"}));
    // A character count that runs past its record gives nothing, and the walk stops at a
    // record that runs past the end.
    std::vector<std::uint8_t> bad = Emf({{"|Date|", true}});
    // The metafile header takes 88 bytes, so the text record starts there. Its character count
    // lies 44 bytes in, and 1000 characters cannot fit in it.
    Put32(bad, 88 + 44, 1000);
    EXPECT_TRUE(DiscoverTitleBlockFields(bad).empty());
    std::vector<std::uint8_t> cut = Emf({{"|Date|", true}});
    // The record's size lies 4 bytes in, after its type. At 4000 it points far past the end of the
    // data.
    Put32(cut, 88 + 4, 4000);
    EXPECT_TRUE(DiscoverTitleBlockFields(cut).empty());
}

TEST_F(TitleBlockTest, ChoosingAMetafileListsItsFieldsWithEmptyValues)
{
    const std::string emf = WriteFile("title.emf", Emf({{"|Project|", true}, {"|Date|", true}, {"|Drawn by|", true}}));
    doc->titleFields = {{"Old", "dropped with a new metafile"}};
    QueueChoose(emf);
    host.QueueSheet([&](PropertySheet& s) {
        auto& page = static_cast<cPRPPropPageTitleBlock&>(s.Page(0));
        EXPECT_EQ(page.Caption(), "Title Block");
        page.UserClicks(cPRPPropPageTitleBlock::kChooseId);
        // The list is sorted by name, although the file has "Project" first. The indexes used
        // below follow the sorted order.
        EXPECT_EQ(page.Items(cPRPPropPageTitleBlock::kFieldListId),
                  (std::vector<std::string>{"Date", "Drawn by", "Project"}));
        EXPECT_EQ(page.fields, (std::vector<std::pair<std::string, std::string>>{
                                   {"Date", ""}, {"Drawn by", ""}, {"Project", ""}}));
        EXPECT_EQ(page.Preview().GetImage(), page.metafile);

        // A value typed for one field is kept when another is selected; a token is appended.
        page.UserSelects(cPRPPropPageTitleBlock::kFieldListId, 2);
        page.UserTypes(cPRPPropPageTitleBlock::kValueId, "Town Hall");
        page.UserSelects(cPRPPropPageTitleBlock::kFieldListId, 0);
        EXPECT_EQ(page.ItemText(cPRPPropPageTitleBlock::kValueId), "");
        uikit::RecordingWindowHost buttonHost(page.Tokens(), {16, 14});
        // The menu's answer is set before the button is pressed, because the menu opens and closes
        // while the press is being handled.
        buttonHost.AnswerMenu(cPRPPropPageTitleBlock::kDateCommand);
        page.Tokens().OnLButtonDown(0, {3, 3});
        ASSERT_EQ(buttonHost.MenusShown().size(), 1u);
        EXPECT_EQ(buttonHost.MenusShown()[0].items.size(), 5u);
        EXPECT_EQ(page.ItemText(cPRPPropPageTitleBlock::kValueId), "[DATE]");
        page.UserSelects(cPRPPropPageTitleBlock::kFieldListId, 1);
        // This inserts a token directly, without going through the button's menu.
        page.InsertToken(cPRPPropPageTitleBlock::kMapNameCommand);
        page.UserClicks(cPRPPropPageTitleBlock::kDrawFrameId);
        s.PressOk();
    });
    ASSERT_TRUE(RunTitleBlockPage(*doc, profile.get()));
    // "Drawn by" was still selected when OK was pressed, so OK has to take over the value being
    // edited as well as those left earlier.
    EXPECT_EQ(doc->titleFields, (std::vector<std::pair<std::string, std::string>>{
                                    {"Date", "[DATE]"}, {"Drawn by", "[MAP]"}, {"Project", "Town Hall"}}));
    EXPECT_EQ(doc->titleMetafile.GetName(), emf);
    EXPECT_EQ(doc->drawFrame, 1);

    // Reopened, the page shows the fields and the first one's value.
    host.QueueSheet([&](PropertySheet& s) {
        // This callback presses neither OK nor Cancel, and the run then returns false.
        auto& page = static_cast<cPRPPropPageTitleBlock&>(s.Page(0));
        EXPECT_EQ(page.Check(cPRPPropPageTitleBlock::kDrawFrameId), 1);
        EXPECT_EQ(page.Items(cPRPPropPageTitleBlock::kFieldListId).size(), 3u);
        EXPECT_EQ(page.CurSel(cPRPPropPageTitleBlock::kFieldListId), 0);
        EXPECT_EQ(page.ItemText(cPRPPropPageTitleBlock::kValueId), "[DATE]");
    });
    EXPECT_FALSE(RunTitleBlockPage(*doc, profile.get()));
}

TEST_F(TitleBlockTest, AWindowsMetafileHasItsFieldsAndTheDocumentHoldsTheChosenMetafile)
{
    // In a Windows metafile the one-byte texts do count, from both kinds of record. The fields
    // come back in file order here; it is the page that sorts them.
    EXPECT_EQ(DiscoverTitleBlockFields(gfx::Metafile::FromFileBytes(
                  Wmf({{"|Venue|", false}, {"|Engineer|", true}, {"|X", false}, {"||", true}}))),
              (std::vector<std::string>{"Venue", "Engineer"}));

    CountingView view;
    view.SetDocument(doc.get());
    const std::string wmf = WriteFile("title.wmf", Wmf({{"|Venue|", false}, {"|Engineer|", true}}));
    QueueChoose(wmf);
    // The count is taken inside the callback to show that the update comes with the choice and not
    // with OK. The -1 would reveal a callback that did not run.
    int updatesAfterChoose = -1;
    host.QueueSheet([&](PropertySheet& s) {
        auto& page = static_cast<cPRPPropPageTitleBlock&>(s.Page(0));
        page.UserClicks(cPRPPropPageTitleBlock::kChooseId);
        updatesAfterChoose = view.updates;
        EXPECT_EQ(page.Items(cPRPPropPageTitleBlock::kFieldListId), (std::vector<std::string>{"Engineer", "Venue"}));
        s.PressOk();
    });
    ASSERT_TRUE(RunTitleBlockPage(*doc, profile.get()));
    EXPECT_EQ(updatesAfterChoose, 1) << "the views are drawn again once a metafile is chosen";
    auto* image = dynamic_cast<CCOMManagedResource*>(doc->TitleMetafile());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(doc->titleMetafile.GetName(), wmf);
    // Held by the document, the gallery asks before it deletes it; deleted, the document lets go
    // and its views are drawn again.
    EXPECT_GT(image->GetHolderCount(), 0);
    const int updatesBefore = view.updates;
    // Removing the image straight from the registry passes over the question to the user. The
    // document must then drop both the pointer and the name, and update its views once.
    doc->Registry().RemoveOwned(image, image->GetOwner());
    EXPECT_EQ(doc->TitleMetafile(), nullptr);
    EXPECT_FALSE(doc->titleMetafile.HasName());
    EXPECT_EQ(view.updates, updatesBefore + 1);
    // The view is a local that ends before the fixture's document, so it has to be detached first.
    view.SetDocument(nullptr);
}

TEST_F(TitleBlockTest, UnsupportedFilesChangeNothingAndSetFieldReplaces)
{
    cPRPPropPageTitleBlock page(doc.get(), profile.get());
    // SetField returns 0 when it adds a name and 1 when it replaces the value of one that is
    // there, so a name stays unique.
    EXPECT_EQ(page.SetField("A", "1"), 0);
    EXPECT_EQ(page.SetField("A", "2"), 1);
    EXPECT_EQ(page.fields, (std::vector<std::pair<std::string, std::string>>{{"A", "2"}}));

    QueueChoose(WriteBmp("picture.bmp"));
    // The content is a proper metafile, but the ending in capitals is not accepted, so this choice
    // is refused just like the bitmap.
    QueueChoose(WriteFile("capitals.EMF", Emf({{"|X|", true}})));
    host.QueueSheet([&](PropertySheet& s) {
        auto& p = static_cast<cPRPPropPageTitleBlock&>(s.Page(0));
        p.UserClicks(cPRPPropPageTitleBlock::kChooseId);
        p.UserClicks(cPRPPropPageTitleBlock::kChooseId);
        EXPECT_EQ(p.metafile, nullptr);
        EXPECT_EQ(p.fields, (std::vector<std::pair<std::string, std::string>>{{"Old", "v"}}));
        s.PressOk();
    });
    // Setting the fields after queueing is early enough, because the page reads them when it is
    // run below.
    doc->titleFields = {{"Old", "v"}};
    ASSERT_TRUE(RunTitleBlockPage(*doc, profile.get()));
    EXPECT_EQ(doc->titleFields, (std::vector<std::pair<std::string, std::string>>{{"Old", "v"}}));
}

TEST_F(TitleBlockTest, FilePropertiesSheetHoldsTheDesignsPages)
{
    host.QueueSheet([&](PropertySheet& s) {
        // The assertion leaves the callback early if a page is missing, before the pages are
        // reached by index.
        ASSERT_EQ(s.PageCount(), 3u);
        EXPECT_EQ(s.Page(0).Caption(), "Security");
        EXPECT_EQ(s.Page(1).Caption(), "Title Block");
        EXPECT_EQ(s.Page(2).Caption(), "Chronik Filters");
        EXPECT_TRUE(s.SetActivePage(1));
        s.Page(1).UserClicks(cPRPPropPageTitleBlock::kShowId);
        EXPECT_TRUE(s.SetActivePage(2));
        s.PressOk();
    });
    // The count is taken before the run, so it can show that pressing OK with an untouched
    // Security page neither drops nor adds users.
    const std::size_t users = doc->users.size();
    ASSERT_TRUE(RunFileProperties(*doc, profile.get(), {}));
    EXPECT_EQ(doc->showTitleBlocks, 1);
    EXPECT_EQ(doc->users.size(), users) << "the design keeps its users through the Security page";
    EXPECT_TRUE(doc->IsModified());
}

}  // namespace
}  // namespace korvalin::test
