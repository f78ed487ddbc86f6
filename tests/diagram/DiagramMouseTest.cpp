// Synthetic mouse gestures against a bound model: selecting, dragging, copying, the rubber
// band, resizing and drawing wires, each undone back to the state before it.
#include "DiagramFixture.h"

namespace korvalin::diagram::test {
namespace {

// Drives a bound model with pointer events and compares rectangles, selection flags, mouseMode or
// the State() text with literal results. In that text an item is I(left,top,right,bottom), and a
// wire lists its paths in braces, each vertex as kind and position, then @item.port when bound.
// Kind 0 is a bend, 1 an end, 2 the start of a branch path, 3 the junction it hangs on. Tool mode
// and undo history are reached outside the model, so tests set the tool before drawing free wires.
class DiagramMouse : public DiagramFixture {};

TEST_F(DiagramMouse, ClickSelectsAndHighlightsWithoutAnUndoRecord)
{
    CDiagramRectItem* a = AddBox({20, 20, 60, 60});
    CDiagramRectItem* b = AddBox({100, 20, 140, 60});
    // Adding the boxes commits undo records of its own, so the baseline is taken after them and
    // only a record left by the clicks would change the count.
    int before = UndoHistory::Instance().GetCommittedCount();
    Click({30, 30});
    EXPECT_TRUE(a->selected);
    EXPECT_TRUE(a->highlighted);
    EXPECT_EQ(model.mouseMode, kModeIdle);
    EXPECT_FALSE(host.HasCapture());
    Click({110, 30}, kFlagShift);
    EXPECT_TRUE(a->selected && b->selected);
    Click({200, 200});
    EXPECT_FALSE(a->selected || b->selected);
    EXPECT_EQ(UndoHistory::Instance().GetCommittedCount(), before);
}

TEST_F(DiagramMouse, DragMovesTheSelectionSnapsAndUndoesBack)
{
    CDiagramRectItem* a = AddBox({20, 20, 60, 60});
    std::string start = State();
    Drag({30, 30}, {63, 47});
    // The corner goes to 20 + 33 = 53 and 20 + 17 = 37, which round to 50 and 40; the size stays
    // 40 by 40.
    EXPECT_EQ(a->ItemRect(), (Rect{50, 40, 90, 80}));  // moved by (33, 17), snapped
    EXPECT_FALSE(feedback.CallsNamed("PatBlt").empty());  // XOR drag frames were drawn
    EXPECT_FALSE(host.HasCapture());
    UndoHistory::Instance().Undo();
    EXPECT_EQ(State(), start);
}

TEST_F(DiagramMouse, DragStopsAtTheTopAndLeftEdges)
{
    CDiagramRectItem* a = AddBox({20, 30, 60, 70});
    Press({30, 40});
    Move({5, 5});
    // The press took hold 10 pixels inside the corner, so the pointer at (5, 5) asks for (-5, -5)
    // and both coordinates are held at 0.
    EXPECT_EQ(a->ItemRect(), (Rect{0, 0, 40, 40}));
    Move({15, 45});  // the pointer kept its place relative to the item
    // 15 - 10 = 5 and 45 - 10 = 35: the grip is still measured from the press, not from where the
    // edge stopped the item. Positions are off the grid while the button is down.
    EXPECT_EQ(a->ItemRect(), (Rect{5, 35, 45, 75}));
    Release({15, 45});
}

TEST_F(DiagramMouse, CtrlDropLeavesTheOriginalAndSelectsTheCopy)
{
    CDiagramRectItem* a = AddBox({20, 20, 60, 60});
    CDiagramRectItem* fixed = AddBox({100, 20, 140, 60});
    fixed->copyable = 0;
    std::string start = State();
    // Both items must be selected before the drag, which then starts on one of them and carries
    // the pair along.
    Click({30, 30});
    Click({110, 30}, kFlagShift);
    Drag({30, 30}, {30, 130}, kFlagControl);
    ASSERT_EQ(model.ItemList().size(), 3u);
    EXPECT_EQ(a->ItemRect(), (Rect{20, 20, 60, 60}));
    EXPECT_FALSE(a->selected);
    // The copy is appended as the third item, 100 pixels below its source. The item that may not
    // be copied is moved by the same distance instead, so the list grows by one and not by two.
    EXPECT_EQ(model.ItemAt(3)->ItemRect(), (Rect{20, 120, 60, 160}));
    EXPECT_TRUE(model.ItemAt(3)->selected);
    EXPECT_EQ(fixed->ItemRect(), (Rect{100, 120, 140, 160}));  // not copyable: stays where dropped
    UndoHistory::Instance().Undo();
    EXPECT_EQ(model.ItemList().size(), 2u);
    (void)start;
}

TEST_F(DiagramMouse, RubberBandSelectsOnlyWhatLiesStrictlyInside)
{
    CDiagramRectItem* in = AddBox({20, 20, 60, 60});
    CDiagramRectItem* touching = AddBox({70, 20, 100, 60});
    for (bool reverse : {false, true}) {
        // Without this the second pass would find the selection left by the first and prove
        // nothing about the reversed corners.
        model.DeselectAllExcept({}, nullptr);
        // The bottom edge at 61 clears both items' bottoms at 60, so the right edge at 100 alone
        // decides about the second box.
        Point a{10, 10}, b{100, 61};
        if (reverse)
            std::swap(a, b);
        Drag(a, b);
        EXPECT_TRUE(in->selected) << reverse;
        EXPECT_FALSE(touching->selected) << reverse;  // its right edge lies on the band's
    }
    EXPECT_FALSE(feedback.CallsNamed("DrawFocusRect").empty());
}

TEST_F(DiagramMouse, ResizeThroughAHandleSnapsAndIsOneUndoStep)
{
    // The resize takes its pointer positions from the track source rather than from Move(), so the
    // script has to be installed before the press on the handle.
    struct Script : TrackSource {
        std::vector<Point> TrackPoints() override { return {{70, 70}, {84, 79}}; }
    } script;
    SetTrackSource(&script);
    CDiagramRectItem* a = AddBox({20, 20, 60, 60});
    Click({30, 30});  // selected and highlighted: handles outside the rectangle
    Click({63, 63});  // the bottom-right handle
    // The script is a local object, so the source is reset before it goes out of scope.
    SetTrackSource(nullptr);
    // The last tracked point (84, 79) leaves the corner at (80, 80) after rounding, while the
    // opposite corner keeps its place at (20, 20).
    EXPECT_EQ(a->ItemRect(), (Rect{20, 20, 80, 80}));
    UndoHistory::Instance().Undo();
    EXPECT_EQ(a->ItemRect(), (Rect{20, 20, 60, 60}));
}

TEST_F(DiagramMouse, WireFromPortToPortWithBendsBindsBothEndsAndUndoes)
{
    AddBox({20, 20, 60, 60}, {{40, 20}});    // port at 60,40
    AddBox({200, 100, 240, 140}, {{0, 20}});  // port at 200,120
    std::string start = State();
    Click({60, 40});                         // starts on the port; released there it goes on
    EXPECT_EQ(model.mouseMode, kModeDrawWire);
    Move({100, 44});
    Click({100, 44});
    Move({100, 120});
    Click({100, 120});
    Move({200, 120});
    Click({200, 120});
    EXPECT_EQ(model.mouseMode, kModeIdle);
    // The click at (100, 44) is stored as (100, 40) because bends snap to the grid. Both ends
    // carry a binding: port 1 of item 1 and port 1 of item 2.
    EXPECT_EQ(State(), start + " W[{1(60,40@1.1)0(100,40)0(100,120)1(200,120@2.1)}]");
    EXPECT_FALSE(feedback.CallsNamed("LineTo").empty());
    // The loop does not depend on how many records the drawing left; CanUndo() ends it if the
    // start state is never reached.
    while (UndoHistory::Instance().CanUndo() && State() != start)
        UndoHistory::Instance().Undo();
    EXPECT_EQ(State(), start);
}

TEST_F(DiagramMouse, NoDiagonalLinesTieGoesVertical)
{
    model.noDiagonalLines = 1;
    model.snapToGrid = 0;
    AddBox({20, 20, 60, 60}, {{40, 20}});  // port at 60,40
    Click({60, 40});
    Click({90, 70});
    Click({121, 100});
    // From (60, 40) to (90, 70) both distances are 30, and the tie keeps x, giving (60, 70). The
    // next click is 61 across and 30 down, so y is kept and the end lands at (121, 70). With
    // snapping off 121 stays as it is.
    EXPECT_EQ(State(), "I(20,20,60,60) W[{1(60,40@1.1)0(60,70)1(121,70)}]");
}

TEST_F(DiagramMouse, AddWiresBranchesFromAnInteriorVertexAndJoinsAnotherWire)
{
    DiagramToolMode() = kToolAddWires;
    Click({20, 20});  // a free wire starts on empty space
    Click({100, 20});
    Click({100, 100});
    // The double click finishes the wire at the vertex just placed and adds no second one at the
    // same point.
    model.OnLButtonDblClk(0, 100, 100, offset);
    EXPECT_EQ(State(), " W[{1(20,20)0(100,20)1(100,100)}]");
    DiagramToolMode() = kToolAddWires;
    Click({100, 20});  // the interior bend becomes a junction with a branch
    Click({180, 20});
    model.OnLButtonDblClk(0, 180, 20, offset);
    // The bend changes from kind 0 to kind 3, and the new path opens with a kind 2 vertex at the
    // same position.
    EXPECT_EQ(State(), " W[{1(20,20)3(100,20)1(100,100)}{2(100,20)1(180,20)}]");
    // A second wire drawn onto the first one's segment joins it there.
    DiagramToolMode() = kToolAddWires;
    Click({20, 200});
    Click({60, 200});
    // (60, 20) lies on the segment from (20, 20) to (100, 20), so this click ends the drawing
    // without a double click and merges both wires into one with a second junction.
    Click({60, 20});
    EXPECT_EQ(model.WireList().size(), 1u);
    EXPECT_EQ(model.mouseMode, kModeIdle);
    auto* w = model.WireAt(1);
    VertexList junctions;
    w->CollectVerticesOfKind(junctions, kVertexJunction);
    EXPECT_EQ(junctions.size(), 2u);
    // One step takes back the join but not the drawing of the second wire, so two wires remain.
    UndoHistory::Instance().Undo();
    EXPECT_EQ(model.WireList().size(), 2u);
}

TEST_F(DiagramMouse, CutUndoAndAGoneModelEndAVertexDragSafely)
{
    auto drawWire = [&] {
        DiagramToolMode() = kToolAddWires;
        Click({20, 20});
        Click({100, 20});
        Click({100, 100});
        model.OnLButtonDblClk(0, 100, 100, offset);
        DiagramToolMode() = kToolEditWires;
    };
    // Cut in the middle of moving a vertex of the selected wire.
    drawWire();
    // The press lands on the bend at (100, 20), and the move that follows turns it into a vertex
    // drag, so the model is holding on to a vertex when the wire is cut.
    Press({100, 20});
    Move({140, 60});
    ASSERT_EQ(model.mouseMode, kModeDragVertex);
    model.WireAt(1)->selected = 1;
    CDiagramClipboard clipboard;
    model.Cut(clipboard, offset);
    EXPECT_EQ(model.mouseMode, kModeIdle);
    // The rest of the gesture still arrives after the wire is gone; it must find the drag ended
    // and not reach for the removed vertex.
    Move({150, 70});
    Release({150, 70});
    EXPECT_EQ(State(), "");

    // Undo of the wire's drawing in the middle of moving one of its vertices.
    UndoHistory::Instance().Clear();
    drawWire();
    Press({100, 20});
    Move({140, 60});
    ASSERT_EQ(model.mouseMode, kModeDragVertex);
    // Undoing the drawing removes the wire from under the drag, so it has to end the mode just as
    // the cut did.
    while (!model.WireList().empty() && UndoHistory::Instance().CanUndo())
        UndoHistory::Instance().Undo();
    EXPECT_EQ(model.mouseMode, kModeIdle);
    Move({150, 70});
    Release({150, 70});
    EXPECT_EQ(State(), "");

    // Undo after the model its records point to is gone undoes nothing of it.
    UndoHistory::Instance().Clear();
    {
        CDiagramModel gone;
        auto* item = new CDiagramRectItem({0, 0, 20, 20});
        gone.AddItemAt0(item);
        RecordItem(kUndoItemMoved, &gone, item);
        CommitUndo();
        ASSERT_TRUE(UndoHistory::Instance().CanUndo());
    }
    // The history was cleared before this model was made, so the records it held were all made
    // with that model; its destruction has to leave nothing to undo.
    EXPECT_FALSE(UndoHistory::Instance().CanUndo());
    UndoHistory::Instance().Undo();
}

TEST_F(DiagramMouse, DroppingAVertexOnItsNeighbourRemovesIt)
{
    DiagramToolMode() = kToolAddWires;
    Click({20, 20});
    Click({100, 20});
    Click({100, 100});
    model.OnLButtonDblClk(0, 100, 100, offset);
    DiagramToolMode() = kToolEditWires;
    std::string before = State();
    // The bend is dropped on the end next to it. The bend is the one that goes, and the end keeps
    // its place.
    Drag({100, 20}, {100, 100});
    EXPECT_EQ(State(), " W[{1(20,20)1(100,100)}]");
    UndoHistory::Instance().Undo();
    EXPECT_EQ(State(), before);
    Drag({100, 20}, {140, 60});  // elsewhere it just moves
    EXPECT_EQ(State(), " W[{1(20,20)0(140,60)1(100,100)}]");
}

TEST_F(DiagramMouse, WireEndsFollowADraggedItemAndComeBackWithTheUndo)
{
    AddBox({20, 20, 60, 60}, {{40, 20}});  // port at 60,40
    Click({60, 40});
    Click({150, 40});
    model.OnLButtonDblClk(0, 150, 40, offset);
    model.TidyConnections({});
    std::string start = State();
    // A click on empty space clears the selection, so the drag moves the box alone and the free
    // end at (150, 40) stays put while the bound end follows its port from y 40 to 90.
    Click({200, 200});
    Drag({30, 30}, {30, 80});
    EXPECT_EQ(State(), "I(20,70,60,110) W[{1(60,90@1.1)1(150,40)}]");
    UndoHistory::Instance().Undo();
    EXPECT_EQ(State(), start);
}

TEST_F(DiagramMouse, CtrlDropCopiesAWireBetweenCopiedItemsBoundToTheCopies)
{
    AddBox({20, 20, 60, 60}, {{40, 20}});
    AddBox({120, 20, 160, 60}, {{0, 20}});
    Click({60, 40});
    Click({120, 40});
    Drag({10, 10}, {200, 100});  // band round both items and the wire
    // The copies become items 3 and 4, and the copied wire is bound to their ports, not to those
    // of items 1 and 2. A single undo removes items and wire together.
    Drag({30, 30}, {30, 130}, kFlagControl);
    EXPECT_EQ(State(),
              "I(20,20,60,60)I(120,20,160,60)I(20,120,60,160)I(120,120,160,160) W[{1(60,40@1.1)1(120,40@2.1)}] "
              "W[{1(60,140@3.1)1(120,140@4.1)}]");
    UndoHistory::Instance().Undo();
    EXPECT_EQ(State(), "I(20,20,60,60)I(120,20,160,60) W[{1(60,40@1.1)1(120,40@2.1)}]");
}

TEST_F(DiagramMouse, HitTestPrefersASelectedWire)
{
    DiagramToolMode() = kToolAddWires;
    // With snapping on, 26 would become 30, 7 pixels from the tested point and out of reach. At 20
    // and 26 both wires are 3 pixels from (50, 23), so only the preference decides: the later
    // wire, unless the earlier one is selected.
    model.snapToGrid = 0;
    for (int y : {20, 26}) {
        Click({20, y});
        Click({100, y});
        model.OnLButtonDblClk(0, 100, y, offset);
        DiagramToolMode() = kToolAddWires;
    }
    ASSERT_EQ(model.WireList().size(), 2u);
    CDiagramWire* first = model.WireAt(1);
    model.DeselectAllExcept({}, nullptr);
    EXPECT_EQ(model.HitTestWire({50, 23}), model.WireAt(2));
    first->selected = 1;
    EXPECT_EQ(model.HitTestWire({50, 23}), first);
}

TEST_F(DiagramMouse, PressOnAnItemWhileAddingWiresEndsTheWireAndEditsWires)
{
    AddBox({200, 200, 240, 240});
    DiagramToolMode() = kToolAddWires;
    Click({20, 20});
    Click({100, 20});
    Click({210, 210});
    EXPECT_EQ(model.mouseMode, kModeIdle);
    EXPECT_EQ(DiagramToolMode(), kToolEditWires);
    // The box has no port, so the wire ends at the pressed point as a free end, without a binding.
    EXPECT_EQ(State(), "I(200,200,240,240) W[{1(20,20)0(100,20)1(210,210)}]");
}

TEST_F(DiagramMouse, DrawnWireIsNotJoinedToAFixedWireAwayFromItsEnds)
{
    DiagramToolMode() = kToolAddWires;
    Click({20, 20});
    Click({100, 20});
    model.OnLButtonDblClk(0, 100, 20, offset);
    model.WireAt(1)->mayBeExtended = 0;
    DiagramToolMode() = kToolAddWires;
    Click({60, 100});
    // The same kind of click joins two wires elsewhere; here mayBeExtended is 0, so the point
    // becomes an ordinary vertex and the drawing goes on.
    Click({60, 20});  // on the fixed wire's segment
    EXPECT_EQ(model.mouseMode, kModeDrawWire);
    EXPECT_EQ(model.WireList().size(), 2u);
}

TEST_F(DiagramMouse, GroupConnectionCopiesTheWireForEveryListedPort)
{
    CDiagramItem* a = AddBox({20, 20, 60, 80}, {{40, 20}, {40, 40}});  // ports 60,40 and 60,60
    AddBox({200, 20, 240, 80}, {{0, 20}});                            // port 200,40
    Click({60, 40});
    Click({130, 40});
    // The wire being drawn already starts at the first listed port, so only the second one gets a
    // copy.
    model.groupConnectPorts = {a->PortAt(1), a->PortAt(2)};
    Click({200, 40});
    EXPECT_TRUE(model.groupConnectPorts.empty());
    // The copy starts at port 2, its bend is shifted from 130 to 150 so that it does not lie under
    // the first, and its far end at (200, 60) meets no port and stays free.
    EXPECT_EQ(State(), "I(20,20,60,80)I(200,20,240,80) W[{1(60,40@1.1)0(130,40)1(200,40@2.1)}] W[{1(60,60@1.2)0(150,60)1(200,60)}]");
}

TEST_F(DiagramMouse, RubberBandAutoScrollsAndKeepsItsAnchorOnTheDocument)
{
    struct Scrolling : CDiagramModel {
        Point AutoScroll(int edges) override { return edges & 1 ? Point{10, 0} : Point{}; }
    } scrolling;
    scrolling.BindView(&view);
    CDiagramItem* item = new CDiagramRectItem({30, 20, 60, 40});
    scrolling.AddItemAt0(item);
    CommitUndo();
    scrolling.OnLButtonDown(0, {20, 10}, {});
    scrolling.OnMouseMove(0, {410, 50}, {});  // right of the 400-pixel client area
    // The view scrolled by 10, so the anchor pressed at x 20 is now at 10 in client coordinates.
    EXPECT_EQ(scrolling.bandRect, (Rect{10, 10, 410, 50}));
    scrolling.OnLButtonUp(0, {390, 50}, {10, 0});
    // Band left 10 plus the offset 10 is 20 in the document, left of the item's edge at 30. An
    // anchor that had stayed at client 20 would give 30, touch that edge and leave the item out.
    EXPECT_TRUE(item->selected);  // the band moved onto the document holds the item
}

TEST_F(DiagramMouse, ReadOnlyIgnoresTheMouse)
{
    CDiagramRectItem* a = AddBox({20, 20, 60, 60});
    model.readOnly = 1;
    Drag({30, 30}, {80, 80});
    EXPECT_FALSE(a->selected);
    EXPECT_EQ(a->ItemRect(), (Rect{20, 20, 60, 60}));
}

TEST_F(DiagramMouse, OutOfDesignModeADraggedSelectionGoesBack)
{
    CDiagramRectItem* a = AddBox({20, 20, 60, 60});
    model.designMode = 0;
    Drag({30, 30}, {80, 80});
    // Selecting is still possible in this mode, but the move of 50 pixels does not outlast the
    // release.
    EXPECT_EQ(a->ItemRect(), (Rect{20, 20, 60, 60}));
}

}  // namespace
}  // namespace korvalin::diagram::test
