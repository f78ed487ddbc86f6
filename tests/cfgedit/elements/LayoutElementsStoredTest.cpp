// The layout's free texts and pictures: they come back from the design file as they were
// stored (the text no longer auto-sizing), a new text sizes itself once to its first non-empty
// text, a bitmap placed empty takes its picture's size and aspect, a picture that goes away
// takes its elements with it, and an element without its picture draws nothing.
#include "cfgedit/elements/CCFGPictureElement.h"
#include "cfgedit/elements/CCFGTextObject.h"
#include "cfgedit/elements/LayoutElementClasses.h"
#include "images/ManagedImages.h"
#include "model/ObjectRegistry.h"
#include "tests/cfgedit/LayoutFixture.h"

namespace korvalin::test {
namespace {

// Places text and picture elements on the fixture's layout and checks their size, their drawing
// and what survives a store and load. A picture is not held by its element but found by its
// identity name in the design registry, which SetUp points at `registry`. GalleryBitmap puts
// pictures there, and AttachView then gives an element its picture. The round trip moves the
// design registry to `loadedRegistry` before loading, so that the loaded elements look in a second
// gallery.
class LayoutElementsStored : public LayoutTest {
protected:
    void SetUp() override
    {
        LayoutTest::SetUp();
        RegisterLayoutElementClasses();
        SetDesignRegistry(&registry);
    }
    void TearDown() override
    {
        // The factory is set on the class, not on one layout, so it would stay in place for later
        // tests in the same process.
        CCFGLayoutModel::SetElementFactory({});
        LayoutTest::TearDown();
    }
    /// A gallery bitmap of that size, owned by the design as the gallery keeps it.
    CCOMManagedBitmap* GalleryBitmap(const std::string& name, int width, int height)
    {
        // The caller must not delete the bitmap: the registry holds it for `gallery`, and
        // RemoveOwned with the same owner gives it up.
        auto* bitmap = new CCOMManagedBitmap(Identity(name));
        bitmap->SetDib(gfx::DibImage::Create(width, height, 24));
        registry.AddOwned(bitmap, &gallery);
        return bitmap;
    }
    CCFGLayoutModel& Loaded()
    {
        // The loaded network has its own device objects, so the counterpart of `device` is looked
        // up by its path.
        CDEVDeviceInstance* d = loaded->network->FindDeviceByPath(device->GetPath().GetText());
        EXPECT_NE(d, nullptr);
        // Casting to a reference throws std::bad_cast when the layout has another type, so a wrong
        // class fails the test here.
        return dynamic_cast<CCFGLayoutModel&>(*d->Configurations[0]->Layout);
    }
    PossessionOwner gallery{&registry};
};

TEST_F(LayoutElementsStored, TextsAndPicturesComeBackFromTheDesignFileAsStored)
{
    GalleryBitmap("stage.bmp", 64, 32);
    // Counted before any element is added, so that the loaded layout can be expected to hold
    // exactly this many items and two more.
    const auto blocks = static_cast<std::size_t>(
        std::count_if(layout().ItemList().begin(), layout().ItemList().end(), IsPortBlock));
    EXPECT_EQ(blocks, 2u) << "the 4700's channels, in and out";
    auto* text = new CCFGTextObject;
    text->Text = "Main PA\r\nleft";
    text->textColour = gfx::Rgb(200, 0, 0);
    text->horizontalAlignment = mapwin::kAlignCentre;
    text->SetRect({10, 20, 150, 60});
    layout().AddItemAt0(text);
    // No SetRect here: the image has no size of its own until AttachView finds the 64 by 32
    // picture.
    auto* picture = new CCFGBitmapImage("stage.bmp");
    layout().AddItemAt0(picture);
    picture->AttachView(&view);
    ASSERT_NE(picture->Picture(), nullptr);
    EXPECT_EQ(picture->ItemRect(), (gfx::Rect{0, 0, 64, 32}));
    EXPECT_TRUE(text->AutoSize);

    // Storing also changes the stored object: it ends the auto-sizing of `text` itself, not just
    // that of the loaded copy.
    const std::vector<std::uint8_t> bytes = Store(*network);
    EXPECT_FALSE(text->AutoSize) << "a stored text no longer sizes itself";
    // Must come before Load, or the loaded picture would be looked up among the originals. `copy`
    // has the same identity and size as the first bitmap but is another object, so the pointer
    // check below tells the two galleries apart.
    SetDesignRegistry(&loadedRegistry);
    auto* copy = new CCOMManagedBitmap(Identity("stage.bmp"));
    copy->SetDib(gfx::DibImage::Create(64, 32, 24));
    PossessionOwner loadedGallery(&loadedRegistry);
    loadedRegistry.AddOwned(copy, &loadedGallery);
    ASSERT_NE(Load(bytes), nullptr);
    const auto items = Loaded().ItemList();
    ASSERT_EQ(items.size(), blocks + 2) << "the port blocks come back as stored, beside the elements";
    CCFGTextObject* text2 = nullptr;
    CCFGBitmapImage* picture2 = nullptr;
    // Keeps the first item of each type; port blocks match neither cast.
    for (diagram::CDiagramItem* item : items) {
        text2 = text2 ? text2 : dynamic_cast<CCFGTextObject*>(item);
        picture2 = picture2 ? picture2 : dynamic_cast<CCFGBitmapImage*>(item);
    }
    ASSERT_TRUE(text2 && picture2);
    EXPECT_EQ(text2->Text, "Main PA\r\nleft");
    EXPECT_EQ(text2->textColour, gfx::Rgb(200, 0, 0));
    EXPECT_EQ(text2->horizontalAlignment, mapwin::kAlignCentre);
    EXPECT_EQ(text2->ItemRect(), (gfx::Rect{10, 20, 150, 60}));
    EXPECT_FALSE(text2->AutoSize);
    EXPECT_EQ(text2->sides, 0);
    EXPECT_EQ(picture2->Picture(), copy) << "the picture is the gallery's, by its identity";
    EXPECT_EQ(picture2->ItemRect(), (gfx::Rect{0, 0, 64, 32}));
    // Saved again, the design is the same bytes.
    EXPECT_EQ(Store(*loaded->network), bytes);
}

TEST_F(LayoutElementsStored, ANewTextSizesItselfOnceToItsFirstNonEmptyText)
{
    gfx::RecordingDeviceContext dc;
    // Measured with a new text's own font, so the expected sizes follow the font instead of fixed
    // numbers.
    const gfx::Size abc = [&] {
        CCFGTextObject probe;
        dc.SelectFont(probe.font);
        return dc.GetTextExtent("abc");
    }();
    struct Case {
        const char* name;
        std::vector<std::string> edits;
        gfx::Rect after;
    };
    // The fitted size is the text extent plus 5 each way: if "abc" measured 20 by 10, the box
    // would be 25 by 15, and 25 by 25 for two lines. An empty first edit uses up the one sizing
    // too: the box keeps its initial 100 by 50 and the "abc" that follows does not change it.
    for (const Case& c : {Case{"first edit", {"abc"}, {0, 0, abc.cx + 5, abc.cy + 5}},
                          Case{"a longer second edit", {"abc", "a much longer text"}, {0, 0, abc.cx + 5, abc.cy + 5}},
                          Case{"an empty first edit", {"", "abc"}, {0, 0, 100, 50}},
                          // Enter starts a new line: every line shows, the widest sets the width.
                          Case{"two lines", {"ab\nabc"}, {0, 0, abc.cx + 5, 2 * abc.cy + 5}}}) {
        SCOPED_TRACE(c.name);
        CCFGTextObject text;
        EXPECT_EQ(text.ItemRect(), (gfx::Rect{0, 0, 100, 50}));
        EXPECT_EQ(text.colour, gfx::Colour{0xFFFFFF});
        for (const std::string& edit : c.edits)
            text.EndEdit(edit, dc);
        EXPECT_EQ(text.ItemRect(), c.after);
        EXPECT_EQ(text.Text, c.edits.back());
        EXPECT_FALSE(text.AutoSize);
    }
    // Never edited or stored, so the copy differs from an original that may still size itself.
    CCFGTextObject original;
    original.Text = "copy me";
    std::unique_ptr<diagram::CDiagramItem> duplicate(original.Duplicate());
    auto* copy = dynamic_cast<CCFGTextObject*>(duplicate.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Text, "copy me");
    EXPECT_FALSE(copy->AutoSize) << "a copy never sizes itself";
}

TEST_F(LayoutElementsStored, APictureThatGoesAwayTakesItsElementsWithItAndNoPictureDrawsNothing)
{
    CCOMManagedBitmap* bitmap = GalleryBitmap("logo.bmp", 40, 20);
    // A copy of the list taken before the pictures are added, to compare with what is left after
    // the removal.
    const std::vector<diagram::CDiagramItem*> blocks = layout().ItemList();
    auto* first = new CCFGBitmapImage("logo.bmp");
    auto* second = new CCFGBitmapImage("logo.bmp");
    // 80 by 40 is twice the picture's size, so the check after AttachView would notice a reset to
    // 40 by 20.
    second->SetRect({100, 100, 180, 140});
    layout().AddItemAt0(first);
    layout().AddItemAt0(second);
    Bind();
    first->AttachView(&view);
    second->AttachView(&view);
    EXPECT_EQ(second->ItemRect(), (gfx::Rect{100, 100, 180, 140})) << "a placed picture keeps its size";
    EXPECT_EQ(second->tracker.keepAspect, 1);
    EXPECT_EQ(second->sizeSnaps, 0);
    gfx::RecordingDeviceContext dc;
    // Shows that a found picture does leave calls in the recording, which gives the empty
    // recording at the end its meaning.
    first->Draw(dc, {});
    EXPECT_FALSE(dc.Calls().empty());

    registry.RemoveOwned(bitmap, &gallery);
    EXPECT_EQ(layout().ItemList(), blocks) << "both elements left the layout, its port blocks stay";

    CCFGMetafileImage unbound("missing.wmf");
    // A second context, because `dc` already holds the calls of the first drawing.
    gfx::RecordingDeviceContext nothing;
    unbound.Draw(nothing, {});
    EXPECT_TRUE(nothing.Calls().empty());
}

}  // namespace
}  // namespace korvalin::test
