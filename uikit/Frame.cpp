/*
 * Tracks the active pane of a frame and the active child of the main frame, which are asked first
 * when a command is routed. Views and child frames are held by plain pointers and not owned.
 */
#include "uikit/Frame.h"

#include "uikit/View.h"

#include <algorithm>

namespace korvalin::uikit {

Frame::Frame()
{
    OnCommand(cmd::kNextPane, [this] { StepPane(1); });
    OnCommand(cmd::kPrevPane, [this] { StepPane(-1); });
}

Frame::~Frame() = default;

void Frame::AddPane(View& view)
{
    panes_.push_back(&view);
    if (!active_)
        SetActiveView(&view);
}

void Frame::SetActiveView(View* view)
{
    if (view == active_)
        return;
    // The new view is already active when either view is told, and the old one hears first.
    View* old = active_;
    active_ = view;
    if (old)
        old->OnActivateView(false);
    if (active_)
        active_->OnActivateView(true);
}

void Frame::StepPane(int direction)
{
    if (panes_.empty())
        return;
    auto it = std::find(panes_.begin(), panes_.end(), active_);
    std::size_t n = panes_.size();
    // An active view that is not among the panes counts as pane 0. Adding n before taking 1 keeps
    // the unsigned index from wrapping: with 3 panes, back from 0 gives (0 + 3 - 1) % 3 = 2.
    std::size_t at = it == panes_.end() ? 0 : static_cast<std::size_t>(it - panes_.begin());
    std::size_t next = direction > 0 ? (at + 1) % n : (at + n - 1) % n;
    SetActiveView(panes_[next]);
}

std::vector<CommandTarget*> Frame::RouteBefore()
{
    return {active_};
}

void MdiMainFrame::AddChild(Frame& child)
{
    children_.push_back(&child);
    Activate(&child);
}

void MdiMainFrame::RemoveChild(Frame& child)
{
    children_.erase(std::remove(children_.begin(), children_.end(), &child), children_.end());
    // The child added last takes over, not the one that was active before.
    if (active_ == &child)
        active_ = children_.empty() ? nullptr : children_.back();
}

void MdiMainFrame::Activate(Frame* child)
{
    active_ = child;
}

bool MdiMainFrame::TranslateAccelerator(int key, unsigned modifiers)
{
    std::optional<CommandId> id = accelerators_.Find(key, modifiers);
    if (!id)
        return false;
    // A disabled command's accelerator does nothing, as the framework's does.
    CommandUi ui(*id);
    RouteUpdate(ui);
    if (ui.Enabled())
        RouteCommand(*id);
    // True for a disabled command too: the key has an accelerator, so it counts as used.
    return true;
}

}  // namespace korvalin::uikit
