/*
 * Passes a window's requests on to its attached host. Without a host the actions do nothing,
 * ClientRect is empty and HasCapture is false, so derived windows can call these helpers before
 * AttachHost.
 */
#include "uikit/Window.h"

#include <algorithm>
#include <utility>

namespace korvalin::uikit {

Window::~Window() = default;

std::optional<std::string> Window::ToolTipAt(gfx::Point p) const
{
    // The first match in list order wins where rectangles overlap; a tool with empty text is
    // passed over and lets a later one answer.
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

}  // namespace korvalin::uikit
