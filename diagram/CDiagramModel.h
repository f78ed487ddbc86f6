#pragma once

#include "diagram/CDiagramItem.h"
#include "diagram/CDiagramWire.h"

#include <memory>
#include <vector>

namespace korvalin::uikit {
class ScrollView;
}
namespace korvalin::platform {
class RunningModal;
}

namespace korvalin::diagram {

class CDiagramClipboard;

/// The program-wide tool mode: Add Wires (0) or Edit Wires (3), or a tool of the layout view.
int& DiagramToolMode();

/// @brief The editable drawing: items (later ones on top), wires whose ends bind to the items'
/// ports, a grid, and the mouse and key controller acting on them. Coordinates are document
/// pixels; every mouse and key operation takes the client point and the view's scroll offset
/// (document = client + offset), so the model runs without a window. Every edit leaves undo
/// records in the program's UndoHistory.
class CDiagramModel {
public:
    CDiagramModel();
    virtual ~CDiagramModel();
    CDiagramModel(const CDiagramModel&) = delete;
    CDiagramModel& operator=(const CDiagramModel&) = delete;

    // The overridable operations, in the order the derived models rely on.
    virtual void Serialize(platform::Archive& ar);
    virtual CDiagramItem* CreateItem(int kind);
    virtual CDiagramWire* CreateWire();
    virtual CDiagramItem* CloneItem(CDiagramItem* item);
    virtual int AcceptsItem(CDiagramItem*) { return 0; }
    virtual void OnMouseMove(unsigned flags, Point p, Point offset);
    virtual void OnMouseMove(unsigned flags, Point p) { OnMouseMove(flags, p, {}); }
    virtual void OnLButtonUp(unsigned flags, Point p, Point offset);
    virtual void OnLButtonUp(unsigned flags, Point p) { OnLButtonUp(flags, p, {}); }
    virtual void OnLButtonDown(unsigned flags, Point p, Point offset);
    virtual void OnLButtonDown(unsigned flags, Point p) { OnLButtonDown(flags, p, {}); }
    virtual void OnLButtonDblClk(unsigned flags, int x, int y, Point offset);
    virtual void OnLButtonDblClk(unsigned flags, int x, int y) { OnLButtonDblClk(flags, x, y, {}); }
    virtual void DrawClipped(gfx::DeviceContext* visibility, gfx::DeviceContext& dc, Point offset);
    virtual void DrawClipped(gfx::DeviceContext* visibility, gfx::DeviceContext& dc) { DrawClipped(visibility, dc, {}); }
    virtual void Draw(gfx::DeviceContext& dc, Point offset);
    virtual void Draw(gfx::DeviceContext& dc) { Draw(dc, {}); }
    virtual void AttachView(uikit::ScrollView* view);
    virtual void DetachView(uikit::ScrollView* view);
    virtual void AddItem(CDiagramItem* item, Point offset);
    virtual void DeleteSelection(Point offset);
    virtual int GetModelKind() const { return 0; }
    virtual void Paste(CDiagramClipboard& clipboard, Point offset);
    virtual void CopyItem(CDiagramItem* item, CDiagramClipboard& clipboard, Point offset);
    virtual void CopyWire(CDiagramWire* wire, CDiagramClipboard& clipboard, Point offset);
    virtual void Copy(CDiagramClipboard& clipboard, Point offset);
    virtual void CutItem(CDiagramItem* item, CDiagramClipboard& clipboard, Point offset);
    virtual void CutWire(CDiagramWire* wire, CDiagramClipboard& clipboard, Point offset);
    virtual void Cut(CDiagramClipboard& clipboard, Point offset);
    virtual void SetScrollExtent(const Rect&) {}
    virtual void OnModified(int) {}
    virtual Point AutoScroll(int /*edgeFlags*/) { return {}; }

    // View binding and drawing.
    void BindView(uikit::ScrollView* view);
    uikit::ScrollView* View() const { return view_; }
    /// The context gestures draw their XOR feedback into (the view's client area); none: no
    /// feedback is drawn.
    void SetFeedbackContext(gfx::DeviceContext* dc) { feedback_ = dc; }
    /// The grid dots (white behind them when `erase`) over the clip box of `clip`, drawing
    /// into `dc`: the views draw off screen, one clip box at a time.
    void DrawGridInClip(gfx::DeviceContext& clip, gfx::DeviceContext& dc, bool erase);
    void DrawPorts(CDiagramItem* item, gfx::DeviceContext& dc);
    void DrawPortDragHandles(CDiagramItem* item, gfx::DeviceContext& dc, Point offset);

    // Lists.
    std::vector<CDiagramItem*>& ItemList() { return items_; }
    std::vector<CDiagramWire*>& WireList() { return wires_; }
    void AddItemAt0(CDiagramItem* item) { AddItem(item, {}); }
    void AddWire(CDiagramWire* wire, Point offset);
    void RemoveItem(CDiagramItem* item, Point offset);
    /// Takes the wire out of the list (deleted with the list delete mode, or `forceDelete`).
    void UnlinkWire(CDiagramWire* wire, bool forceDelete = false);
    int IndexOfItem(const CDiagramItem* item) const;
    CDiagramItem* ItemAt(int position) const;
    int IndexOfWire(const CDiagramWire* wire) const;
    CDiagramWire* WireAt(int position) const;
    /// Puts an item before the item at 1-based `position` (appends past the end); used by undo.
    void InsertItemAt(int position, CDiagramItem* item);
    void InsertWireAt(int position, CDiagramWire* wire);
    /// Takes an item out of the list without deleting it.
    bool DetachItem(CDiagramItem* item);
    bool DetachWire(CDiagramWire* wire);

    // Geometry.
    Point SnapPoint(Point p) const;
    Rect SnapRect(const Rect& r, int resize) const;
    CDiagramItem* HitTestItem(Point p) const;
    /// The next item below `from` (exclusive) holding the point, walking backwards.
    CDiagramItem* HitTestItemBackwards(const CDiagramItem* from, Point p) const;
    CDiagramPort* HitTestPort(Point p) const;
    CDiagramWire* HitTestWire(Point p) const;
    CDiagramItem* FindPortOwner(const CDiagramPort* port) const;
    void UpdatePortPositions(CDiagramItem* item);
    void GetExtent(Rect& r) const;
    void UpdateExtent();
    /// The scrolling of the models that scroll while a rubber band leaves the window: the bound
    /// view moves 10 pixels per edge flag (1 right, 2 left, 4 down, 8 up), never past either
    /// end of its range, and repaints; returns the distance it actually moved.
    Point ScrollViewAtEdges(int edgeFlags);

    // Selection.
    void DeselectAllExcept(Point offset, const void* except);
    void ClearHighlightExcept(Point offset, const CDiagramItem* except);
    void SelectItem(CDiagramItem* item, int value, Point offset);
    CDiagramItem* GetSingleSelectedItem() const;
    int CountSelectedItems() const;
    int CountSelectedWires() const;
    void InvalidateSelection(Point offset, int current);
    void SetLocked(int mode, int value, Point offset);
    void TimerToSelectedItem(int timerId);
    void BeginMatchSize(int matchWidth, int matchHeight);
    /// The name the map and layout views know "Make same size" by.
    void BeginPlacing(int matchWidth, int matchHeight) { BeginMatchSize(matchWidth, matchHeight); }

    // Gestures shared by the mouse and the keys.
    void BeginDrag();
    Point DragStep(Point delta);
    void DrawDragFrames(gfx::DeviceContext& dc, Point offset);
    void CancelDrag();
    /// Ends a drag, a wire being drawn or a vertex being moved as Escape does; every edit that
    /// may delete what the gesture holds (Cut, Undo) ends it first.
    void CancelGesture(Point offset);
    /// CancelGesture at the view's scroll position.
    void CancelGesture();
    void SnapSelection();
    int OnSetCursor(Point docPoint, Point offset);

    // Keys.
    void OnKeyDown(int key, int repeat, unsigned keyFlags, Point offset);
    void OnKeyUp(int key, int repeat, unsigned keyFlags, Point offset);
    void NudgeSelection(int key, Point offset);

    // Wires.
    void OnPortClick(CDiagramPort* port, unsigned flags, Point p, Point offset);
    void OnWireClick(CDiagramWire* wire, unsigned flags, Point p, Point offset);
    void AddWireVertex(Point p, CDiagramPort* port, Point offset);

    // Connections and layout commands.
    int TidyConnections(Point offset);
    int AskLineEnd(CDiagramVertex* vertex, Point offset);
    void MoveWireEndsWithItem(CDiagramItem* item, Point offset);
    void ConnectPorts(int itemA, int portA, int itemB, int portB);
    void ReplacePortInWires(CDiagramItem* item, CDiagramPort* oldPort, CDiagramPort* newPort);
    void AlignLeftEdges();
    void AlignTopEdges();
    void CloseUpHorizontally();
    void CloseUpVertically();
    bool RemoveGapsStep(bool vertical);

    // Repainting through the bound view (client coordinates).
    void InvalidateClient(const Rect& r, bool erase = true);
    void InvalidateItem(CDiagramItem* item, Point offset);
    void InvalidateWire(CDiagramWire* wire, Point offset);
    void InvalidateAll();

    // Settings (the owning model sets the ones that are not stored).
    int gridX = 10;
    int gridY = 10;
    int dotX = 1;
    int dotY = 1;
    int pageMarks = 0;
    int mouseMode = kModeIdle;
    int wiresMayStartOnEmpty = 1;
    int snapToGrid = 1;
    int showGrid = 1;
    int listDeleteMode = 1;
    int designMode = 1;
    int noDiagonalLines = 0;
    int readOnly = 0;
    int wireMoveMode = 0;
    int wiresFollowItems = 1;
    int askOnLineEnd = 0;
    int keepCursor = 0;
    int busyCursor = 0;
    /// Ports an owning model may fill: a wire ending on a port is copied for each of them.
    std::vector<CDiagramPort*> groupConnectPorts;
    // Controller state.
    int nothingDrawnYet = 0;
    int copyDrag = 0;
    Point lastPoint;
    Point wireStartPoint;
    Rect bandRect;
    CDiagramPort* startPort = nullptr;
    CDiagramWire* currentWire = nullptr;
    CDiagramWirePath* currentPath = nullptr;
    int extendAtTail = 1;
    CDiagramVertex* draggedVertex = nullptr;
    VertexList neighbours;
    int lineEndAnswer = kLineEndYes;
    int matchWidth = 0;
    int matchHeight = 0;
    /// The printable page size for the page marks.
    gfx::Size pageSize{800, 1100};

    /// Tells the model's `OnModified` of a change of how it is shown (`hint`), which changes
    /// nothing of the model itself.
    void NotifyShown(int hint);

protected:
    /// True while a view is being bound: the model is only being shown, nothing in it changed.
    bool BindingView() const { return bindingView_; }
    void OnItemClick(CDiagramItem* item, unsigned flags, Point p, Point offset);
    void OnEmptyClick(unsigned flags, Point p, Point offset);
    void EndRubberBand(Point offset);
    void CopySelectionAtDrop(Point offset);
    void Constrain(Point& p) const;
    /// What a press at a document point acts on, by the tool mode's priority.
    void ResolveHitPriority(Point doc, CDiagramItem*& item, CDiagramPort*& port, CDiagramWire*& wire) const;
    void SetCursor(int id);
    void Capture(bool on);
    void XorLine(Point a, Point b);
    void CopyWiresDown(int count);
    void EndWireOnItself(Point offset);

private:
    void DeleteItem(CDiagramItem* item);
    void DrawGridArea(gfx::DeviceContext& dc, const Rect& area, bool erase);
    void DeleteWire(CDiagramWire* wire);

    void EndHeldByGoing();

    uikit::ScrollView* view_ = nullptr;
    bool bindingView_ = false;
    /// A press held down (a drag, a band, a wire drawn) counts as a loop for the rule of goings.
    std::unique_ptr<platform::RunningModal> held_;
    bool endingHeld_ = false;
    gfx::DeviceContext* feedback_ = nullptr;
    std::vector<CDiagramItem*> items_;
    std::vector<CDiagramWire*> wires_;
    platform::LoopAge loopAge_;
};

/// @brief Copies of items and wires between models; owns what it holds. Contents are kept
/// relative to the source view's scroll position.
class CDiagramClipboard {
public:
    CDiagramClipboard() = default;
    ~CDiagramClipboard();
    CDiagramClipboard(const CDiagramClipboard&) = delete;
    CDiagramClipboard& operator=(const CDiagramClipboard&) = delete;

    /// The program's clipboard.
    static CDiagramClipboard& Instance();
    void Clear();
    void GetBounds(Rect& r);
    void Offset(Point delta);

    std::vector<CDiagramItem*> items;
    std::vector<CDiagramWire*> wires;
    CDiagramModel* sourceModel = nullptr;
    int modelKind = 0;
    int sourceGridStep = 0;
};

}  // namespace korvalin::diagram
