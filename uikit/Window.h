#pragma once

#include "gfx/DeviceContext.h"
#include "gfx/GfxTypes.h"
#include "uikit/MenuTable.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvalin::uikit {

class Window;

/// Mouse-button and key state that comes with a mouse event (combine).
enum MouseFlags : unsigned { kMkLButton = 0x1, kMkRButton = 0x2, kMkShift = 0x4, kMkControl = 0x8, kMkMButton = 0x10 };

/// Cursor ids the hosts know without resources.
inline constexpr int kCursorArrow = 0;

/// @brief What a window-free window asks of the real window it lives in: repainting, the
/// client size, the mouse capture, timers with ids, the cursor, screen coordinates, pop-up
/// windows and context menus. The Qt hosts implement it; RecordingWindowHost stands in tests.
class WindowHost {
public:
    virtual ~WindowHost() = default;
    /// Marks a client rectangle for repainting.
    virtual void Invalidate(const gfx::Rect& r) = 0;
    virtual gfx::Rect ClientRect() const = 0;
    virtual void SetCapture() = 0;
    virtual void ReleaseCapture() = 0;
    virtual bool HasCapture() const = 0;
    /// Starts (or restarts) timer `id` of this window every `milliseconds`.
    virtual void SetTimer(int id, int milliseconds) = 0;
    virtual void KillTimer(int id) = 0;
    /// The cursor shown over the window: a cursor resource id, or kCursorArrow.
    virtual void SetCursor(int cursorId) = 0;
    virtual gfx::Point ClientToScreen(gfx::Point p) const = 0;
    virtual gfx::Point ScreenToClient(gfx::Point p) const = 0;
    /// The cursor in client coordinates when the window under it is this one; none otherwise.
    virtual std::optional<gfx::Point> CursorOverWindow() const = 0;
    /// Puts the mouse cursor on client point `p`. A host without a cursor does nothing.
    virtual void SetCursorPos(gfx::Point p) { (void)p; }
    /// Keeps the mouse cursor within client rectangle `r` (its right and bottom edges outside),
    /// so that the window's mouse moves come from there only; none frees it. The host frees it
    /// also when the window loses the mouse capture to another window.
    virtual void ClipCursor(std::optional<gfx::Rect> r) { (void)r; }
    virtual void SetFocus() = 0;
    /// Shows `popup` as a borderless top-level window at `screen`; hides it with HidePopup.
    virtual void ShowPopup(Window& popup, const gfx::Rect& screen) = 0;
    virtual void HidePopup(Window& popup) = 0;
    /// Shows a context menu at a screen point; returns the chosen command (0: none).
    virtual CommandId TrackPopupMenu(const MenuItem& menu, gfx::Point screen) = 0;
    /// The window's scroll sizes or position changed (scroll views).
    virtual void ScrollStateChanged() {}
    /// Opens a one-line edit of `text` over the client rectangle `r`, all of it selected; when
    /// the user ends it (Enter or a click elsewhere) `done` gets the text, or none after Escape.
    /// A host without one opens nothing and `done` is never called.
    virtual void EditTextInPlace(const gfx::Rect& r, const std::string& text,
                                 std::function<void(std::optional<std::string>)> done)
    {
        (void)r, (void)text, (void)done;
    }
    /// Width and height of one line of text in `font` as this window's screen draws it (for
    /// logic that sizes things outside painting).
    virtual gfx::Size MeasureText(std::string_view text, const gfx::LogFont& font) const = 0;
};

/// @brief One tool of a window's tool tips: an id, a client rectangle and its text.
struct ToolTip {
    int id = 0;
    gfx::Rect rect;
    std::string text;
};

/// @brief The window-free window: drawing through the device context and the mouse, key and
/// timer events of its host. Controls, bars and views derive from it; tests drive them with
/// synthetic events and a recording device context.
class Window {
public:
    virtual ~Window();

    void AttachHost(WindowHost* host) { host_ = host; }
    WindowHost* Host() const { return host_; }

    virtual void OnPaint(gfx::DeviceContext&) {}
    virtual void OnMouseMove(unsigned /*flags*/, gfx::Point) {}
    virtual void OnLButtonDown(unsigned /*flags*/, gfx::Point) {}
    virtual void OnLButtonUp(unsigned /*flags*/, gfx::Point) {}
    virtual void OnLButtonDblClk(unsigned /*flags*/, gfx::Point) {}
    virtual void OnRButtonDown(unsigned /*flags*/, gfx::Point) {}
    virtual void OnRButtonUp(unsigned /*flags*/, gfx::Point) {}
    /// A key went down; true when the window used it.
    virtual bool OnKeyDown(int /*key*/, unsigned /*modifiers*/) { return false; }
    /// A key came up (not a key's own repeats).
    virtual void OnKeyUp(int /*key*/, unsigned /*modifiers*/) {}
    virtual void OnTimer(int /*id*/) {}
    virtual void OnSize(gfx::Size) {}
    /// The capture was taken away (another window, or the host lost it).
    virtual void OnCaptureChanged() {}

    /// The window's tool tips; the host shows the text of the tool under the mouse.
    const std::vector<ToolTip>& ToolTips() const { return toolTips_; }
    void SetToolTips(std::vector<ToolTip> tips) { toolTips_ = std::move(tips); }
    /// The tip text at a client point, or none.
    virtual std::optional<std::string> ToolTipAt(gfx::Point p) const;

    /// What a window of this kind wants to be sized to when laid out (none: whatever it gets).
    virtual std::optional<gfx::Size> PreferredSize() const { return std::nullopt; }

protected:
    // Host services that do nothing while the window has no host.
    void Invalidate(const gfx::Rect& r);
    void InvalidateAll();
    gfx::Rect ClientRect() const;
    void SetCapture();
    void ReleaseCapture();
    bool HasCapture() const;
    void SetTimer(int id, int milliseconds);
    void KillTimer(int id);
    void SetCursor(int cursorId);

private:
    WindowHost* host_ = nullptr;
    std::vector<ToolTip> toolTips_;
};

}  // namespace korvalin::uikit
