#pragma once

// The window host the tests draw and drive windows through. It lives here, beside the tests,
// so that no program carries it.
#include "gfx/RecordingDeviceContext.h"
#include "uikit/Window.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace korvalin::uikit {

/// @brief A window host for tests: a fixed client size, the repainted rectangles, the capture,
/// the running timers and the cursor, and a screen offset; timers fire when a test says so.
class RecordingWindowHost : public WindowHost {
public:
    explicit RecordingWindowHost(Window& window, gfx::Size client = {200, 100}, gfx::Point screenOrigin = {0, 0});
    ~RecordingWindowHost() override;

    void Invalidate(const gfx::Rect& r) override { invalidated_.push_back(r); }
    gfx::Rect ClientRect() const override { return {0, 0, client_.cx, client_.cy}; }
    void SetCapture() override { capture_ = true; }
    void ReleaseCapture() override;
    bool HasCapture() const override { return capture_; }
    void SetTimer(int id, int milliseconds) override { timers_[id] = milliseconds; }
    void KillTimer(int id) override { timers_.erase(id); }
    void SetCursor(int cursorId) override { cursor_ = cursorId; }
    gfx::Point ClientToScreen(gfx::Point p) const override { return p + origin_; }
    gfx::Point ScreenToClient(gfx::Point p) const override { return p - origin_; }
    std::optional<gfx::Point> CursorOverWindow() const override { return cursor_pos_; }
    void SetCursorPos(gfx::Point p) override { cursor_pos_ = p; }
    void ClipCursor(std::optional<gfx::Rect> r) override { clip_ = r; }
    void SetFocus() override { ++focusRequests_; }
    void ShowPopup(Window& popup, const gfx::Rect& screen) override;
    void HidePopup(Window& popup) override;
    CommandId TrackPopupMenu(const MenuItem& menu, gfx::Point screen) override;
    void ScrollStateChanged() override { ++scrollChanges_; }
    /// Measured as the recording device context measures.
    gfx::Size MeasureText(std::string_view text, const gfx::LogFont& font) const override;

    void Resize(gfx::Size client);
    /// Where the cursor is for CursorOverWindow (none: over another window).
    void SetCursorOver(std::optional<gfx::Point> p) { cursor_pos_ = p; }
    /// Runs the window's timer `id` when it is running; false otherwise.
    bool FireTimer(int id);
    bool TimerRunning(int id) const { return timers_.count(id) != 0; }
    int TimerPeriod(int id) const { return timers_.count(id) ? timers_.at(id) : 0; }
    const std::vector<gfx::Rect>& Invalidated() const { return invalidated_; }
    void ClearInvalidated() { invalidated_.clear(); }
    int Cursor() const { return cursor_; }
    /// Where the window keeps the cursor (none: free).
    std::optional<gfx::Rect> CursorClip() const { return clip_; }
    int FocusRequests() const { return focusRequests_; }
    int ScrollChanges() const { return scrollChanges_; }
    /// The pop-up shown by the window, and where (none when hidden).
    std::optional<gfx::Rect> PopupRect(const Window& popup) const;
    /// The answer of the next context menu, and the menus shown.
    void AnswerMenu(CommandId id) { menuAnswer_ = id; }
    const std::vector<MenuItem>& MenusShown() const { return menus_; }

private:
    Window& window_;
    gfx::Size client_;
    gfx::Point origin_;
    std::vector<gfx::Rect> invalidated_;
    bool capture_ = false;
    std::map<int, int> timers_;
    int cursor_ = kCursorArrow;
    std::optional<gfx::Point> cursor_pos_;
    std::optional<gfx::Rect> clip_;
    int focusRequests_ = 0;
    int scrollChanges_ = 0;
    std::vector<std::pair<const Window*, gfx::Rect>> popups_;
    CommandId menuAnswer_ = 0;
    std::vector<MenuItem> menus_;
};

inline RecordingWindowHost::RecordingWindowHost(Window& window, gfx::Size client, gfx::Point screenOrigin)
    : window_(window), client_(client), origin_(screenOrigin)
{
    window_.AttachHost(this);
}

inline RecordingWindowHost::~RecordingWindowHost()
{
    if (window_.Host() == this)
        window_.AttachHost(nullptr);
}

inline void RecordingWindowHost::ReleaseCapture()
{
    capture_ = false;
}

inline void RecordingWindowHost::Resize(gfx::Size client)
{
    client_ = client;
    window_.OnSize(client);
}

inline bool RecordingWindowHost::FireTimer(int id)
{
    if (!TimerRunning(id))
        return false;
    window_.OnTimer(id);
    return true;
}

inline void RecordingWindowHost::ShowPopup(Window& popup, const gfx::Rect& screen)
{
    HidePopup(popup);
    popups_.emplace_back(&popup, screen);
}

inline void RecordingWindowHost::HidePopup(Window& popup)
{
    popups_.erase(std::remove_if(popups_.begin(), popups_.end(), [&](const auto& p) { return p.first == &popup; }),
                  popups_.end());
}

inline std::optional<gfx::Rect> RecordingWindowHost::PopupRect(const Window& popup) const
{
    for (const auto& p : popups_)
        if (p.first == &popup)
            return p.second;
    return std::nullopt;
}

inline gfx::Size RecordingWindowHost::MeasureText(std::string_view text, const gfx::LogFont& font) const
{
    gfx::RecordingDeviceContext dc;
    dc.SelectFont(font);
    return dc.GetTextExtent(text);
}

inline CommandId RecordingWindowHost::TrackPopupMenu(const MenuItem& menu, gfx::Point)
{
    menus_.push_back(menu);
    return std::exchange(menuAnswer_, 0);
}

}  // namespace korvalin::uikit
