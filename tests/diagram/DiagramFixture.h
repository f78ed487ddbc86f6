#pragma once

#include "diagram/CDiagramModel.h"
#include "diagram/DiagramUndo.h"
#include "gfx/RecordingDeviceContext.h"
#include "model/UndoHistory.h"
#include "uikit/ScrollView.h"
#include "tests/support/RecordingWindowHost.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace korvalin::diagram::test {

struct TestView : uikit::ScrollView {};

/// A rectangle item whose copies have the same ports, as the layout's and map's items do.
struct PortBox : CDiagramRectItem {
    using CDiagramRectItem::CDiagramRectItem;
    CDiagramItem* Duplicate() override
    {
        auto* copy = new PortBox(ItemRect());
        for (auto& p : ports)
            copy->AddPort(new CDiagramPort(p->xOffset, p->yOffset));
        return copy;
    }
};

/// A model bound to a window-free view of 400 x 300 with a recording host and a recording
/// feedback context; the undo history starts empty and the tool is Edit Wires.
class DiagramFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        UndoHistory::Instance().Clear();
        model.BindView(&view);
        model.SetFeedbackContext(&feedback);
        DiagramToolMode() = kToolEditWires;
    }
    void TearDown() override { UndoHistory::Instance().Clear(); }

    /// A rectangle item with ports at the given offsets from its top-left.
    CDiagramRectItem* AddBox(Rect r, std::initializer_list<Point> ports = {})
    {
        auto* item = new PortBox(r);
        for (Point p : ports)
            item->AddPort(new CDiagramPort(p.x, p.y));
        model.AddItemAt0(item);
        model.UpdatePortPositions(item);
        CommitUndo();
        return item;
    }

    void Press(Point p, unsigned flags = 0) { model.OnLButtonDown(flags, p, offset); }
    void Move(Point p, unsigned flags = 0) { model.OnMouseMove(flags, p, offset); }
    void Release(Point p, unsigned flags = 0) { model.OnLButtonUp(flags, p, offset); }
    void Click(Point p, unsigned flags = 0)
    {
        Press(p, flags);
        Release(p, flags);
    }
    /// Press, a few moves on the way and release at `to`.
    void Drag(Point from, Point to, unsigned flags = 0)
    {
        Press(from, flags);
        Move({(from.x + to.x) / 2, (from.y + to.y) / 2}, flags);
        Move(to, flags);
        Release(to, flags);
    }

    /// Everything an edit can change: item rectangles, wire vertices with their bindings.
    std::string State()
    {
        std::ostringstream s;
        for (CDiagramItem* item : model.ItemList()) {
            Rect r = item->ItemRect();
            s << "I(" << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom << ")";
        }
        for (CDiagramWire* wire : model.WireList()) {
            s << " W[";
            for (auto& p : wire->paths) {
                s << '{';
                for (CDiagramVertex* v : p->vertices) {
                    s << v->GetKind() << '(' << v->x << ',' << v->y;
                    if (v->GetKind() == kVertexPortEnd) {
                        auto* e = static_cast<CDiagramPortVertex*>(v);
                        if (e->item)
                            s << "@" << model.IndexOfItem(e->item) << '.' << e->item->IndexOfPort(e->port);
                    }
                    s << ')';
                }
                s << '}';
            }
            s << ']';
        }
        return s.str();
    }

    TestView view;
    uikit::RecordingWindowHost host{view, {400, 300}};
    gfx::RecordingDeviceContext feedback;
    CDiagramModel model;
    Point offset;
};

}  // namespace korvalin::diagram::test
