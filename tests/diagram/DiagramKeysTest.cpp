// Keys, delete, the clipboard, the connection tidy-up with its prompt and the layout commands.
#include "DiagramFixture.h"

#include "diagram/CDiagramLineEndDialog.h"
#include "platform/RecordingUiServices.h"
#include "uikit/DialogHost.h"

namespace korvalin::diagram::test {
namespace {

class DiagramKeys : public DiagramFixture {
protected:
    // Sends the key straight to the model, so no window or focus is involved.
    void Key(int key) { model.OnKeyDown(key, 1, 0, offset); }
};

TEST_F(DiagramKeys, ArrowsNudgeByAGridStepOrAPixel)
{
    CDiagramRectItem* a = AddBox({20, 20, 60, 60});
    // Arrows move what is selected, so the box is clicked first.
    Click({30, 30});
    Key(kKeyRight);
    // With the grid on, one press moves by 10, from 20 to 30; with it off, the next press moves by
    // a single pixel.
    EXPECT_EQ(a->ItemRect(), (Rect{30, 20, 70, 60}));
    model.snapToGrid = 0;
    Key(kKeyDown);
    EXPECT_EQ(a->ItemRect(), (Rect{30, 21, 70, 61}));
    // Each nudge is an undo step of its own, so two undos are needed to get back to the start.
    UndoHistory::Instance().Undo();
    UndoHistory::Instance().Undo();
    EXPECT_EQ(a->ItemRect(), (Rect{20, 20, 60, 60}));
}

TEST_F(DiagramKeys, DeleteRemovesDeletableItemsAndWiresAsOneStep)
{
    CDiagramRectItem* a = AddBox({20, 20, 60, 60}, {{40, 20}});
    CDiagramRectItem* keep = AddBox({100, 20, 140, 60});
    keep->deletable = 0;
    // The box's left top of 20,20 plus the port offset 40,20 puts the port at 60,40, which is
    // where the click starts the wire.
    Click({60, 40});  // a wire from a's port
    Click({60, 150});
    model.OnLButtonDblClk(0, 60, 150, offset);
    std::string before = State();
    Click({30, 30});
    Click({110, 30}, kFlagShift);
    // The wire is marked through its field, because the clicks select the two boxes.
    model.WireAt(1)->selected = 1;
    Key(kKeyDelete);
    EXPECT_EQ(model.ItemList().size(), 1u);
    EXPECT_EQ(model.ItemAt(1), keep);
    EXPECT_TRUE(model.WireList().empty());
    // A single undo has to bring back both the box and the wire, since the delete was one step.
    UndoHistory::Instance().Undo();
    EXPECT_NE(model.ItemAt(1), a);  // a restored copy; the next tidy-up binds the wire to it
    model.TidyConnections({});
    EXPECT_EQ(State(), before);
}

TEST_F(DiagramKeys, EscWhileDrawingDropsOnlyTheFollowingSegment)
{
    AddBox({20, 20, 60, 60}, {{40, 20}});
    Click({60, 40});
    Click({100, 40});
    Click({100, 100});
    // The pointer is still dragging a segment from 100,100 to 150,100. Esc drops that one and
    // keeps the three clicked points, the last of which becomes the wire's end.
    Move({150, 100});
    Key(kKeyEscape);
    EXPECT_EQ(model.mouseMode, kModeIdle);
    EXPECT_EQ(State(), "I(20,20,60,60) W[{1(60,40@1.1)0(100,40)1(100,100)}]");
    Click({60, 40});  // a wire just started on a port goes entirely
    Key(kKeyEscape);
    EXPECT_EQ(model.WireList().size(), 1u);
}

TEST_F(DiagramKeys, CutAndPasteRecreateItemsAndTheirWires)
{
    AddBox({20, 20, 60, 60}, {{40, 20}});
    AddBox({200, 20, 240, 60}, {{0, 20}});
    Click({60, 40});
    // The second box has its port at 200 + 0, 20 + 20, so this click lands on it and completes the
    // wire between the boxes.
    Click({200, 40});
    std::string before = State();
    Drag({10, 10}, {300, 100});  // band round everything
    CDiagramClipboard clipboard;
    model.Cut(clipboard, offset);
    EXPECT_EQ(State(), "");
    UndoHistory::Instance().Undo();  // the cut wire comes back
    EXPECT_EQ(model.WireList().size(), 1u);
    // The base model refuses pasted items, so the receiving model has to accept them explicitly.
    struct Accepting : CDiagramModel {
        int AcceptsItem(CDiagramItem*) override { return 1; }
    } other;
    other.Paste(clipboard, {0, 100});
    std::string pasted;
    for (CDiagramItem* item : other.ItemList())
        pasted += std::to_string(item->ItemRect().top) + " ";
    // Both boxes had their top at 20, and the paste offset of 100 puts them at 120.
    EXPECT_EQ(pasted, "120 120 ");
    ASSERT_EQ(other.WireList().size(), 1u);
    auto* end = static_cast<CDiagramPortVertex*>(other.WireAt(1)->FirstPath()->Last());
    EXPECT_EQ(end->item, other.ItemAt(2));  // bound to the pasted item by the tidy-up
    EXPECT_EQ(end->Position(), (Point{200, 140}));
    (void)before;
}

TEST_F(DiagramKeys, BaseModelPastesNoItemsAndAnotherKindNothing)
{
    struct Kind1 : CDiagramModel {
        int GetModelKind() const override { return 1; }
        int AcceptsItem(CDiagramItem*) override { return 1; }
    } page;
    page.AddItemAt0(new CDiagramRectItem({0, 0, 20, 20}));
    page.ItemAt(1)->selected = 1;
    CDiagramClipboard clipboard;
    page.Copy(clipboard, {});
    // The clipboard comes from a model of kind 1, so this model refuses it for its kind before
    // items matter.
    model.Paste(clipboard, {});
    EXPECT_TRUE(model.ItemList().empty());
    // With the kind made to match, the refusal now has to come from the items themselves.
    clipboard.modelKind = 0;
    model.Paste(clipboard, {});
    EXPECT_TRUE(model.ItemList().empty());  // the base model accepts no clipboard items
}

TEST_F(DiagramKeys, LineEndPromptAsksForNewLandingsOnlyAndRemembersToAll)
{
    uikit::ScriptedDialogHost dialogs;
    uikit::SetDialogHost(&dialogs);
    model.askOnLineEnd = 1;
    AddBox({20, 20, 60, 60}, {{40, 10}, {40, 30}});  // ports at 60,30 and 60,50
    for (int y : {30, 50}) {
        auto* w = new CDiagramWire;
        // The ends lie exactly on the port positions but are bound to nothing, so the tidy-up sees
        // both as new landings.
        w->FirstPath()->Append(new CDiagramPortVertex(60, y));
        w->FirstPath()->Append(new CDiagramPortVertex(120, y));
        model.AddWire(w, {});
    }
    // One answer is queued for two landings: Yes To All must settle the second without another
    // prompt, so the dialog runs once.
    dialogs.Queue([](uikit::Dialog& d) { d.UserClicks(kLineEndYesToAllButton); });
    model.TidyConnections({});
    EXPECT_EQ(dialogs.Runs(), 1);
    EXPECT_EQ(State(), "I(20,20,60,60) W[{1(60,30@1.1)1(120,30)}] W[{1(60,50@1.2)1(120,50)}]");
    model.TidyConnections({});  // already connected: nobody is asked
    EXPECT_EQ(dialogs.Runs(), 1);
    model.WireAt(1)->UnbindAll();
    model.WireAt(2)->UnbindAll();
    model.WireAt(1)->FirstPath()->First()->x = 60;  // lands anew (previous port forgotten)
    model.WireList()[0]->ReleasePortEnds();
    // A cancelled prompt answers No for its own landing only, so the second wire asks again and No
    // To All ends it. Together with the first run that makes three.
    dialogs.Queue([](uikit::Dialog& d) { d.UserCancels(); });  // Esc answers No
    dialogs.Queue([](uikit::Dialog& d) { d.UserClicks(kLineEndNoToAllButton); });
    model.TidyConnections({});
    EXPECT_EQ(dialogs.Runs(), 3);
    EXPECT_EQ(State(), "I(20,20,60,60) W[{1(60,30)1(120,30)}] W[{1(60,50)1(120,50)}]");
    // The host is a local object, so the global pointer is cleared before it goes out of scope.
    uikit::SetDialogHost(nullptr);
}

TEST(DiagramLineEnd, DialogMovesOffTheSquareTowardTheScreensMiddle)
{
    CDiagramLineEndDialog left(nullptr, {100, 100, 106, 106});
    // The square lies left of the screen's middle at 500, so the dialog moves right: 14 past the
    // square's edge at 106 is 120, and its width of 350 ends it at 470.
    EXPECT_EQ(left.PlaceOffObject({50, 50, 400, 200}, {1000, 800}), (Rect{120, 50, 470, 200}));
    CDiagramLineEndDialog right(nullptr, {800, 100, 806, 106});
    // Mirrored for a square on the right: the dialog ends 14 before 800, at 786, and its width of
    // 300 starts it at 486.
    EXPECT_EQ(right.PlaceOffObject({600, 50, 900, 200}, {1000, 800}), (Rect{486, 50, 786, 200}));
    // This dialog does not overlap the square, so it stays where it was.
    EXPECT_EQ(right.PlaceOffObject({0, 300, 100, 400}, {1000, 800}), (Rect{0, 300, 100, 400}));
    EXPECT_EQ(CDiagramLineEndDialog::Layout().controls[3].text, " No To All");
}

TEST_F(DiagramKeys, TheLineEndPromptBlinksTheEndInTheViewWhileItShowsAndMovesOffIt)
{
    platform::RecordingUiServices ui;
    platform::SetUi(&ui);
    uikit::ScriptedDialogHost dialogs;
    uikit::SetDialogHost(&dialogs);
    const Rect square{100, 100, 106, 106};
    std::vector<std::optional<gfx::Colour>> colours;
    std::optional<Rect> placed;
    // Queued before DoModal, because the steps run while the prompt is open; clicking Yes at the
    // end is what lets DoModal return.
    dialogs.Queue([&](uikit::Dialog& d) {
        auto& prompt = static_cast<CDiagramLineEndDialog&>(d);
        EXPECT_EQ(ui.ActiveTimers(), 1u);
        for (int tick = 0; tick < 3; ++tick) {
            ui.FireTimers();
            // The view's mark holds the square and its colour; an absent mark is recorded as
            // empty, so a missed blink shows up in the comparison below.
            colours.push_back(view.Mark() ? std::optional(view.Mark()->second) : std::nullopt);
            EXPECT_EQ(view.Mark() ? view.Mark()->first : Rect{}, square);
        }
        placed = prompt.PlaceWhenShown({50, 50, 400, 200}, {1000, 800});
        d.UserClicks(kLineEndYesButton);
    });
    CDiagramLineEndDialog prompt(&view, square);
    EXPECT_EQ(prompt.DoModal(), kLineEndYes);
    // White first, then black and white in turn; the prompt stands clear of the square.
    EXPECT_EQ(colours, (std::vector<std::optional<gfx::Colour>>{gfx::kWhite, gfx::kBlack, gfx::kWhite}));
    EXPECT_EQ(placed, (Rect{120, 50, 470, 200}));
    // Answered, the blinking stops and the view draws the square itself again.
    EXPECT_EQ(ui.ActiveTimers(), 0u);
    EXPECT_FALSE(view.Mark().has_value());
    uikit::SetDialogHost(nullptr);
    platform::SetUi(nullptr);
}

TEST_F(DiagramKeys, RemoveGapsPacksRowsAndAlignUsesTheSmallestEdge)
{
    // With the grid on, the results could be rounded to it; off, the exact pixels show.
    model.snapToGrid = 0;
    CDiagramRectItem* a = AddBox({0, 0, 10, 10});
    CDiagramRectItem* b = AddBox({20, 30, 30, 40});
    CDiagramRectItem* c = AddBox({40, 35, 50, 60});
    for (auto* i : {a, b, c})
        i->selected = 1;
    // The second and third boxes overlap vertically (30 to 40 and 35 to 60), so they form one row
    // and move together. The gap from 10 to 30 closes by 20, giving tops of 10 and 15 with their
    // offset of 5 kept.
    model.CloseUpVertically();
    EXPECT_EQ(a->ItemRect().top, 0);
    EXPECT_EQ(b->ItemRect(), (Rect{20, 10, 30, 20}));
    EXPECT_EQ(c->ItemRect(), (Rect{40, 15, 50, 40}));
    model.AlignLeftEdges();
    // The smallest left edge among the selected boxes is 0, so this box moves from 40 to 0 and
    // keeps its width and its row.
    EXPECT_EQ(c->ItemRect(), (Rect{0, 15, 10, 40}));
    UndoHistory::Instance().Undo();
    UndoHistory::Instance().Undo();
    EXPECT_EQ(c->ItemRect(), (Rect{40, 35, 50, 60}));
}

TEST_F(DiagramKeys, DigitCopiesTheCurrentWireDownToTheNextPorts)
{
    AddBox({60, 40, 100, 100}, {{40, 10}, {40, 20}, {40, 30}, {40, 50}});  // ports 100,50 60 70 90
    AddBox({200, 40, 240, 100});
    Click({100, 50});
    Click({150, 50});
    Click({150, 120});
    model.OnLButtonDblClk(0, 150, 120, offset);
    // The digit is the number of copies, so three wires join the first one, each on the next port
    // down.
    Key('3');
    ASSERT_EQ(model.WireList().size(), 4u);
    std::string s = State();
    // A copy moves down by the distance between the ports, and its corner moves right by as much
    // so the wires do not overlap. For the port 10 lower, the corner goes from 150,50 to 160,60
    // and the end from 150,120 to 160,130.
    EXPECT_NE(s.find("{1(100,60@1.2)0(160,60)1(160,130)}"), std::string::npos) << s;
    EXPECT_NE(s.find("{1(100,70@1.3)0(170,70)1(170,140)}"), std::string::npos) << s;
    // The last port is 40 below the first, not 30, and the shift follows the real distance: the
    // corner lands at 190,90 and the end at 190,160.
    EXPECT_NE(s.find("{1(100,90@1.4)0(190,90)1(190,160)}"), std::string::npos) << s;
}

}  // namespace
}  // namespace korvalin::diagram::test
