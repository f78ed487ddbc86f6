// The layout's elements in a configuration window: placing and typing a text, editing it again
// with undo, the texts' and pictures' property sheet, the handle the status line names, and a
// selection dragged into another configuration window.
#include "ConfigFrameFixture.h"
#include "tests/controls/ScriptedEditBox.h"

#include "cfgedit/elements/CCFGPictureElement.h"
#include "cfgedit/elements/CCFGTextObject.h"
#include "config/ProcessingObjectInstance.h"
#include "controls/cCVSInPlaceEdit.h"
#include "gfx/RecordingDeviceContext.h"
#include "mapwin/ControlPages.h"
#include "mapwin/MapWindowServices.h"
#include "tests/support/RecordingWindowHost.h"

namespace korvalin::test {
namespace {

using namespace cfgwin;

/// The property sheet: records what it was asked for and changes the pages as a user would.
struct ScriptedSheet : mapwin::MapWindowServices {
    // The edit runs before the answer is returned, whatever the answer is. With answer false the
    // pages have therefore already been changed, and a caller that ignored the result would show
    // up as a changed element.
    bool RunPropertySheet(const std::string& caption, std::uint32_t mask, mapwin::ControlPages& pages) override
    {
        captions.push_back(caption);
        masks.push_back(mask);
        if (edit)
            edit(pages);
        return answer;
    }
    void TrackPopupMenu(int, int, gfx::Point, const std::function<void(uikit::MenuItem&)>&) override {}
    void SetPositionPanes(const std::string&, const std::string&) override {}
    void SetDocumentModified() override {}

    // An empty function leaves the pages as they were passed in.
    std::function<void(mapwin::ControlPages&)> edit;
    bool answer = true;
    // Both vectors grow by one entry per sheet shown, so their sizes tell how many sheets a
    // command opened.
    std::vector<std::string> captions;
    std::vector<std::uint32_t> masks;
};

// The fixture is also the parent that in-place edits ask for their box, which lets a test keep a
// pointer to each box and type into it.
class LayoutElementsViewTest : public ConfigFrameTest, public mapwin::InPlaceEditParent {
protected:
    void SetUp() override
    {
        ConfigFrameTest::SetUp();
        // Whatever scroll view asks, the answer is this fixture. The finder and the sheet are
        // installed before Open(), so they are in place once the window exists.
        controls::SetInPlaceEditParentFinder([this](uikit::ScrollView&) { return this; });
        mapwin::SetMapWindowServices(&sheet);
        Open();
    }
    void TearDown() override
    {
        // Both hooks are global and point into this fixture, so they must be cleared before it is
        // destroyed, or a later test could call into a dead object.
        controls::SetInPlaceEditParentFinder({});
        mapwin::SetMapWindowServices(nullptr);
        ConfigFrameTest::TearDown();
    }
    std::unique_ptr<mapwin::InPlaceEditBox> CreateEditBox(const gfx::Rect&, unsigned style) override
    {
        auto box = std::make_unique<ScriptedEditBox>(style);
        // The caller owns the box. The raw pointer is kept only so the test can drive it, and it
        // must not be used once the edit has ended.
        box_ = box.get();
        return box;
    }
    /// The box opened last, taken (the test ends it once).
    ScriptedEditBox* TakeBox() { return std::exchange(box_, nullptr); }

    /// Text Object, then a click at `at`: the new text, its edit open.
    CCFGTextObject* PlaceText(gfx::Point at)
    {
        view().RouteCommand(layout_cmd::kTextObject);
        view().OnLButtonDown(0, at);
        view().OnLButtonUp(0, at);
        // A newly placed element is the last in the list. The cast gives null if something other
        // than a text was placed, which callers check.
        return dynamic_cast<CCFGTextObject*>(layout().ItemList().back());
    }
    bool PropertiesEnabled()
    {
        uikit::CommandUi properties(layout_cmd::kProperties);
        view().RouteUpdate(properties);
        return properties.Enabled();
    }
    /// The size a text takes in the view's measuring context, plus 5 each way.
    static gfx::Size SizeFor(const CCFGTextObject& text, const std::string& typed)
    {
        gfx::RecordingDeviceContext dc;
        // The font is selected before measuring because the extent depends on it. An extent of 30
        // by 12, for example, gives a size of 35 by 17.
        dc.SelectFont(text.font);
        const gfx::Size extent = dc.GetTextExtent(typed);
        return {extent.cx + 5, extent.cy + 5};
    }

    ScriptedSheet sheet;

private:
    // Null unless a box was created since the last TakeBox(), so a non-null result after a double
    // click proves that a new edit opened.
    ScriptedEditBox* box_ = nullptr;
};

TEST_F(LayoutElementsViewTest, ANewTextIsTypedAtOnceAndSizesToItsFirstText)
{
    CCFGTextObject* text = PlaceText({40, 60});
    ASSERT_NE(text, nullptr);
    // Placing has finished, so the next click does not place a second text.
    EXPECT_EQ(CCFGDeviceLayoutView::PendingElement(), nullptr);
    ScriptedEditBox* box = TakeBox();
    ASSERT_NE(box, nullptr) << "the edit opens over the placed text";
    EXPECT_TRUE(box->WantsReturn()) << "several lines: Enter starts a new line";
    EXPECT_FALSE(box->OnEnter());
    box->typed = "abc";
    // Losing the focus is what ends the edit and stores the typed text in the element.
    box->OnFocusLost();
    EXPECT_EQ(text->Text, "abc");
    EXPECT_EQ(text->EditBox(), nullptr);
    const gfx::Rect sized = text->ItemRect();
    EXPECT_EQ(gfx::Size(sized.Width(), sized.Height()), SizeFor(*text, "abc"));

    // A second edit, by double click, keeps the size; undo brings the first text back.
    const gfx::Point inside{sized.left + 2, sized.top + 2};
    view().OnLButtonDblClk(0, inside);
    box = TakeBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->typed, "abc");
    box->typed = "a much longer text";
    box->OnFocusLost();
    // The element is looked up again after the edit, and again after the undo, so the checks do
    // not rely on the earlier pointer still being the one in the layout.
    CCFGTextObject* edited = dynamic_cast<CCFGTextObject*>(layout().ItemList().back());
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->Text, "a much longer text");
    EXPECT_EQ(edited->ItemRect(), sized);
    UndoHistory::Instance().Undo();
    auto* restored = dynamic_cast<CCFGTextObject*>(layout().ItemList().back());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->Text, "abc");
}

TEST_F(LayoutElementsViewTest, AFirstEmptyTextKeepsTheNewSizeForGood)
{
    CCFGTextObject* text = PlaceText({40, 60});
    ASSERT_NE(text, nullptr);
    const gfx::Rect fresh = text->ItemRect();
    // Ending the first edit with nothing typed uses up the automatic sizing: AutoSize turns false,
    // so the "abc" typed later leaves the rectangle alone.
    TakeBox()->OnFocusLost();
    EXPECT_EQ(text->ItemRect(), fresh);
    EXPECT_FALSE(text->AutoSize);
    view().OnLButtonDblClk(0, {text->ItemRect().left + 2, text->ItemRect().top + 2});
    ScriptedEditBox* box = TakeBox();
    ASSERT_NE(box, nullptr);
    box->typed = "abc";
    box->OnFocusLost();
    EXPECT_EQ(text->ItemRect(), fresh);
}

TEST_F(LayoutElementsViewTest, LeavingTheLayoutKeepsWhatWasTyped)
{
    CCFGTextObject* text = PlaceText({40, 60});
    ASSERT_NE(text, nullptr);
    TakeBox()->typed = "typed";
    // No focus loss is sent here; taking the model away has to end the edit and store its text by
    // itself.
    view().ShowModel(nullptr);
    EXPECT_EQ(text->Text, "typed");
    EXPECT_EQ(text->EditBox(), nullptr);
}

TEST_F(LayoutElementsViewTest, PropertiesShowThePagesTheSelectedElementsShare)
{
    auto* text = new CCFGTextObject;
    auto* other = new CCFGTextObject;
    other->SetRect({200, 200, 300, 250});
    auto* picture = new CCFGMetafileImage("missing.wmf");
    picture->SetRect({400, 200, 450, 250});
    for (diagram::CDiagramItem* item : std::initializer_list<diagram::CDiagramItem*>{text, other, picture})
        layout().AddItem(item, {});
    const gfx::Colour before = text->textColour;
    // This runs in every case, the cancelled one included, and changes nothing but the text
    // colour.
    sheet.edit = [](mapwin::ControlPages& pages) { pages.text.colour.Set(0x0000FF); };

    struct Case {
        std::vector<diagram::CDiagramItem*> selected;
        bool ok;
        // For a mixed selection the expected mask is the bitwise AND of the kinds' masks, so only
        // pages that every selected kind has are offered.
        std::uint32_t mask;
        gfx::Colour colour;
    };
    const Case cases[] = {
        {{text}, false, CCFGTextObject::kPageMask, before},                     // cancelled: unchanged
        {{text, other}, true, CCFGTextObject::kPageMask, 0x0000FF},            // both texts change
        {{text, picture}, true, CCFGTextObject::kPageMask & CCFGMetafileImage::kPageMask, 0x0000FF},
    };
    for (const Case& c : cases) {
        // Without this reset the colour set by the second case would let the third pass even if
        // its sheet changed nothing.
        text->textColour = other->textColour = before;
        sheet.masks.clear();
        sheet.answer = c.ok;
        layout().DeselectAllExcept({}, nullptr);
        for (diagram::CDiagramItem* item : c.selected)
            layout().SelectItem(item, 1, {});
        EXPECT_TRUE(PropertiesEnabled());
        view().RouteCommand(layout_cmd::kProperties);
        // One sheet serves the whole selection, not one per element.
        ASSERT_EQ(sheet.masks.size(), 1u) << c.selected.size();
        EXPECT_EQ(sheet.masks[0], c.mask);
        EXPECT_EQ(text->textColour, c.colour);
    }
    EXPECT_EQ(sheet.captions.back(), "Object Properties");
    // Even the accepted property changes record no undo step.
    EXPECT_FALSE(UndoHistory::Instance().CanUndo());

    // A processing object among the selection leaves the command disabled.
    CCFGObjectBox* box = Drop(kGainClass, {600, 100});
    ASSERT_NE(box, nullptr);
    layout().SelectItem(box, 1, {});
    EXPECT_FALSE(PropertiesEnabled());
}

TEST_F(LayoutElementsViewTest, TheStatusLineNamesTheHandleUnderThePointer)
{
    EXPECT_EQ(HandleStatusText(std::nullopt), "");
    EXPECT_EQ(HandleStatusText(-1), "Handle = Undefined");
    // Handles are padded to eight upper-case hex digits. Only -1 means undefined: 0x80000001 is
    // negative as a signed number too, yet it prints as its bit pattern.
    EXPECT_EQ(HandleStatusText(0x1A2B), "Handle = 0x00001A2B");
    EXPECT_EQ(HandleStatusText(static_cast<std::int32_t>(0x80000001u)), "Handle = 0x80000001");

    std::vector<std::string> shown;
    Services().statusText = [&shown](const std::string& t) { shown.push_back(t); };
    CCFGObjectBox* box = Drop(kGainClass, {100, 100});
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->GetObject(), nullptr);
    box->GetObject()->SetHandle(0x0012AB00);
    const gfx::Rect r = box->ItemRect();
    view().OnMouseMove(0, {r.left + 3, r.top + 3});
    view().OnMouseMove(0, {r.left + 4, r.top + 3});
    view().OnMouseMove(0, {r.right + 100, r.bottom + 100});
    // Three moves give two texts: the second move stays on the same box and repeats nothing, and
    // leaving the box clears the line.
    EXPECT_EQ(shown, (std::vector<std::string>{"Handle = 0x0012AB00", ""}));
}

TEST_F(LayoutElementsViewTest, ASelectionDraggedIntoAnotherWindowIsCopiedThere)
{
    // A second device's window whose screen lies 1000 pixels to the right of the first one's.
    CDEVDeviceInstance* second = network->CreateDevice(kSmallProcessor, CAES24Path("Net", "U2", ""));
    ASSERT_NE(second, nullptr);
    network->SelectDevice(second);
    CCFGFrame other(registry);
    uikit::RecordingWindowHost otherHost(other.LayoutView(), {800, 600}, {1000, 0});
    other.InitialUpdate(100);
    CCFGLayoutModel& target = *other.LayoutView().Model();
    // The new layout may already hold elements, so the copies are found by counting from here.
    const std::size_t targetBefore = target.ItemList().size();

    auto* text = new CCFGTextObject;
    text->SetRect({40, 40, 140, 90});
    layout().AddItem(text, {});
    CCFGObjectBox* box = Drop(kGainClass, {200, 40});
    ASSERT_NE(box, nullptr);
    const gfx::Rect boxAt = box->ItemRect();
    Select(text);
    layout().SelectItem(box, 1, {});

    const gfx::Point press{50, 50};
    view().OnLButtonDown(0, press);
    view().OnMouseMove(uikit::kMkLButton, {400, 100});
    EXPECT_NE(layoutHost->Cursor(), kCursorDropCopy) << "inside its own window the model moves the selection";
    // This point is left of the second window, which starts at x 1000, and below its height of
    // 600.
    view().OnMouseMove(uikit::kMkLButton, {900, 700});
    EXPECT_EQ(layoutHost->Cursor(), kCursorNoDrop) << "over no layout";
    // Screen x 1300 less the window's origin of 1000 is x 300 in the second layout.
    view().OnMouseMove(uikit::kMkLButton, {1300, 200});
    EXPECT_EQ(layoutHost->Cursor(), kCursorDropCopy);
    view().OnLButtonUp(0, {1300, 200});

    EXPECT_EQ(text->ItemRect(), gfx::Rect(40, 40, 140, 90)) << "the source stays where it was";
    EXPECT_EQ(box->ItemRect(), boxAt);
    ASSERT_EQ(target.ItemList().size(), targetBefore + 2);
    // Released at (300, 200) of the other window, 250 right of and 150 below the press.
    const gfx::Point moved{250, 150};
    // The text's corner moves from (40, 40) to (290, 190) and its size stays 100 by 50. The copies
    // keep the order of the originals, text first and box second.
    EXPECT_EQ(target.ItemList()[targetBefore]->ItemRect(), gfx::Rect(40, 40, 140, 90).Offset(moved.x, moved.y));
    auto* copied = dynamic_cast<CCFGObjectBox*>(target.ItemList()[targetBefore + 1]);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->ItemRect().TopLeft(), (boxAt.TopLeft() + moved));
    // The copy shows an object of the other device, not the original's.
    ASSERT_NE(copied->GetObject(), nullptr);
    EXPECT_NE(copied->GetObject(), box->GetObject());
    EXPECT_EQ(second->Configurations[0]->GetProcessingObjects(),
              std::vector<CDEVProcessingObjectInstance*>{copied->GetObject()});
    // Each configuration lists exactly one object, its own, so the drag neither moved nor shared
    // the original.
    EXPECT_EQ(configuration().GetProcessingObjects(), std::vector<CDEVProcessingObjectInstance*>{box->GetObject()});
    EXPECT_FALSE(second->HasObject(box->GetObject()));
}

}  // namespace
}  // namespace korvalin::test
