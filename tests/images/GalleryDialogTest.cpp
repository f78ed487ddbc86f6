/*
 * Plays a user's steps through the image gallery, its rename and delete prompts and the bitmap
 * open dialog, then checks both the list on screen and the document's registry. Steps are queued
 * on the scripted host before a dialog opens, and a dialog opened from within another takes the
 * next queued step, so the order of queuing must match the order of opening. The images, the
 * profile and the file answers belong to the fixture, so a second gallery run in the same test
 * starts from what the first one left.
 */
#include "ImageFixture.h"

#include "widgets/RenameDialog.h"
#include "images/DeleteBitmapDialog.h"
#include "images/GalleryDialog.h"
#include "model/ObjectRegistry.h"
#include "platform/Profile.h"
#include "uikit/CommonDialogs.h"
#include "uikit/DialogHost.h"

namespace korvalin::test {
namespace {

using uikit::Dialog;

class GalleryTest : public ImageFixture {
protected:
    void SetUp() override
    {
        ImageFixture::SetUp();
        // The trailing slash matters: the loading test compares the folder offered to the file
        // dialog with this exact string.
        profile->WriteString("Paths", "Images", dir.string() + "/");
    }
    /// Runs the gallery with the user's steps; returns the dialog's result.
    int RunGallery(const std::function<void(CGalleryDialog&)>& steps, CCOMManagedResource** chosen = nullptr)
    {
        // The cast relies on the gallery being the next dialog to open; a step left unused from
        // earlier would be handed to it instead. Capturing the steps by reference is enough,
        // because DoModal runs them before this method returns.
        host.Queue([&](Dialog& d) { steps(static_cast<CGalleryDialog&>(d)); });
        CGalleryDialog gallery(*doc, profile.get());
        const int result = gallery.DoModal();
        // Read while the dialog object still exists. The image itself stays in the document's
        // registry, so tests can use the pointer after the gallery is gone.
        if (chosen)
            *chosen = gallery.SelectedImage();
        return result;
    }
    void QueueRename(const std::string& name)
    {
        // Must be queued before the click on Rename, which opens the dialog and needs its answer
        // ready. The name is copied because the step runs after this method has returned.
        host.Queue([name](Dialog& d) {
            d.UserTypes(RenameDialog::kEditId, name);
            d.UserClicks(uikit::kIdOk);
        });
    }
    std::vector<std::string> Names() const
    {
        // Taken from the registry and not from the list box, so that tests can tell whether the
        // dialog and the document agree.
        std::vector<std::string> names;
        for (CCOMManagedResource* image : CollectImages(doc->Registry()))
            names.push_back(image->GetName());
        return names;
    }

};

TEST_F(GalleryTest, EmptyGalleryOpensWithNothingSelected)
{
    // A non-null start value that is never dereferenced: only a gallery that really reports null
    // can satisfy the last check.
    CCOMManagedResource* chosen = reinterpret_cast<CCOMManagedResource*>(1);
    EXPECT_EQ(RunGallery(
                  [](CGalleryDialog& g) {
                      EXPECT_EQ(g.CurSel(CGalleryDialog::kListId), -1);
                      EXPECT_FALSE(g.IsItemEnabled(CGalleryDialog::kTransparentId));
                      EXPECT_FALSE(g.IsItemEnabled(CGalleryDialog::kSelectId));
                      // No step is queued for a delete or rename prompt, so neither click may open
                      // one.
                      g.UserClicks(CGalleryDialog::kDeleteId);  // nothing selected: nothing happens
                      g.UserClicks(CGalleryDialog::kRenameId);
                      g.UserClicks(uikit::kIdOk);
                  },
                  &chosen),
              uikit::kIdOk);
    EXPECT_EQ(chosen, nullptr);
}

TEST_F(GalleryTest, LoadingAddsEachFileOnceAndRemembersTheFolder)
{
    const std::string a = WriteBmp("a.bmp");
    // The expected list leaves this file out: the extensions bmp and BMP are taken here, the
    // mixed-case one is not.
    const std::string mixed = WriteBmp("c.Bmp");
    std::filesystem::create_directories(dir / "sub");
    const std::string b = WriteBmp("sub/b.BMP");
    files.files = {a, a, mixed, b};
    ASSERT_FALSE(doc->IsModified());
    CCOMManagedResource* chosen = nullptr;
    RunGallery(
        [&](CGalleryDialog& g) {
            // Each click uses up one file answer in order: a is added, the second a and the
            // mixed-case file add nothing, and b becomes entry 1, which is then selected.
            for (int i = 0; i < 4; ++i)
                g.UserClicks(CGalleryDialog::kLoadId);
            EXPECT_EQ(g.Items(CGalleryDialog::kListId), (std::vector<std::string>{a, b}));
            EXPECT_EQ(g.CurSel(CGalleryDialog::kListId), 1);
            EXPECT_TRUE(g.IsItemEnabled(CGalleryDialog::kTransparentId));
            // Select follows the image's transparency: a freshly loaded image is opaque, so it
            // stays disabled.
            EXPECT_FALSE(g.IsItemEnabled(CGalleryDialog::kSelectId));
            EXPECT_EQ(g.Preview().GetImage(), g.SelectedImage());
            g.UserClicks(uikit::kIdOk);
        },
        &chosen);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->GetName(), b);
    EXPECT_EQ(chosen->GetOwner(), doc.get());
    EXPECT_EQ(files.fileRequests.front().initialPath, dir.string() + "/");
    EXPECT_EQ(files.fileRequests.front().filter, kImageFileFilter);
    // The last file came from the subfolder, so the remembered folder has moved there, with a
    // slash added at its end.
    EXPECT_EQ(profile->GetString("Paths", "Images"), (dir / "sub").string() + "/");
    EXPECT_EQ(Names(), (std::vector<std::string>{a, b}));
    EXPECT_TRUE(doc->IsModified()) << "images added are a change to the design, to save or lose knowingly";

    // A missing images folder is reported and the working folder used.
    profile->WriteString("Paths", "Images", (dir / "none").string());
    // The four file answers are used up by now, so this load is only about the message for the
    // folder.
    RunGallery([](CGalleryDialog& g) { g.UserClicks(CGalleryDialog::kLoadId); });
    ASSERT_FALSE(ui.Boxes().empty());
    EXPECT_EQ(ui.Boxes().back().text, kGraphicsDirectoryNotFound);
}

TEST_F(GalleryTest, RenamingRefusesTakenNamesAndTellsHolders)
{
    const std::string a = WriteBmp("a.bmp");
    const std::string b = WriteBmp("b.bmp");
    files.files = {a, b};
    RunGallery([](CGalleryDialog& g) {
        g.UserClicks(CGalleryDialog::kLoadId);
        g.UserClicks(CGalleryDialog::kLoadId);
    });
    struct Watcher : Possessor {
        using Possessor::Possessor;
        int renamed = 0;
        bool OnNotify(Possession* p, PossessionNotice& n) override
        {
            // The comparison adds 0 or 1. Every notice still goes on to the base class, so the
            // watcher holds the image as a plain possessor would.
            renamed += n.kind == kNoticeImageRenamed;
            return Possessor::OnNotify(p, n);
        }
    } watcher(&doc->Registry());
    // Looking the image up with a possessor makes the watcher one of its holders, and holders are
    // the ones told of a rename.
    doc->Registry().Lookup(Identity(a), &watcher);

    RunGallery([&](CGalleryDialog& g) {
        QueueRename(a);  // its own name
        QueueRename(b);  // another image's name
        QueueRename("Background");
        // A gallery that opens on existing images selects the first one, so the renames below
        // apply to a without an explicit selection.
        EXPECT_EQ(g.CurSel(CGalleryDialog::kListId), 0);
        g.UserClicks(CGalleryDialog::kRenameId);
        g.UserClicks(CGalleryDialog::kRenameId);
        EXPECT_EQ(g.Items(CGalleryDialog::kListId), (std::vector<std::string>{a, b}));
        // The third answer is accepted; the entry changes its name in place and stays selected.
        g.UserClicks(CGalleryDialog::kRenameId);
        EXPECT_EQ(g.Items(CGalleryDialog::kListId), (std::vector<std::string>{"Background", b}));
        EXPECT_EQ(g.CurSel(CGalleryDialog::kListId), 0);
    });
    // Guards the index below: with fewer than two boxes, size() - 2 would wrap round to a huge
    // number.
    ASSERT_GE(ui.Boxes().size(), 2u);
    EXPECT_EQ(ui.Boxes()[ui.Boxes().size() - 2].text, "Bitmap name is not unique");
    EXPECT_EQ(ui.Boxes().back().text, "Bitmap name is not unique");
    // Three attempts but one notice: the two refused names must not reach the holders.
    EXPECT_EQ(watcher.renamed, 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Background", b}));
    // The watcher is a local and dies before the document, so its hold is given up here.
    doc->Registry().ReleaseAllHeldBy(&watcher);
}

TEST_F(GalleryTest, DeletingSelectsTheEntryBeforeAndAsksForImagesInUse)
{
    files.files = {WriteBmp("a.bmp"), WriteBmp("b.bmp"), WriteBmp("c.bmp")};
    /// A control showing an image: it lets go when the image goes, and stays.
    struct Control : Possessor {
        using Possessor::Possessor;
        // Answers true for kinds 0 to 3 and false for others, without asking the base class.
        bool OnNotify(Possession*, PossessionNotice& n) override { return n.kind >= 0 && n.kind <= 3; }
    } holder(&doc->Registry());
    std::vector<std::string> asked;
    RunGallery([&](CGalleryDialog& g) {
        for (int i = 0; i < 3; ++i)
            g.UserClicks(CGalleryDialog::kLoadId);
        // Loading leaves the last image selected, so the first has to be chosen explicitly.
        g.UserSelects(CGalleryDialog::kListId, 0);
        g.UserClicks(CGalleryDialog::kDeleteId);
        ASSERT_EQ(g.Items(CGalleryDialog::kListId).size(), 2u);
        // Entry 0 has none before it, so the selection stays at 0, which is now b. Nobody held a,
        // so no question was asked.
        EXPECT_EQ(g.CurSel(CGalleryDialog::kListId), 0);
        EXPECT_EQ(g.SelectedImage()->GetName(), (dir / "b.bmp").string());

        // An image a control holds: Cancel keeps it, OK removes it and its holders let go.
        doc->Registry().Lookup(Identity((dir / "c.bmp").string()), &holder);
        g.UserSelects(CGalleryDialog::kListId, 1);
        for (int answer : {uikit::kIdCancel, uikit::kIdOk})
            host.Queue([&asked, answer](Dialog& d) {
                // Records the caption and the text of each question, so the final comparison also
                // proves how many were asked.
                asked.push_back(d.Caption() + ": " + d.ItemText(DeleteBitmapDialog::kTextId));
                d.UserClicks(answer);
            });
        g.UserClicks(CGalleryDialog::kDeleteId);
        EXPECT_EQ(g.Items(CGalleryDialog::kListId).size(), 2u);
        g.UserClicks(CGalleryDialog::kDeleteId);
        EXPECT_EQ(g.Items(CGalleryDialog::kListId).size(), 1u);
        EXPECT_EQ(g.CurSel(CGalleryDialog::kListId), 0);
        // Only b is left and nobody holds it: it goes without a third question, and the list ends
        // with no selection.
        g.UserClicks(CGalleryDialog::kDeleteId);
        EXPECT_TRUE(g.Items(CGalleryDialog::kListId).empty());
        EXPECT_EQ(g.CurSel(CGalleryDialog::kListId), -1);
        EXPECT_EQ(g.SelectedImage(), nullptr);
    });
    // Deleting the image in use made the control let go, without any release by the test.
    EXPECT_EQ(holder.GetHeldCount(), 0);
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(asked, std::vector<std::string>(
                         2, "Delete Bitmap: This will remove all instances of this bitmap in your project, are you sure?"));
}

TEST_F(GalleryTest, TransparentStartsTheColourPick)
{
    files.files = {WriteBmp("a.bmp", 4, 2)};
    RunGallery([&](CGalleryDialog& g) {
        g.UserClicks(CGalleryDialog::kLoadId);
        auto* bitmap = static_cast<CCOMManagedBitmap*>(g.SelectedImage());
        // Checking the box does two things at once: the image becomes transparent and the preview
        // waits for a colour.
        g.UserClicks(CGalleryDialog::kTransparentId);
        EXPECT_TRUE(bitmap->IsTransparent());
        EXPECT_TRUE(g.IsPicking());
        EXPECT_EQ(g.CurrentCursor(), CGalleryDialog::kCursorPicking);
        // The preview of 100 x 50 shows the 4 x 2 picture at its own size from (1, 1): the
        // click at (3, 2) is pixel (2, 1).
        g.PickAt({0, 0, 100, 50}, {3, 2});
        EXPECT_FALSE(g.IsPicking());
        // WriteBmp gives pixel (x, y) the colour RGB(x, y, 7), so this value proves which pixel
        // was hit.
        EXPECT_EQ(bitmap->GetTransparentColour(), gfx::Rgb(2, 1, 7));
        EXPECT_TRUE(g.Swatch().hasColour);
        EXPECT_EQ(g.Swatch().colour, gfx::Rgb(2, 1, 7));
        EXPECT_TRUE(g.IsItemEnabled(CGalleryDialog::kSelectId));
        ASSERT_TRUE(bitmap->Mask1());
        EXPECT_EQ(bitmap->Mask1()->GetPixel(2, 1), gfx::kBlack);
        // Unchecking rebuilds the masks without a pick.
        g.UserClicks(CGalleryDialog::kTransparentId);
        EXPECT_FALSE(g.IsPicking());
        EXPECT_FALSE(bitmap->Mask1());
        EXPECT_FALSE(g.IsItemEnabled(CGalleryDialog::kSelectId));
    });
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(GalleryTest, BitmapOpenDialogTakesTheGalleryImageOrTheFile)
{
    const std::string a = WriteBmp("a.bmp");
    RegisterDocumentImage(doc->Registry(), *doc, MakeImageForFile(a));
    // The click on Gallery runs the nested gallery, which takes the next queued step and closes
    // before OK is clicked here.
    host.Queue([](Dialog& d) { d.UserClicks(CBitmapOpenDialog::kGalleryId); d.UserClicks(uikit::kIdOk); });
    host.Queue([](Dialog& d) { d.UserClicks(uikit::kIdOk); });  // the gallery: the first image
    CBitmapOpenDialog open(*doc, profile.get(), {});
    ASSERT_EQ(open.DoModal(), uikit::kIdOk);
    ASSERT_NE(open.GalleryImage(), nullptr);
    EXPECT_EQ(open.ItemText(CBitmapOpenDialog::kFileNameId), a);

    // A file chosen after the gallery replaces its image.
    files.files = {(dir / "b.bmp").string()};
    host.Queue([](Dialog& d) {
        d.UserClicks(CBitmapOpenDialog::kGalleryId);
        d.UserClicks(CBitmapOpenDialog::kBrowseId);
        d.UserClicks(uikit::kIdOk);
    });
    host.Queue([](Dialog& d) { d.UserClicks(uikit::kIdOk); });
    CBitmapOpenDialog second(*doc, profile.get(), {});
    ASSERT_EQ(second.DoModal(), uikit::kIdOk);
    EXPECT_EQ(second.GalleryImage(), nullptr);
    EXPECT_EQ(second.FileName(), (dir / "b.bmp").string());
}

}  // namespace
}  // namespace korvalin::test
