/*
 * Keeps a wire as a set of paths, each owning an ordered list of vertices, and handles its
 * drawing, hit testing, dragging, editing and storage. A side path hangs on another through a
 * branch vertex, which points to a junction vertex and repeats its coordinates, while the junction
 * counts its branches; edits must keep all three in step. For storing, ToPositions turns pointers
 * into numbers before Serialize writes them, and after loading ToPointers turns them back. A drag
 * starts with SetMovementAnchor, then alternates Offset and DrawDrag.
 */
#include "diagram/CDiagramWire.h"

#include "diagram/CDiagramModel.h"
#include "uikit/ScrollView.h"

#include <algorithm>
#include <cmath>

namespace korvalin::diagram {

namespace {
constexpr gfx::Colour kNavy = gfx::Rgb(0, 0, 128);

// The casts rely on GetKind alone, so a class that returns one of these kinds must derive from the
// matching vertex class.
CDiagramPortVertex* AsPortEnd(CDiagramVertex* v) { return v && v->GetKind() == kVertexPortEnd ? static_cast<CDiagramPortVertex*>(v) : nullptr; }
CDiagramBranchVertex* AsBranch(CDiagramVertex* v) { return v && v->GetKind() == kVertexBranch ? static_cast<CDiagramBranchVertex*>(v) : nullptr; }
CDiagramJunctionVertex* AsJunction(CDiagramVertex* v) { return v && v->GetKind() == kVertexJunction ? static_cast<CDiagramJunctionVertex*>(v) : nullptr; }

void XorSegment(gfx::DeviceContext& dc, Point a, Point b)
{
    dc.MoveTo(a);
    dc.LineTo(b);
}
}  // namespace

// Splits the vector from a to p into a part along the segment and a part across it. For a (0,0), b
// (10,0) and p (4,2) the projection is 4 and the distance 2, so p is near when the tolerance is
// above 2.
bool IsNearSegment(Point a, Point b, Point p)
{
    double dx = b.x - a.x;
    double dy = b.y - a.y;
    double length = std::sqrt(dx * dx + dy * dy);
    // Two vertices on the same spot give no direction, and the divisions below would be by zero.
    if (length == 0.0)
        return false;
    double projection = (dy * (p.y - a.y) + dx * (p.x - a.x)) / length;
    if (projection < 0.0 || projection > length)
        return false;
    double d = (dx * (p.y - a.y) - dy * (p.x - a.x)) / length;
    return d > -kLineHitTolerance && d < kLineHitTolerance;
}

// ---- vertices ----

void CDiagramVertex::Draw(gfx::DeviceContext& dc, Point offset)
{
    dc.FillSolidRect(GetHandleRect().Offset(-offset.x, -offset.y), gfx::kBlack);
}

void CDiagramJunctionVertex::Draw(gfx::DeviceContext& dc, Point offset)
{
    Rect r = GetHandleRect().Offset(-offset.x, -offset.y);
    dc.FillSolidRect(r, kNavy);
    dc.DrawEdge(r, gfx::kEdgeBump, gfx::kBfRect);
}

// ---- path ----

CDiagramWirePath::~CDiagramWirePath()
{
    for (CDiagramVertex* v : vertices)
        delete v;
}

CDiagramVertex* CDiagramWirePath::VertexAt(int n) const
{
    if (n < 1 || n > VertexCount())
        return nullptr;
    return vertices[static_cast<std::size_t>(n - 1)];
}

int CDiagramWirePath::IndexOfVertex(const CDiagramVertex* v) const
{
    auto it = std::find(vertices.begin(), vertices.end(), v);
    return it == vertices.end() ? 0 : static_cast<int>(it - vertices.begin()) + 1;
}

// The first vertex cannot be displaced here; Prepend does that. With three vertices, n = 2 inserts
// after the first and n = 4 appends, while an empty path accepts no n.
bool CDiagramWirePath::InsertVertexAt(int n, CDiagramVertex* v)
{
    if (n < 2 || n > VertexCount() + 1)
        return false;
    vertices.insert(vertices.begin() + (n - 1), v);
    return true;
}

bool CDiagramWirePath::Detach(CDiagramVertex* v)
{
    auto it = std::find(vertices.begin(), vertices.end(), v);
    if (it == vertices.end())
        return false;
    vertices.erase(it);
    return true;
}

bool CDiagramWirePath::RemoveVertex(CDiagramVertex* v)
{
    if (!Detach(v))
        return false;
    delete v;
    return true;
}

// Takes ownership of the replacement either way: it is deleted when old is not in the path.
// Branches pointing to old are not redirected, so a junction must have lost its branches before it
// is replaced.
void CDiagramWirePath::ReplaceVertex(CDiagramVertex* old, CDiagramVertex* replacement)
{
    auto it = std::find(vertices.begin(), vertices.end(), old);
    if (it == vertices.end()) {
        delete replacement;
        return;
    }
    *it = replacement;
    delete old;
}

CDiagramBranchVertex* CDiagramWirePath::FindBranchOf(const CDiagramJunctionVertex* junction) const
{
    for (CDiagramVertex* v : vertices)
        if (CDiagramBranchVertex* b = AsBranch(v); b && b->junction == junction)
            return b;
    return nullptr;
}

// The copied branches still point to the source's junctions and the copied junctions count 0
// branches; CopyTo repairs both. The selected and firstDraw flags are left out, as Draw and
// DrawDrag set them from the wire.
CDiagramWirePath* CDiagramWirePath::Copy() const
{
    auto* copy = new CDiagramWirePath;
    for (CDiagramVertex* v : vertices) {
        CDiagramVertex* c = nullptr;
        switch (v->GetKind()) {
        case kVertexPortEnd: {
            auto* src = static_cast<CDiagramPortVertex*>(v);
            auto* p = new CDiagramPortVertex(v->x, v->y);
            p->port = src->port;
            p->previousPort = src->previousPort;
            p->item = src->item;
            p->portPosition = src->portPosition;
            p->itemPosition = src->itemPosition;
            c = p;
            break;
        }
        case kVertexBranch: {
            auto* src = static_cast<CDiagramBranchVertex*>(v);
            auto* b = new CDiagramBranchVertex(v->x, v->y);
            b->junction = src->junction;
            b->junctionNumber = src->junctionNumber;
            c = b;
            break;
        }
        case kVertexJunction: c = new CDiagramJunctionVertex(v->x, v->y); break;
        default: c = new CDiagramVertex(v->x, v->y); break;
        }
        copy->vertices.push_back(c);
    }
    copy->anchor = anchor;
    copy->lastDrawnAnchor = lastDrawnAnchor;
    return copy;
}

Rect CDiagramWirePath::GetRect() const
{
    Rect r;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        if (i + 1 < vertices.size()) {
            Rect seg = Rect{vertices[i]->x, vertices[i]->y, vertices[i + 1]->x, vertices[i + 1]->y}.Normalized();
            // A horizontal or vertical segment has no height or width; the extra pixel keeps its
            // rectangle from being empty, so (10,20) to (50,20) becomes 10, 20, 51, 21.
            seg.right += 1;
            seg.bottom += 1;
            r = r.Union(seg);
        }
        r = r.Union(vertices[i]->GetHandleRect().Inflate(1, 1));
    }
    return r;
}

namespace {
// Mode 0 moves the whole wire. In other modes an end bound to an unselected item stays put while
// the other vertices move, so the segment at that end stretches.
bool MovesWith(CDiagramVertex* v, int moveMode)
{
    if (moveMode == 0)
        return true;
    CDiagramPortVertex* p = AsPortEnd(v);
    return p == nullptr || p->item == nullptr || p->item->selected != 0;
}
}  // namespace

// Leaves lastDrawnAnchor behind: DrawDrag reads the shift since the last drawing from the gap
// between the two anchors, even after several calls here.
void CDiagramWirePath::Offset(int moveMode, Point delta)
{
    anchor = anchor + delta;
    for (CDiagramVertex* v : vertices) {
        if (MovesWith(v, moveMode)) {
            v->x += delta.x;
            v->y += delta.y;
        }
    }
}

// A vertex is stored as its kind, the numbers that kind needs, then x and y: 12 bytes for a bend
// or junction, 16 for a branch, 20 for a port end. Loading must read in the same order.
void CDiagramWirePath::Serialize(platform::Archive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<std::int32_t>(vertices.size());
        for (CDiagramVertex* v : vertices) {
            ar << std::int32_t{v->GetKind()};
            if (CDiagramPortVertex* p = AsPortEnd(v))
                ar << std::int32_t{p->portPosition} << std::int32_t{p->itemPosition};
            else if (CDiagramBranchVertex* b = AsBranch(v))
                ar << std::int32_t{b->junctionNumber};
            ar << std::int32_t{v->x} << std::int32_t{v->y};
        }
        return;
    }
    std::int32_t count = 0;
    ar >> count;
    // Each vertex takes at least twelve bytes: a count beyond what the file holds is damage.
    if (count < 0 || count > kMaxStoredVertices || static_cast<std::uint64_t>(count) * 12u > ar.BytesRemaining())
        throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat, "Wire path with a bad vertex count");
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t kind = 0;
        ar >> kind;
        CDiagramVertex* v = nullptr;
        std::int32_t a = 0, b = 0;
        switch (kind) {
        case kVertexBend: v = new CDiagramVertex(0, 0); break;
        case kVertexPortEnd: {
            ar >> a >> b;
            auto* p = new CDiagramPortVertex(0, 0);
            p->portPosition = a;
            p->itemPosition = b;
            v = p;
            break;
        }
        case kVertexBranch: {
            ar >> a;
            auto* br = new CDiagramBranchVertex(0, 0);
            br->junctionNumber = a;
            v = br;
            break;
        }
        case kVertexJunction: v = new CDiagramJunctionVertex(0, 0); break;
        default:
            throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat,
                                             "Wire vertex of unknown kind " + std::to_string(kind));
        }
        // The path takes the vertex over before its coordinates are read, so if reading or
        // checking them throws, the path's destructor still frees it.
        vertices.push_back(v);
        std::int32_t x = 0, y = 0;
        ar >> x >> y;
        CheckStoredCoordinate(x);
        CheckStoredCoordinate(y);
        v->x = x;
        v->y = y;
    }
}

// ---- wire ----

CDiagramWire::CDiagramWire() { paths.emplace_back(new CDiagramWirePath); }

CDiagramWire::~CDiagramWire() = default;

void CDiagramWire::Serialize(platform::Archive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<std::int32_t>(paths.size());
        for (auto& p : paths)
            p->Serialize(ar);
        return;
    }
    std::int32_t count = 0;
    ar >> count;
    // A path takes at least its four-byte vertex count.
    if (count < 0 || static_cast<std::uint64_t>(count) * 4u > ar.BytesRemaining())
        throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat, "Wire with a bad path count");
    for (std::int32_t i = 0; i < count; ++i) {
        auto path = std::make_unique<CDiagramWirePath>();
        path->Serialize(ar);
        paths.push_back(std::move(path));
    }
}

CDiagramWire* CDiagramWire::Clone()
{
    auto* w = new CDiagramWire;
    CopyTo(*w);
    return w;
}

void CDiagramWire::CopyTo(CDiagramWire& target) const
{
    target.paths.clear();
    for (auto& p : paths)
        target.paths.emplace_back(p->Copy());
    // Re-point the copied branches to the copied junctions with the same numbers.
    for (auto& p : target.paths) {
        for (CDiagramVertex* v : p->vertices) {
            if (CDiagramBranchVertex* b = AsBranch(v)) {
                // The pointer still leads into the source, so it is numbered there and looked up
                // in the target, whose paths have the same order. A branch without a junction
                // gives 0 and stays null.
                int number = VertexNumber(b->junction);
                b->junction = AsJunction(target.VertexAt(number));
                if (b->junction)
                    ++b->junction->branchCount;
            }
        }
    }
}

void CDiagramWire::RemovePath(CDiagramWirePath* path)
{
    std::erase_if(paths, [path](const std::unique_ptr<CDiagramWirePath>& p) { return p.get() == path; });
}

Rect CDiagramWire::GetRect() const
{
    Rect r;
    for (auto& p : paths)
        r = r.Union(p->GetRect());
    return r;
}

// Works path by path instead of on the joint rectangle, which spares the area between distant
// paths. The margin of 2 leaves room for the wide selection pen.
void CDiagramWire::Invalidate(uikit::ScrollView* view, Point offset, bool) const
{
    if (view == nullptr || view->Host() == nullptr)
        return;
    for (auto& p : paths) {
        Rect r = p->GetRect();
        if (!r.IsEmpty())
            view->Host()->Invalidate(r.Offset(-offset.x, -offset.y).Inflate(2, 2));
    }
}

// Lines go first and handles in a second pass, so that no line of this wire runs across its
// handles.
void CDiagramWire::Draw(gfx::DeviceContext& dc, Point)
{
    bool printing = dc.IsPrinting();
    gfx::Pen line = gfx::Pen::Solid(printing ? gfx::kBlack : lineColour, 1);
    gfx::Pen wide = gfx::Pen::Solid(selectionColour, 2);
    gfx::Pen old = dc.SelectPen(line);
    for (auto& p : paths) {
        p->selected = selected;
        for (std::size_t i = 0; i + 1 < p->vertices.size(); ++i) {
            Point a = p->vertices[i]->Position();
            Point b = p->vertices[i + 1]->Position();
            if (p->selected && !printing) {
                dc.SelectPen(wide);
                dc.MoveTo(a);
                dc.LineTo(b);
                dc.SelectPen(line);
            }
            dc.MoveTo(a);
            dc.LineTo(b);
        }
    }
    dc.SelectPen(old);
    for (auto& p : paths) {
        for (CDiagramVertex* v : p->vertices) {
            if (p->selected) {
                v->Draw(dc, {});
            } else if (v->GetKind() == kVertexJunction) {
                Rect r = v->GetHandleRect().Inflate(-1, -1);
                dc.FillSolidRect(r, kNavy);
                dc.DrawEdge(r, gfx::kEdgeBump, gfx::kBfRect);
            }
        }
    }
}

// Handles are tested before lines, because a point on a handle is often near a segment too and
// would otherwise report 1.
int CDiagramWire::HitTest(Point p) const
{
    if (HitVertex(p) != nullptr)
        return 2;
    for (auto& path : paths)
        for (std::size_t i = 0; i + 1 < path->vertices.size(); ++i)
            if (IsNearSegment(path->vertices[i]->Position(), path->vertices[i + 1]->Position(), p))
                return 1;
    return 0;
}

// The search goes on after a match, so the last vertex wins, the one Draw paints on top. Branches
// are skipped in favour of the junction they lie on.
CDiagramVertex* CDiagramWire::HitVertex(Point p) const
{
    CDiagramVertex* hit = nullptr;
    for (auto& path : paths)
        for (CDiagramVertex* v : path->vertices)
            if (v->GetKind() != kVertexBranch && v->GetHandleRect().Contains(p))
                hit = v;
    return hit;
}

// Returns the vertex where the hit segment starts, not the nearer one. The first path with a hit
// wins, but within it the last matching segment does.
CDiagramVertex* CDiagramWire::HitTestLine(Point p) const
{
    for (auto& path : paths) {
        CDiagramVertex* hit = nullptr;
        for (std::size_t i = 0; i + 1 < path->vertices.size(); ++i)
            if (IsNearSegment(path->vertices[i]->Position(), path->vertices[i + 1]->Position(), p))
                hit = path->vertices[i];
        if (hit)
            return hit;
    }
    return nullptr;
}

CDiagramWirePath* CDiagramWire::FindPath(const CDiagramVertex* v) const
{
    for (auto& p : paths)
        if (p->IndexOfVertex(v) != 0)
            return p.get();
    return nullptr;
}

// Counts from 1 through the paths in order: with paths of 3 and 2 vertices, the first vertex of
// the second path is number 4. Inserting or removing vertices shifts the numbers, so they hold
// only while the structure stays unchanged.
int CDiagramWire::VertexNumber(const CDiagramVertex* v) const
{
    if (v == nullptr)
        return 0;
    int n = 0;
    for (auto& p : paths)
        for (CDiagramVertex* x : p->vertices) {
            ++n;
            if (x == v)
                return n;
        }
    return 0;
}

CDiagramVertex* CDiagramWire::VertexAt(int number) const
{
    if (number < 1)
        return nullptr;
    int n = 0;
    for (auto& p : paths)
        for (CDiagramVertex* x : p->vertices)
            if (++n == number)
                return x;
    return nullptr;
}

int CDiagramWire::VertexTotal() const
{
    int n = 0;
    for (auto& p : paths)
        n += p->VertexCount();
    return n;
}

void CDiagramWire::GetStartPoint(Point& p) const
{
    if (!paths.empty() && paths.front()->First())
        p = paths.front()->First()->Position();
}

Point CDiagramWire::GetMovementAnchor() const { return paths.empty() ? Point{} : paths.front()->anchor; }

// Setting both anchors makes the next shift in DrawDrag zero, so a new drag starts without a
// remainder of the last.
void CDiagramWire::SetMovementAnchor(Point p)
{
    for (auto& path : paths) {
        path->anchor = p;
        path->lastDrawnAnchor = p;
    }
}

void CDiagramWire::Offset(int moveMode, Point delta)
{
    for (auto& p : paths)
        p->Offset(moveMode, delta);
}

// Each segment is drawn again where it was, which removes it under XOR, then at its new place.
// With firstDraw set there is no old image to remove. The moveMode must be the one given to
// Offset, or the old places come out wrong.
void CDiagramWire::DrawDrag(gfx::DeviceContext& dc, int moveMode, Point offset)
{
    gfx::Pen old = dc.SelectPen(gfx::Pen::Styled(gfx::PenStyle::Dot, gfx::kBlack));
    gfx::RasterOp oldOp = dc.SetRasterOp(gfx::RasterOp::XorPen);
    for (auto& p : paths) {
        p->firstDraw = firstDraw;
        Point shift = p->anchor - p->lastDrawnAnchor;
        p->lastDrawnAnchor = p->anchor;
        // Derives the last drawn place from the current one: an anchor that went from (100,100) to
        // (110,105) gives a shift of (10,5), taken off just the vertices that moved.
        auto before = [&](CDiagramVertex* v) { return MovesWith(v, moveMode) ? v->Position() - shift : v->Position(); };
        for (std::size_t i = 0; i + 1 < p->vertices.size(); ++i) {
            CDiagramVertex* a = p->vertices[i];
            CDiagramVertex* b = p->vertices[i + 1];
            if (!p->firstDraw)
                XorSegment(dc, before(a) - offset, before(b) - offset);
            XorSegment(dc, a->Position() - offset, b->Position() - offset);
        }
    }
    dc.SetRasterOp(oldOp);
    dc.SelectPen(old);
}

bool CDiagramWire::UnbindItem(const CDiagramItem* item)
{
    bool any = false;
    for (auto& p : paths)
        for (CDiagramVertex* v : p->vertices)
            if (CDiagramPortVertex* e = AsPortEnd(v); e && e->item == item) {
                e->Unbind();
                any = true;
            }
    return any;
}

void CDiagramWire::ReplacePort(const CDiagramItem* item, const CDiagramPort* oldPort, CDiagramPort* newPort)
{
    for (auto& p : paths)
        for (CDiagramVertex* v : p->vertices)
            if (CDiagramPortVertex* e = AsPortEnd(v); e && e->item == item && e->port == oldPort) {
                if (newPort)
                    e->port = newPort;
                else
                    e->Unbind();
            }
}

// Ports are matched by their place in the item's list, so the old item must still exist with its
// ports. An end without a counterpart becomes free. The null test on oldItem keeps out free ends,
// whose item is null too.
void CDiagramWire::RebindItem(const CDiagramItem* oldItem, CDiagramItem* newItem)
{
    for (auto& p : paths)
        for (CDiagramVertex* v : p->vertices)
            if (CDiagramPortVertex* e = AsPortEnd(v); e && e->item == oldItem && oldItem != nullptr) {
                CDiagramPort* port = newItem ? newItem->PortAt(oldItem->IndexOfPort(e->port)) : nullptr;
                if (port) {
                    e->port = port;
                    e->item = newItem;
                } else {
                    e->Unbind();
                }
            }
}

bool CDiagramWire::MovePortEnds(const CDiagramPort* port, Point pt)
{
    bool any = false;
    for (auto& p : paths)
        for (CDiagramVertex* v : p->vertices)
            if (CDiagramPortVertex* e = AsPortEnd(v); e && e->port == port && e->Position() != pt) {
                e->x = pt.x;
                e->y = pt.y;
                any = true;
            }
    return any;
}

bool CDiagramWire::HasPortEndAwayFrom(const CDiagramPort* port, Point pt) const
{
    for (const auto& p : paths)
        for (CDiagramVertex* v : p->vertices)
            if (const CDiagramPortVertex* e = AsPortEnd(v); e && e->port == port && e->Position() != pt)
                return true;
    return false;
}

// Unbind clears port and item but not previousPort, which therefore keeps the port an end had. A
// second call overwrites it with null.
void CDiagramWire::ReleasePortEnds()
{
    for (auto& p : paths)
        for (CDiagramVertex* v : p->vertices)
            if (CDiagramPortVertex* e = AsPortEnd(v)) {
                e->previousPort = e->port;
                if (e->item)
                    e->Unbind();
            }
}

void CDiagramWire::UnbindAll()
{
    for (auto& p : paths)
        for (CDiagramVertex* v : p->vertices)
            if (CDiagramPortVertex* e = AsPortEnd(v))
                e->Unbind();
}

void CDiagramWire::CollectVerticesOfKind(VertexList& list, int kind) const
{
    for (auto& p : paths)
        for (CDiagramVertex* v : p->vertices)
            if (v->GetKind() == kind)
                list.push_back(v);
}

// A branch and its junction count as one point. With a main path E1, J, E2 and a side path B, E3,
// where B is a branch of J, the neighbours of J are E1, E2 and E3, and that of E3 is J. Results
// are appended to the list.
void CDiagramWire::CollectNeighbours(const CDiagramVertex* v, VertexList& list) const
{
    auto add = [&](CDiagramVertex* n) {
        if (CDiagramBranchVertex* b = AsBranch(n); b && b->junction)
            n = b->junction;
        list.push_back(n);
    };
    auto around = [&](const CDiagramVertex* x) {
        for (auto& p : paths) {
            int i = p->IndexOfVertex(x);
            if (i == 0)
                continue;
            if (i > 1)
                add(p->VertexAt(i - 1));
            if (i < p->VertexCount())
                add(p->VertexAt(i + 1));
        }
    };
    around(v);
    if (v && v->GetKind() == kVertexJunction)
        for (auto& p : paths)
            for (CDiagramVertex* x : p->vertices)
                if (CDiagramBranchVertex* b = AsBranch(x); b && b->junction == v)
                    around(b);
}

// Needed after a junction has moved: lines are drawn and hit by the branch's own coordinates, so
// its path would otherwise end at the old spot. The junction must not be null.
void CDiagramWire::UpdateBranches(const CDiagramJunctionVertex* junction)
{
    for (auto& p : paths)
        for (CDiagramVertex* x : p->vertices)
            if (CDiagramBranchVertex* b = AsBranch(x); b && b->junction == junction) {
                b->x = junction->x;
                b->y = junction->y;
            }
}

CDiagramBranchVertex* CDiagramWire::FindBranch(const CDiagramJunctionVertex* junction, CDiagramWirePath** path) const
{
    for (auto& p : paths)
        if (CDiagramBranchVertex* b = p->FindBranchOf(junction)) {
            if (path)
                *path = p.get();
            return b;
        }
    return nullptr;
}

// Also tidies up around the vertex: a side path reduced to its branch is deleted, and its junction
// may become a bend. Paths can be merged or deleted here, so path pointers from before the call
// may be dead.
bool CDiagramWire::RemoveVertex(CDiagramVertex* v)
{
    CDiagramWirePath* path = FindPath(v);
    if (path == nullptr)
        return false;
    path->RemoveVertex(v);
    if (path->VertexCount() == 1 && path->First()->GetKind() == kVertexBranch) {
        CDiagramJunctionVertex* j = static_cast<CDiagramBranchVertex*>(path->First())->junction;
        RemovePath(path);
        if (j == nullptr)
            return true;
        // The branch went with its path, so the count must follow. From 1 to 0 the junction turns
        // into a bend; from 2 to 1 the remaining side path is joined on if the junction ends its
        // path.
        --j->branchCount;
        CDiagramWirePath* jp = FindPath(j);
        if (jp == nullptr)
            return true;
        if (j->branchCount <= 0)
            jp->ReplaceVertex(j, new CDiagramVertex(j->x, j->y));
        else if (j->branchCount == 1)
            JoinAtJunctions(jp);
        return true;
    }
    for (CDiagramVertex* end : {path->First(), path->Last()})
        if (end && end->GetKind() == kVertexBend)
            path->ReplaceVertex(end, new CDiagramPortVertex(end->x, end->y));
    JoinAtJunctions(path);
    return true;
}

// A junction at the end of a path with a single branch is no fork: both paths form one line, and
// the junction becomes a bend in it. The last vertex is treated first, then the first. That second
// case moves p into q and deletes p, so the caller must not use its pointer afterwards.
void CDiagramWire::JoinAtJunctions(CDiagramWirePath* p)
{
    if (p == nullptr)
        return;
    CDiagramJunctionVertex* j = AsJunction(p->Last());
    if (j && j->branchCount == 1) {
        CDiagramWirePath* q = nullptr;
        CDiagramBranchVertex* b = FindBranch(j, &q);
        if (b && q && q != p) {
            bool atHead = q->First() == b;
            q->RemoveVertex(b);
            if (atHead) {
                for (CDiagramVertex* v : q->vertices)
                    p->vertices.push_back(v);
            } else {
                // The side path must run outwards from the junction, so one stored with its branch
                // last is appended backwards: a, J and c, d, B give a, J, d, c.
                for (auto it = q->vertices.rbegin(); it != q->vertices.rend(); ++it)
                    p->vertices.push_back(*it);
            }
            // The vertices now belong to p; without this, deleting q would delete them too.
            q->vertices.clear();
            RemovePath(q);
            p->ReplaceVertex(j, new CDiagramVertex(j->x, j->y));
        }
    }
    j = AsJunction(p->First());
    if (j && j->branchCount == 1) {
        CDiagramWirePath* q = nullptr;
        CDiagramBranchVertex* b = FindBranch(j, &q);
        if (b && q && q != p) {
            bool atHead = q->First() == b;
            q->RemoveVertex(b);
            if (atHead) {
                // Inserting each at the front reverses p and brings the junction next to q's first
                // vertex: J, a, b put before c, d gives b, a, J, c, d.
                for (CDiagramVertex* v : p->vertices)
                    q->vertices.insert(q->vertices.begin(), v);
            } else {
                for (CDiagramVertex* v : p->vertices)
                    q->vertices.push_back(v);
            }
            p->vertices.clear();
            RemovePath(p);
            q->ReplaceVertex(j, new CDiagramVertex(j->x, j->y));
        }
    }
}

// Must run right before storing, since later changes to paths, ports or items make the numbers
// stale. An unbound end and a branch without a junction get 0.
void CDiagramWire::ToPositions(CDiagramModel& model)
{
    for (auto& p : paths)
        for (CDiagramVertex* v : p->vertices) {
            if (CDiagramPortVertex* e = AsPortEnd(v)) {
                e->portPosition = e->item && e->port ? e->item->IndexOfPort(e->port) : 0;
                e->itemPosition = e->item ? model.IndexOfItem(e->item) : 0;
            } else if (CDiagramBranchVertex* b = AsBranch(v)) {
                b->junctionNumber = VertexNumber(b->junction);
            }
        }
}

// Needs all paths loaded, because a branch may come before its junction in the numbering.
void CDiagramWire::ToPointers(CDiagramModel& model)
{
    for (auto& p : paths)
        for (CDiagramVertex* v : p->vertices) {
            if (CDiagramPortVertex* e = AsPortEnd(v)) {
                e->item = model.ItemAt(e->itemPosition);
                e->port = e->item ? e->item->PortAt(e->portPosition) : nullptr;
                // An end is bound to both item and port or to neither, so a port number that finds
                // nothing also drops the item.
                if (e->port == nullptr)
                    e->item = nullptr;
            } else if (CDiagramBranchVertex* b = AsBranch(v)) {
                b->junction = AsJunction(VertexAt(b->junctionNumber));
            }
        }
    RecountBranches();
}

// Takes two passes, since zeroing and counting in one would wipe the count of a junction whose
// branch came earlier. The counts are not stored, so loading depends on this.
void CDiagramWire::RecountBranches()
{
    for (auto& p : paths)
        for (CDiagramVertex* v : p->vertices)
            if (CDiagramJunctionVertex* j = AsJunction(v))
                j->branchCount = 0;
    for (auto& p : paths)
        for (CDiagramVertex* v : p->vertices)
            if (CDiagramBranchVertex* b = AsBranch(v); b && b->junction)
                ++b->junction->branchCount;
}

}  // namespace korvalin::diagram
