#pragma once

#include "diagram/DiagramConstants.h"
#include "gfx/DeviceContext.h"
#include "platform/Archive.h"

#include <memory>
#include <vector>

namespace korvalin::uikit {
class ScrollView;
}

namespace korvalin::diagram {

class CDiagramItem;
class CDiagramModel;
class CDiagramPort;

enum VertexKind : int { kVertexBend = 0, kVertexPortEnd = 1, kVertexBranch = 2, kVertexJunction = 3 };

/// @brief A bend point of a wire path (and the base of the other vertex kinds).
class CDiagramVertex {
public:
    CDiagramVertex(int x, int y) : x(x), y(y) {}
    virtual ~CDiagramVertex() = default;
    virtual void Draw(gfx::DeviceContext& dc, Point offset);
    virtual int GetKind() const { return kVertexBend; }
    Rect GetHandleRect() const { return HandleSquare(Position(), kVertexHandleSize); }
    Point Position() const { return {x, y}; }
    int x;
    int y;
};

/// @brief The end of a path, bound to a port of an item or free.
class CDiagramPortVertex : public CDiagramVertex {
public:
    using CDiagramVertex::CDiagramVertex;
    int GetKind() const override { return kVertexPortEnd; }
    bool IsBound() const { return item != nullptr && port != nullptr; }
    void Unbind() { port = nullptr; item = nullptr; }
    CDiagramPort* port = nullptr;
    CDiagramPort* previousPort = nullptr;
    int portPosition = 0;
    CDiagramItem* item = nullptr;
    int itemPosition = 0;
};

class CDiagramJunctionVertex;

/// @brief The end of a path that starts or ends on a junction of the same wire.
class CDiagramBranchVertex : public CDiagramVertex {
public:
    using CDiagramVertex::CDiagramVertex;
    void Draw(gfx::DeviceContext&, Point) override {}
    int GetKind() const override { return kVertexBranch; }
    CDiagramJunctionVertex* junction = nullptr;
    int junctionNumber = 0;
};

/// @brief A vertex that branch paths attach to.
class CDiagramJunctionVertex : public CDiagramVertex {
public:
    using CDiagramVertex::CDiagramVertex;
    void Draw(gfx::DeviceContext& dc, Point offset) override;
    int GetKind() const override { return kVertexJunction; }
    int branchCount = 0;
};

using VertexList = std::vector<CDiagramVertex*>;

/// @brief One polyline of a wire; owns its vertices.
class CDiagramWirePath {
public:
    CDiagramWirePath() = default;
    virtual ~CDiagramWirePath();
    CDiagramWirePath(const CDiagramWirePath&) = delete;
    CDiagramWirePath& operator=(const CDiagramWirePath&) = delete;
    /// Vertex count, then each vertex (see the wire record).
    virtual void Serialize(platform::Archive& ar);

    int VertexCount() const { return static_cast<int>(vertices.size()); }
    /// 1-based; null out of range.
    CDiagramVertex* VertexAt(int n) const;
    int IndexOfVertex(const CDiagramVertex* v) const;
    CDiagramVertex* First() const { return vertices.empty() ? nullptr : vertices.front(); }
    CDiagramVertex* Last() const { return vertices.empty() ? nullptr : vertices.back(); }
    /// The vertex becomes the n-th (2 <= n <= count + 1); false otherwise (not taken over).
    bool InsertVertexAt(int n, CDiagramVertex* v);
    void Append(CDiagramVertex* v) { vertices.push_back(v); }
    void Prepend(CDiagramVertex* v) { vertices.insert(vertices.begin(), v); }
    /// Deletes it; true when found.
    bool RemoveVertex(CDiagramVertex* v);
    /// Takes the vertex out without deleting it.
    bool Detach(CDiagramVertex* v);
    /// `replacement` takes `old`'s place; `old` is deleted.
    void ReplaceVertex(CDiagramVertex* old, CDiagramVertex* replacement);
    CDiagramBranchVertex* FindBranchOf(const CDiagramJunctionVertex* junction) const;
    CDiagramWirePath* Copy() const;
    Rect GetRect() const;
    void Offset(int moveMode, Point delta);

    std::vector<CDiagramVertex*> vertices;
    int selected = 0;
    int firstDraw = 0;
    Point anchor;
    Point lastDrawnAnchor;
};

/// @brief A tree of polylines connecting ports; owns its paths.
class CDiagramWire {
public:
    CDiagramWire();
    virtual ~CDiagramWire();
    CDiagramWire(const CDiagramWire&) = delete;
    CDiagramWire& operator=(const CDiagramWire&) = delete;

    virtual void Serialize(platform::Archive& ar);
    virtual void Draw(gfx::DeviceContext& dc, Point offset);
    virtual bool Update() { return false; }
    virtual CDiagramWire* Clone();

    void CopyTo(CDiagramWire& target) const;
    void CopyFrom(const CDiagramWire& source) { source.CopyTo(*this); }
    void AddPath(CDiagramWirePath* path) { paths.emplace_back(path); }
    void RemovePath(CDiagramWirePath* path);
    CDiagramWirePath* FirstPath() const { return paths.empty() ? nullptr : paths.front().get(); }
    Rect GetRect() const;
    void Invalidate(uikit::ScrollView* view, Point offset, bool erase = true) const;
    /// 2 on a vertex handle (branches excluded), 1 near a segment, 0 elsewhere.
    int HitTest(Point p) const;
    CDiagramVertex* HitVertex(Point p) const;
    CDiagramVertex* HitTestLine(Point p) const;
    CDiagramWirePath* FindPath(const CDiagramVertex* v) const;
    int VertexNumber(const CDiagramVertex* v) const;
    CDiagramVertex* VertexAt(int number) const;
    int VertexTotal() const;
    void GetStartPoint(Point& p) const;
    Point GetMovementAnchor() const;
    void SetMovementAnchor(Point p);
    void Offset(int moveMode, Point delta);
    void DrawDrag(gfx::DeviceContext& dc, int moveMode, Point offset);
    bool UnbindItem(const CDiagramItem* item);
    void ReplacePort(const CDiagramItem* item, const CDiagramPort* oldPort, CDiagramPort* newPort);
    void RebindItem(const CDiagramItem* oldItem, CDiagramItem* newItem);
    bool MovePortEnds(const CDiagramPort* port, Point p);
    /// True when an end on `port` is elsewhere than `p`: what MovePortEnds would move.
    bool HasPortEndAwayFrom(const CDiagramPort* port, Point p) const;
    void ReleasePortEnds();
    void UnbindAll();
    void CollectVerticesOfKind(VertexList& list, int kind) const;
    void CollectNeighbours(const CDiagramVertex* v, VertexList& list) const;
    void UpdateBranches(const CDiagramJunctionVertex* junction);
    bool RemoveVertex(CDiagramVertex* v);
    void JoinAtJunctions(CDiagramWirePath* path);
    void ToPositions(CDiagramModel& model);
    void ToPointers(CDiagramModel& model);
    /// Recounts every junction's branches.
    void RecountBranches();
    /// The first branch bound to `junction` over the paths, and its path.
    CDiagramBranchVertex* FindBranch(const CDiagramJunctionVertex* junction, CDiagramWirePath** path) const;

    std::vector<std::unique_ptr<CDiagramWirePath>> paths;
    int selected = 0;
    int firstDraw = 0;
    int mayBeExtended = 1;
    Point rememberedAnchor;
    Rect rememberedDisplayRect;
    gfx::Colour lineColour = 0;
    gfx::Colour selectionColour = 0x808080;
};

/// Whether `p` lies within the hit tolerance of the segment from `a` to `b`, its projection
/// inside the segment.
bool IsNearSegment(Point a, Point b, Point p);

/// Most vertices a stored wire may hold, so a damaged count cannot make a huge wire.
inline constexpr std::int32_t kMaxStoredVertices = 1 << 20;

}  // namespace korvalin::diagram
