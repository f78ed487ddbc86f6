#include "ImageFixture.h"
#include "TextMetafile.h"

#include "images/GalleryDialog.h"
#include "platform/Profile.h"
#include "shell/ShellCommands.h"
#include "shell/TitleBlockPage.h"
#include "uikit/CommonDialogs.h"
#include "uikit/DialogHost.h"

namespace korvalin::test {
namespace {

using uikit::PropertySheet;

class TitleBlockTest : public ImageFixture {
protected:
    void SetUp() override
    {
        ImageFixture::SetUp();
        profile->WriteString("Paths", "Images", dir.string() + "/");
    }
    /// Chooses `path` through the bitmap file-open dialog of "Choose...".
    void QueueChoose(const std::string& path)
    {
        files.files.push_back(path);
        host.Queue([](uikit::Dialog& d) {
            d.UserClicks(CBitmapOpenDialog::kBrowseId);
            d.UserClicks(uikit::kIdOk);
        });
    }

};

TEST_F(TitleBlockTest, FieldsAreTheBarredWideTexts)
{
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
    Put32(bad, 88 + 44, 1000);
    EXPECT_TRUE(DiscoverTitleBlockFields(bad).empty());
    std::vector<std::uint8_t> cut = Emf({{"|Date|", true}});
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
        buttonHost.AnswerMenu(cPRPPropPageTitleBlock::kDateCommand);
        page.Tokens().OnLButtonDown(0, {3, 3});
        ASSERT_EQ(buttonHost.MenusShown().size(), 1u);
        EXPECT_EQ(buttonHost.MenusShown()[0].items.size(), 5u);
        EXPECT_EQ(page.ItemText(cPRPPropPageTitleBlock::kValueId), "[DATE]");
        page.UserSelects(cPRPPropPageTitleBlock::kFieldListId, 1);
        page.InsertToken(cPRPPropPageTitleBlock::kMapNameCommand);
        page.UserClicks(cPRPPropPageTitleBlock::kDrawFrameId);
        s.PressOk();
    });
    ASSERT_TRUE(RunTitleBlockPage(*doc, profile.get()));
    EXPECT_EQ(doc->titleFields, (std::vector<std::pair<std::string, std::string>>{
                                    {"Date", "[DATE]"}, {"Drawn by", "[MAP]"}, {"Project", "Town Hall"}}));
    EXPECT_EQ(doc->titleMetafile.GetName(), emf);
    EXPECT_EQ(doc->drawFrame, 1);

    // Reopened, the page shows the fields and the first one's value.
    host.QueueSheet([&](PropertySheet& s) {
        auto& page = static_cast<cPRPPropPageTitleBlock&>(s.Page(0));
        EXPECT_EQ(page.Check(cPRPPropPageTitleBlock::kDrawFrameId), 1);
        EXPECT_EQ(page.Items(cPRPPropPageTitleBlock::kFieldListId).size(), 3u);
        EXPECT_EQ(page.CurSel(cPRPPropPageTitleBlock::kFieldListId), 0);
        EXPECT_EQ(page.ItemText(cPRPPropPageTitleBlock::kValueId), "[DATE]");
    });
    EXPECT_FALSE(RunTitleBlockPage(*doc, profile.get()));
}

TEST_F(TitleBlockTest, UnsupportedFilesChangeNothingAndSetFieldReplaces)
{
    cPRPPropPageTitleBlock page(doc.get(), profile.get());
    EXPECT_EQ(page.SetField("A", "1"), 0);
    EXPECT_EQ(page.SetField("A", "2"), 1);
    EXPECT_EQ(page.fields, (std::vector<std::pair<std::string, std::string>>{{"A", "2"}}));

    QueueChoose(WriteBmp("picture.bmp"));
    QueueChoose(WriteFile("capitals.EMF", Emf({{"|X|", true}})));
    host.QueueSheet([&](PropertySheet& s) {
        auto& p = static_cast<cPRPPropPageTitleBlock&>(s.Page(0));
        p.UserClicks(cPRPPropPageTitleBlock::kChooseId);
        p.UserClicks(cPRPPropPageTitleBlock::kChooseId);
        EXPECT_EQ(p.metafile, nullptr);
        EXPECT_EQ(p.fields, (std::vector<std::pair<std::string, std::string>>{{"Old", "v"}}));
        s.PressOk();
    });
    doc->titleFields = {{"Old", "v"}};
    ASSERT_TRUE(RunTitleBlockPage(*doc, profile.get()));
    EXPECT_EQ(doc->titleFields, (std::vector<std::pair<std::string, std::string>>{{"Old", "v"}}));
}

TEST_F(TitleBlockTest, FilePropertiesSheetHoldsTheDesignsPages)
{
    host.QueueSheet([&](PropertySheet& s) {
        ASSERT_EQ(s.PageCount(), 3u);
        EXPECT_EQ(s.Page(0).Caption(), "Security");
        EXPECT_EQ(s.Page(1).Caption(), "Title Block");
        EXPECT_EQ(s.Page(2).Caption(), "Chronik Filters");
        EXPECT_TRUE(s.SetActivePage(1));
        s.Page(1).UserClicks(cPRPPropPageTitleBlock::kShowId);
        EXPECT_TRUE(s.SetActivePage(2));
        s.PressOk();
    });
    const std::size_t users = doc->users.size();
    ASSERT_TRUE(RunFileProperties(*doc, profile.get(), {}));
    EXPECT_EQ(doc->showTitleBlocks, 1);
    EXPECT_EQ(doc->users.size(), users) << "the design keeps its users through the Security page";
    EXPECT_TRUE(doc->IsModified());
}

}  // namespace
}  // namespace korvalin::test
