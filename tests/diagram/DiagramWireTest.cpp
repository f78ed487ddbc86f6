// Wires as trees of paths: hit tests, vertex removal and the joins it makes, copies.
#include "DiagramFixture.h"

namespace korvalin::diagram::test {
namespace {

TEST(DiagramWire, SegmentHitIsStrictlyWithinFivePixelsAndInsideTheSegment)
{
    struct Case {
        Point p;
        bool hit;
    } cases[] = {{{50, 5}, false}, {{50, -5}, false}, {{50, 4}, true}, {{0, 0}, true}, {{100, 0}, true}, {{101, 1}, false}, {{-1, 0}, false}};
    for (auto c : cases)
        EXPECT_EQ(IsNearSegment({0, 0}, {100, 0}, c.p), c.hit) << c.p.x << ',' << c.p.y;
    // 3.6 pixels off a diagonal, near its end, is a hit.
    EXPECT_TRUE(IsNearSegment({0, 0}, {30, 40}, {30 - 4 + 1, 40 + 3 - 1}));
    EXPECT_FALSE(IsNearSegment({0, 0}, {0, 0}, {0, 0}));
}

CDiagramWire* Polyline(std::initializer_list<Point> points)
{
    auto* w = new CDiagramWire;
    std::size_t i = 0;
    for (Point p : points) {
        bool end = i == 0 || i + 1 == points.size();
        w->FirstPath()->Append(end ? new CDiagramPortVertex(p.x, p.y) : new CDiagramVertex(p.x, p.y));
        ++i;
    }
    return w;
}

/// A wire 0,0 - 50,0 - 100,0 whose middle is a junction with one branch to 50,50 (bend at
/// 50,30 when `bend`).
std::unique_ptr<CDiagramWire> Tee(bool bend)
{
    std::unique_ptr<CDiagramWire> w(Polyline({{0, 0}, {50, 0}, {100, 0}}));
    CDiagramWirePath* main = w->FirstPath();
    auto* j = new CDiagramJunctionVertex(50, 0);
    main->ReplaceVertex(main->VertexAt(2), j);
    auto* path = new CDiagramWirePath;
    auto* b = new CDiagramBranchVertex(50, 0);
    b->junction = j;
    j->branchCount = 1;
    path->Append(b);
    if (bend)
        path->Append(new CDiagramVertex(50, 30));
    path->Append(new CDiagramPortVertex(50, 50));
    w->AddPath(path);
    return w;
}

std::string Kinds(const CDiagramWire& w)
{
    std::string s;
    for (auto& p : w.paths) {
        s += '{';
        for (CDiagramVertex* v : p->vertices)
            s += static_cast<char>('0' + v->GetKind());
        s += '}';
    }
    return s;
}

TEST(DiagramWire, RemovingVerticesRepairsTheTopology)
{
    std::unique_ptr<CDiagramWire> w(Polyline({{0, 0}, {10, 0}, {20, 0}, {30, 0}}));
    w->RemoveVertex(w->VertexAt(2));
    EXPECT_EQ(Kinds(*w), "{101}");
    w->RemoveVertex(w->VertexAt(1));  // the end goes: the bend next to it becomes a free end
    EXPECT_EQ(Kinds(*w), "{11}");

    // A branch path left with its branch alone goes; the junction with no branch is a bend.
    auto tee = Tee(false);
    tee->RemoveVertex(tee->VertexAt(5));
    EXPECT_EQ(Kinds(*tee), "{101}");

    // A junction at the end of its path with two branches: removing one branch joins the
    // other branch's path onto it through a bend.
    std::unique_ptr<CDiagramWire> y(Polyline({{0, 0}, {50, 0}}));
    auto* j = new CDiagramJunctionVertex(50, 0);
    y->FirstPath()->ReplaceVertex(y->FirstPath()->Last(), j);
    for (int x : {100, 50}) {
        auto* p = new CDiagramWirePath;
        auto* b = new CDiagramBranchVertex(50, 0);
        b->junction = j;
        ++j->branchCount;
        p->Append(b);
        p->Append(new CDiagramPortVertex(x, x == 100 ? 0 : 50));
        y->AddPath(p);
    }
    y->RemoveVertex(y->paths[2]->Last());
    EXPECT_EQ(Kinds(*y), "{101}");
    EXPECT_EQ(y->FirstPath()->Last()->Position(), (Point{100, 0}));
}

TEST(DiagramWire, CloneHasItsOwnJunctions)
{
    auto tee = Tee(true);
    std::unique_ptr<CDiagramWire> copy(tee->Clone());
    auto* branch = static_cast<CDiagramBranchVertex*>(copy->paths[1]->First());
    EXPECT_EQ(branch->junction, copy->VertexAt(2));
    EXPECT_EQ(branch->junction->branchCount, 1);
    copy->RemoveVertex(copy->VertexAt(5));
    copy->RemoveVertex(copy->VertexAt(5));
    EXPECT_EQ(Kinds(*copy), "{101}");
    EXPECT_EQ(Kinds(*tee), "{131}{201}");
    EXPECT_EQ(static_cast<CDiagramJunctionVertex*>(tee->VertexAt(2))->branchCount, 1);
}

TEST(DiagramWire, HitTestsAndNeighbours)
{
    auto tee = Tee(true);
    EXPECT_EQ(tee->HitTest({50, 2}), 2);   // the junction
    EXPECT_EQ(tee->HitTest({75, 3}), 1);   // a segment
    EXPECT_EQ(tee->HitTest({75, 20}), 0);
    EXPECT_EQ(tee->HitTestLine({75, 3}), tee->VertexAt(2));
    VertexList n;
    tee->CollectNeighbours(tee->VertexAt(2), n);
    EXPECT_EQ(n.size(), 3u);  // both sides along the main path and the bend of the branch
    n.clear();
    tee->CollectNeighbours(tee->VertexAt(5), n);
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[0], tee->VertexAt(2));  // the branch is replaced by its junction
}

}  // namespace
}  // namespace korvalin::diagram::test
