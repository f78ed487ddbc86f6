/*
 * Keeps the two-way link between documents and their views, and sends a view's commands on their
 * way. View::SetDocument leaves the old document before it joins the new one, and both destructors
 * go through it with null, so neither side keeps a pointer to the other once that is gone.
 */
#include "uikit/Document.h"

#include "uikit/View.h"

#include <algorithm>

namespace korvalin::uikit {

Document::~Document()
{
    // Views outlive a closed document only in tests; they must not reach back into it.
    for (View* v : std::vector<View*>(views_))
        v->SetDocument(nullptr);
}

void Document::SetModified(bool modified)
{
    if (modified_ == modified)
        return;
    modified_ = modified;
    if (modifiedChanged)
        modifiedChanged();
}

void Document::Attach(View& view)
{
    if (std::find(views_.begin(), views_.end(), &view) == views_.end())
        views_.push_back(&view);
}

void Document::Detach(View& view)
{
    views_.erase(std::remove(views_.begin(), views_.end(), &view), views_.end());
}

void Document::UpdateAllViews(View* sender, std::intptr_t hint, void* object)
{
    // A copy: a view may close itself (and detach) while it updates.
    for (View* v : std::vector<View*>(views_))
        if (v != sender)
            v->OnUpdate(sender, hint, object);
}

View::~View()
{
    SetDocument(nullptr);
}

void View::SetDocument(Document* document)
{
    if (document_)
        document_->Detach(*this);
    document_ = document;
    if (document_)
        document_->Attach(*this);
}

void View::OnUpdate(View*, std::intptr_t, void*) {}

CommandId View::TrackContextMenu(MenuItem menu, gfx::Point client)
{
    if (!Host())
        return 0;
    // The menu was passed by value, so these states last for this showing only. A chosen command
    // is routed here as well as returned: the caller must not run it again.
    ApplyCommandStates(menu.items, *this);
    CommandId chosen = Host()->TrackPopupMenu(menu, Host()->ClientToScreen(client));
    if (chosen != 0)
        RouteCommand(chosen);
    return chosen;
}

std::vector<CommandTarget*> View::RouteAfter()
{
    return {document_};
}

// The forward target is asked only when the view's own table did not handle the command.
bool View::RouteOwnCommand(CommandId id)
{
    return HandleOwnCommand(id) || (forward_ && forward_->HandleOwnCommand(id));
}

bool View::RouteOwnUpdate(CommandUi& ui)
{
    return HandleOwnUpdate(ui) || (forward_ && forward_->HandleOwnUpdate(ui));
}

}  // namespace korvalin::uikit
