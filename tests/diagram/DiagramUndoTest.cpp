// The undo records played back on their own: positions, private copies and rebinding.
#include "DiagramFixture.h"

#include "tests/support/UndoRecordClasses.h"

namespace korvalin::diagram::test {
namespace {

// Records a change by hand, makes it directly on the model and checks what Undo() restores. The
// order matters: RecordItem, RecordWire or RecordZOrder comes before the change, since it captures
// the state to return to, and CommitUndo() closes the step. The last two tests use the model's own
// commands instead, which record for themselves.
class DiagramUndo : public DiagramFixture {
protected:
    // Ports count from 1 and the number must exist, as the result is used unchecked. The port's x
    // and y are document coordinates, so the first vertex can take them as they are.
    CDiagramWire* WireFrom(CDiagramItem* item, int port, Point to)
    {
        CDiagramPort* p = item->PortAt(port);
        auto* w = new CDiagramWire;
        auto* e = new CDiagramPortVertex(p->x, p->y);
        e->item = item;
        e->port = p;
        w->FirstPath()->Append(e);
        w->FirstPath()->Append(new CDiagramPortVertex(to.x, to.y));
        model.AddWire(w, {});
        return w;
    }
};

TEST(DiagramUndoKinds, EachNamedRecordClassGivesTheKindOfItsClass)
{
    const std::unique_ptr<CDiagramUndoRecord> records[] = {
        std::make_unique<CDiagramItemMovedUndo>(),   std::make_unique<CDiagramItemDeletedUndo>(),
        std::make_unique<CDiagramItemAddedUndo>(),   std::make_unique<CDiagramItemChangedUndo>(),
        std::make_unique<CDiagramWireChangedUndo>(), std::make_unique<CDiagramWireAddedUndo>(),
        std::make_unique<CDiagramWireDeletedUndo>(), std::make_unique<CDiagramZOrderUndo>(),
    };
    for (const auto& record : records)
        korvalin::test::ExpectTheKindOfItsClass(*record);
}

TEST_F(DiagramUndo, ZOrderGoesBackAndBeyondTheTopChangesNothing)
{
    CDiagramItem* a = AddBox({0, 0, 20, 20});
    CDiagramItem* b = AddBox({40, 0, 60, 20});
    RecordZOrder(&model, 1, 2);
    model.DetachItem(a);
    // The record names the old position 1 and the new one 2; undo takes the item back from 2 to 1.
    model.InsertItemAt(0, a);  // "Bring Forward One" on the bottom item of two
    CommitUndo();
    UndoHistory::Instance().Undo();
    EXPECT_EQ(model.ItemAt(1), a);
    // Position 3 does not exist in a list of two, so undo must leave the order alone.
    RecordZOrder(&model, 2, 3);  // the topmost: nothing moved
    CommitUndo();
    UndoHistory::Instance().Undo();
    EXPECT_EQ(model.ItemAt(1), a);
    EXPECT_EQ(model.ItemAt(2), b);
}

TEST_F(DiagramUndo, ItemChangeUndoKeepsWiresOnTheRestoredItemsPorts)
{
    CDiagramItem* a = AddBox({20, 20, 60, 60}, {{40, 10}, {40, 30}});
    WireFrom(a, 2, {120, 50});
    RecordItem(kUndoItemChanged, &model, a);
    CommitUndo();
    a->SetRect({20, 20, 80, 80});
    UndoHistory::Instance().Undo();
    // Undo puts back a different object, so the item has to be fetched again. The wire's end finds
    // its port there by position, number 2.
    CDiagramItem* restored = model.ItemAt(1);
    EXPECT_NE(restored, a);
    EXPECT_EQ(restored->ItemRect(), (Rect{20, 20, 60, 60}));
    auto* end = static_cast<CDiagramPortVertex*>(model.WireAt(1)->FirstPath()->First());
    EXPECT_EQ(end->item, restored);
    EXPECT_EQ(end->port, restored->PortAt(2));
}

TEST_F(DiagramUndo, WireChangeUndoBindsByPositionAndLosesAPortThatIsGone)
{
    CDiagramItem* a = AddBox({20, 20, 60, 60}, {{40, 10}, {40, 30}});
    CDiagramWire* w = WireFrom(a, 2, {120, 50});
    RecordWire(kUndoWireChanged, &model, w);
    CommitUndo();
    w->Offset(0, {5, 5});
    a->ports.pop_back();  // the item rebuilt its ports with one fewer
    w->UnbindItem(a);
    UndoHistory::Instance().Undo();
    // Port 2 no longer exists, so the end returns to (60, 50) but stays unbound.
    EXPECT_EQ(State(), "I(20,20,60,60) W[{1(60,50)1(120,50)}]");
}

TEST_F(DiagramUndo, DeletingSeveralItemsUndoesToTheSamePositions)
{
    AddBox({0, 0, 20, 20});
    AddBox({40, 0, 60, 20});
    AddBox({80, 0, 100, 20});
    std::string before = State();
    model.ItemAt(1)->selected = 1;
    model.ItemAt(3)->selected = 1;
    // Removing item 1 moves item 3 down to position 2, so the undo must put them back in an order
    // that fits the recorded positions.
    model.DeleteSelection({});
    EXPECT_EQ(State(), "I(40,0,60,20)");
    UndoHistory::Instance().Undo();
    EXPECT_EQ(State(), before);
}

TEST_F(DiagramUndo, MatchSizeTakesTheClickedItemsSizeAsOneStep)
{
    CDiagramItem* a = AddBox({20, 20, 60, 60});
    CDiagramItem* b = AddBox({100, 20, 120, 30});
    a->selected = 1;
    b->selected = 1;
    // Only the width is asked for: it grows from 20 to 40 while the height stays 10.
    model.BeginMatchSize(1, 0);
    Click({30, 30});
    EXPECT_EQ(b->ItemRect(), (Rect{100, 20, 140, 30}));
    EXPECT_EQ(model.mouseMode, kModeIdle);
    UndoHistory::Instance().Undo();
    EXPECT_EQ(b->ItemRect(), (Rect{100, 20, 120, 30}));
}

}  // namespace
}  // namespace korvalin::diagram::test
