#include "uikit/CommandTarget.h"

#include "platform/ModalWatch.h"

namespace korvalin::uikit {

void CommandTarget::OnCommand(CommandId id, Handler handler)
{
    commands_.emplace(id, std::move(handler));
}

void CommandTarget::OnGoingCommand(CommandId id, Handler handler)
{
    OnCommand(id, [this, handler = std::move(handler)] { platform::WhenLoopsEnd(WatchKey(*this), handler); });
}

void CommandTarget::OnCommandRange(CommandId first, CommandId last, RangeHandler handler)
{
    ranges_.push_back({first, last, std::move(handler)});
}

void CommandTarget::OnCommandUpdate(CommandId id, UpdateHandler handler)
{
    updates_.emplace(id, std::move(handler));
}

bool CommandTarget::HasOwnHandler(CommandId id) const
{
    if (commands_.count(id) != 0)
        return true;
    for (const Range& r : ranges_)
        if (id >= r.first && id <= r.last)
            return true;
    return false;
}

bool CommandTarget::HandleOwnCommand(CommandId id)
{
    // Reached along the route or straight from a window's own button: either way the handler's
    // dialogs close as by Cancel when this target goes while they wait (see RouteCommand).
    platform::ModalWatch watch(Watched());
    if (auto it = commands_.find(id); it != commands_.end()) {
        // A copy: the handler may replace the table (a view that rebuilds its commands).
        Handler handler = it->second;
        handler();
        return true;
    }
    for (const Range& r : ranges_) {
        if (id >= r.first && id <= r.last) {
            RangeHandler handler = r.handler;
            handler(id);
            return true;
        }
    }
    return false;
}

bool CommandTarget::HandleOwnUpdate(CommandUi& ui)
{
    if (auto it = updates_.find(ui.Id()); it != updates_.end()) {
        // An update handler decides alone; the command starts enabled as the framework's does.
        ui.Enable(true);
        it->second(ui);
        ui.MarkHandled();
        return true;
    }
    if (HasOwnHandler(ui.Id())) {
        // A command with a handler and no update handler is simply enabled.
        ui.Enable(true);
        ui.MarkHandled();
        return true;
    }
    return false;
}

std::vector<const void*> CommandTarget::Watched() const
{
    std::vector<const void*> watched{WatchKey(*this)};
    watched.insert(watched.end(), held_.begin(), held_.end());
    return watched;
}

CommandTarget::~CommandTarget()
{
    platform::ModalWatch::Gone(WatchKey(*this), loopAge_, "window, view or design");
}

bool CommandTarget::RouteCommand(CommandId id)
{
    // A handler's dialog waits in a loop that runs the program's timers, bus calls and link
    // reports; what they do may take this target away (its design closed), or what it holds:
    // the dialogs the command opened then close as by Cancel, and nothing of this target is
    // used after.
    platform::ModalWatch watch(Watched());
    for (CommandTarget* t : RouteBefore())
        if (t && t->RouteCommand(id))
            return true;
    if (RouteOwnCommand(id))
        return true;
    for (CommandTarget* t : RouteAfter())
        if (t && t->RouteCommand(id))
            return true;
    return false;
}

bool CommandTarget::RouteUpdate(CommandUi& ui)
{
    for (CommandTarget* t : RouteBefore())
        if (t && t->RouteUpdate(ui))
            return true;
    if (RouteOwnUpdate(ui))
        return true;
    for (CommandTarget* t : RouteAfter())
        if (t && t->RouteUpdate(ui))
            return true;
    return false;
}

void ApplyCommandStates(std::vector<MenuItem>& items, CommandTarget& route)
{
    for (MenuItem& item : items) {
        ApplyCommandStates(item.items, route);
        if (item.separator || item.IsPopup())
            continue;
        CommandUi ui(item.id);
        route.RouteUpdate(ui);
        item.enabled = ui.Enabled();
        item.check = ui.Check();
        if (ui.Text())
            item.text = *ui.Text();
    }
}

}  // namespace korvalin::uikit
