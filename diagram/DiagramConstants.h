#pragma once

#include "gfx/GfxTypes.h"

// Sizes, cursor ids and mouse states shared by every diagram.
namespace korvalin::diagram {

using gfx::Point;
using gfx::Rect;

inline constexpr int kPortHandleSize = 8;
inline constexpr int kVertexHandleSize = 6;
inline constexpr double kLineHitTolerance = 5.0;

/// Largest coordinate or size a stored diagram may hold: far beyond any drawing, small enough
/// that sums and products of two of them cannot overflow.
inline constexpr int kMaxStoredCoordinate = 1 << 24;

/// Throws the archive's format error when a stored number lies outside the coordinate range.
void CheckStoredCoordinate(int value);

/// Cursor resources of the diagram.
inline constexpr int kCursorNormal = 104;
inline constexpr int kCursorMove = 156;
inline constexpr int kCursorSizeNS = 157;
inline constexpr int kCursorSizeWE = 158;
inline constexpr int kCursorSizeNESW = 159;
inline constexpr int kCursorSizeNWSE = 160;
inline constexpr int kCursorCopy = 161;
inline constexpr int kCursorWirePen = 163;
inline constexpr int kCursorMergeVertex = 164;
inline constexpr int kCursorMatchSize = 357;

/// The editing controller's state.
enum DiagramMouseMode : int {
    kModeIdle = 0,
    kModeDragSelection = 1,
    kModeRubberBand = 2,
    kModeDrawWire = 3,
    kModeDragVertex = 4,
    kModeNewVertex = 5,
    kModeMatchSize = 6,
};

/// Tool modes: presses add wires or edit them; the layout view has a tool of its own (1).
enum DiagramTool : int { kToolAddWires = 0, kToolLayout = 1, kToolEditWires = 3 };

/// Answers of the line-end prompt.
enum LineEndAnswer : int { kLineEndYes = 0, kLineEndYesToAll = 1, kLineEndNo = 2, kLineEndNoToAll = 3 };

/// Key codes the key handler knows (virtual-key numbers).
enum DiagramKey : int {
    kKeyBack = 8,
    kKeyControl = 17,
    kKeyEscape = 27,
    kKeyLeft = 37,
    kKeyUp = 38,
    kKeyRight = 39,
    kKeyDown = 40,
    kKeyDelete = 46,
};

/// Mouse key flags of the handlers.
inline constexpr unsigned kFlagShift = 0x4;
inline constexpr unsigned kFlagControl = 0x8;

/// The handle square of a vertex or port centred on `p`.
inline Rect HandleSquare(Point p, int size) { return {p.x - size / 2, p.y - size / 2, p.x - size / 2 + size, p.y - size / 2 + size}; }

/// The point test of the stored designs: right and bottom edges excluded.
inline bool PtInRect(const Rect& r, Point p) { return r.Contains(p); }

}  // namespace korvalin::diagram
