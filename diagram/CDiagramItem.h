#pragma once

#include "diagram/CDiagramPort.h"
#include "platform/Archive.h"
#include "platform/LoopAge.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvalin::uikit {
class ScrollView;
}

namespace korvalin::diagram {

class CDiagramModel;

/// Tracker style bits.
enum TrackerStyle : unsigned {
    kTrackSolidLine = 1,
    kTrackDottedLine = 2,
    kTrackHatchedBorder = 4,
    kTrackResizeInside = 8,
    kTrackResizeOutside = 16,
    kTrackHatchInside = 32,
};

/// @brief The rectangle of an item with its sizing rules: handles, hit codes (-1 none,
/// 0..3 corners from top-left clockwise, 4 top, 5 right, 6 bottom, 7 left, 8 middle),
/// minimum size, fixed aspect and maximum size.
class CDiagramTracker {
public:
    Rect rect;
    unsigned style = 0;
    int handleSize = 8;
    gfx::Size minSize{16, 16};
    int aspectX = 0;
    int aspectY = 0;
    int keepAspect = 0;
    int maxWidth = 0;
    int maxHeight = 0;
    int limitSize = 0;

    /// Hit code at a point in the tracker's own coordinates.
    int HitTest(Point p) const;
    /// Applies the aspect and maximum size while handle `handle` is dragged.
    void AdjustRect(int handle, Rect& r) const;
    /// The rectangle after handle `handle` moved from `start` to `p`, adjusted and held to
    /// the minimum size.
    Rect Resized(int handle, Point start, Point p, const Rect& from) const;
    /// Frame and handles for the current style.
    void Draw(gfx::DeviceContext& dc) const;
    Rect HandleRect(int handle) const;
};

/// @brief Where an interactive resize takes its pointer from: the client points of the moves
/// until the button is released (the last one is the release point). The Qt host runs a
/// nested event loop; tests script the points.
class TrackSource {
public:
    virtual ~TrackSource() = default;
    virtual std::vector<Point> TrackPoints() = 0;
};
/// Installs the program's track source (not owned); without one a resize changes nothing.
void SetTrackSource(TrackSource* source);
/// The installed track source, or null (a control's press then ends at once).
TrackSource* GetTrackSource();

/// @brief Anything that can be placed, selected, moved and resized in a diagram. The base
/// does nothing; nearly every item is a CDiagramRectItem.
class CDiagramItem {
public:
    CDiagramItem() = default;
    virtual ~CDiagramItem();
    CDiagramItem(const CDiagramItem&) = delete;
    CDiagramItem& operator=(const CDiagramItem&) = delete;

    virtual void OnTimer(int) {}
    virtual void OnKey(int, int) {}
    virtual void Serialize(platform::Archive& ar);
    virtual int GetKind() const { return 0; }
    virtual void Draw(gfx::DeviceContext&, Point) {}
    virtual void DrawDragFrame(gfx::DeviceContext&, Point) {}
    virtual void GetDisplayRect(Rect&) {}
    virtual void GetRect(Rect& r);
    virtual void SetRect(const Rect&) {}
    virtual bool HitHandle(Point, Point) { return false; }
    virtual void Track(uikit::ScrollView*, Point, Point) {}
    virtual void SetCursorAt(uikit::ScrollView*, Point, Point) {}
    virtual CDiagramItem* Duplicate() { return nullptr; }
    virtual CDiagramItem* Clone() { return Duplicate(); }
    virtual void AttachView(uikit::ScrollView*) {}
    virtual void DetachView(uikit::ScrollView*) {}
    virtual void SetLocked(int) {}

    Rect ItemRect() { Rect r; GetRect(r); return r; }
    Rect DisplayRect() { Rect r; GetDisplayRect(r); return r; }

    /// 1-based position of `port`; 0 when it is not one of ours.
    int IndexOfPort(const CDiagramPort* port) const;
    /// The port at a 1-based position; null out of range.
    CDiagramPort* PortAt(int position) const;
    /// Takes the port over.
    void AddPort(CDiagramPort* port) { ports.emplace_back(port); }

    CDiagramModel* owner = nullptr;
    std::vector<std::unique_ptr<CDiagramPort>> ports;
    int deletable = 1;
    int copyable = 1;
    int sizeSnaps = 1;
    int selected = 0;
    int highlighted = 0;
    int firstDraw = 0;
    Rect rememberedRect;
    Rect rememberedDisplayRect;
    Rect lastDragFrame;

private:
    platform::LoopAge loopAge_;
};

/// @brief The item whose geometry is a tracker rectangle with resize handles.
class CDiagramRectItem : public CDiagramItem {
public:
    CDiagramRectItem() = default;
    explicit CDiagramRectItem(const Rect& r) { tracker.rect = r; }
    /// Copies the sizing rules and the rectangle; styles, flags, ports and owner are not copied.
    CDiagramRectItem(CDiagramRectItem& source);

    void Serialize(platform::Archive& ar) override;
    int GetKind() const override { return 1; }
    void Draw(gfx::DeviceContext& dc, Point offset) override;
    void DrawDragFrame(gfx::DeviceContext& dc, Point offset) override;
    void GetDisplayRect(Rect& r) override;
    void GetRect(Rect& r) override { r = tracker.rect; }
    void SetRect(const Rect& r) override { tracker.rect = r; }
    bool HitHandle(Point p, Point offset) override;
    void Track(uikit::ScrollView* view, Point p, Point offset) override;
    void SetCursorAt(uikit::ScrollView* view, Point p, Point offset) override;
    CDiagramItem* Duplicate() override;

    void UpdateTrackerStyle();

    CDiagramTracker tracker;
    unsigned selectedStyle = kTrackHatchedBorder;
    unsigned highlightedStyle = kTrackResizeOutside;
    unsigned baseStyle = 0;
};

/// Fills `r` with a vertical brightness ramp of `colour` from `fromPercent` to `toPercent`,
/// in at most 100 bands.
void DrawGradientBar(gfx::DeviceContext& dc, const Rect& r, gfx::Colour colour, int fromPercent, int toPercent);

/// The design-file version of the archive being read (the current one when there is no
/// document).
int DesignFileVersion(const platform::Archive& ar);

}  // namespace korvalin::diagram
