#pragma once

#include "mapwin/ManagedValueRef.h"
#include "mapwin/cCVSControl.h"
#include "mapwin/cCVSStateAttributes.h"

#include <cstdint>
#include <functional>

namespace korvalin::controls {

/// The "Morph" item the value controls add to their context menu.
void AppendMorphItem(uikit::MenuItem& menu);
/// What both value controls draw over their face: the link marker in Design mode; and a
/// value that its device reports stays subscribed while it is drawn.
void DrawBindingOverlay(mapwin::cCVSControl& control, mapwin::ManagedValueRef& binding, gfx::DeviceContext& dc);

/// The value notices both value controls follow: 4 and 6 run `readValue` when they come from
/// the bound value and redraw an unselected control, 772 redraws; anything else goes to the
/// binding (value gone, shown, hidden).
bool FollowValueNotice(mapwin::cCVSControl& control, mapwin::ManagedValueRef& binding, Possession* possession,
                       PossessionNotice& notice, const std::function<void()>& readValue);

/// A button's face in its rectangle: the control's background and edges, then the look's
/// picture of its state.
void DrawButtonFace(mapwin::cCVSControl& control, const mapwin::cCVSButtonAttributes& look, gfx::DeviceContext& dc);

/// How a held press on a button ended.
enum class PressEnd {
    Released,
    /// Ended as an escape (the window or what the press is about went meanwhile): no effect.
    Cancelled,
    /// The control itself went: nothing of it may be touched.
    ControlGone,
};
/// Waits until the left button that pressed `control` comes up (through the installed track
/// source; without one at once); the moves on the way do not matter to a button.
PressEnd WaitForRelease(const mapwin::cCVSControl& control);

/// Refuses a stored mark or state count below zero (a damaged file).
void CheckMarkCount(std::int16_t count, const char* what);

/// @brief The parts of a value control's macro descriptor record that differ between kinds.
struct ValueControlRecord {
    std::int16_t tag = 0;  // 0 continuous, 1 discrete
    std::int32_t code = 0;
    bool writeCount = false;
    std::int16_t count = 0;
    std::function<void()> extras;
};

/// Tag, 16-bit length (back-patched with the bytes after it), binding, rectangle, code,
/// [count,] attributes, a 32-bit 0, [extras]; the builder counts the record.
void WriteValueControlRecord(mapwin::cCVSControl& control, mapwin::ManagedValueRef& binding,
                             mapwin::MapMacroBuilder& builder, ByteOrderArchive& ar, const ValueControlRecord& record);

}  // namespace korvalin::controls
