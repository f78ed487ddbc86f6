#include "uikit/Window.h"

#include "gfx/RecordingDeviceContext.h"

#include <algorithm>
#include <utility>

namespace korvalin::uikit {

Window::~Window() = default;

std::optional<std::string> Window::ToolTipAt(gfx::Point p) const
{
    for (const ToolTip& t : toolTips_)
        if (t.rect.Contains(p) && !t.text.empty())
            return t.text;
    return std::nullopt;
}

void Window::Invalidate(const gfx::Rect& r)
{
    if (host_)
        host_->Invalidate(r);
}

void Window::InvalidateAll()
{
    if (host_)
        host_->Invalidate(host_->ClientRect());
}

gfx::Rect Window::ClientRect() const
{
    return host_ ? host_->ClientRect() : gfx::Rect{};
}

void Window::SetCapture()
{
    if (host_)
        host_->SetCapture();
}

void Window::ReleaseCapture()
{
    if (host_)
        host_->ReleaseCapture();
}

bool Window::HasCapture() const
{
    return host_ && host_->HasCapture();
}

void Window::SetTimer(int id, int milliseconds)
{
    if (host_)
        host_->SetTimer(id, milliseconds);
}

void Window::KillTimer(int id)
{
    if (host_)
        host_->KillTimer(id);
}

void Window::SetCursor(int cursorId)
{
    if (host_)
        host_->SetCursor(cursorId);
}

RecordingWindowHost::RecordingWindowHost(Window& window, gfx::Size client, gfx::Point screenOrigin)
    : window_(window), client_(client), origin_(screenOrigin)
{
    window_.AttachHost(this);
}

RecordingWindowHost::~RecordingWindowHost()
{
    if (window_.Host() == this)
        window_.AttachHost(nullptr);
}

void RecordingWindowHost::ReleaseCapture()
{
    capture_ = false;
}

void RecordingWindowHost::Resize(gfx::Size client)
{
    client_ = client;
    window_.OnSize(client);
}

bool RecordingWindowHost::FireTimer(int id)
{
    if (!TimerRunning(id))
        return false;
    window_.OnTimer(id);
    return true;
}

void RecordingWindowHost::ShowPopup(Window& popup, const gfx::Rect& screen)
{
    HidePopup(popup);
    popups_.emplace_back(&popup, screen);
}

void RecordingWindowHost::HidePopup(Window& popup)
{
    popups_.erase(std::remove_if(popups_.begin(), popups_.end(), [&](const auto& p) { return p.first == &popup; }),
                  popups_.end());
}

std::optional<gfx::Rect> RecordingWindowHost::PopupRect(const Window& popup) const
{
    for (const auto& p : popups_)
        if (p.first == &popup)
            return p.second;
    return std::nullopt;
}

gfx::Size RecordingWindowHost::MeasureText(std::string_view text, const gfx::LogFont& font) const
{
    gfx::RecordingDeviceContext dc;
    dc.SelectFont(font);
    return dc.GetTextExtent(text);
}

CommandId RecordingWindowHost::TrackPopupMenu(const MenuItem& menu, gfx::Point)
{
    menus_.push_back(menu);
    return std::exchange(menuAnswer_, 0);
}

}  // namespace korvalin::uikit
