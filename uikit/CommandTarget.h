#pragma once

#include "platform/LoopAge.h"
#include "uikit/CommandUi.h"
#include "uikit/MenuTable.h"

#include <functional>
#include <map>
#include <vector>

namespace korvalin::uikit {

/// @brief Anything that handles commands by id: a table of command handlers and update
/// handlers, and the route along which a command travels when this target does not take it.
///
/// `RouteCommand` and `RouteUpdate` first ask the targets `RouteBefore` names, then this
/// target's own table, then those of `RouteAfter`; views, documents and frames override these
/// two to build the framework's route (active view, its document, its frame, the main frame,
/// the application).
class CommandTarget {
public:
    using Handler = std::function<void()>;
    using RangeHandler = std::function<void(CommandId)>;
    using UpdateHandler = std::function<void(CommandUi&)>;

    /// Tells the modal watches (platform::ModalWatch) that the target goes.
    virtual ~CommandTarget();

    /// Adds a handler for one id; the first entry for an id wins, as in a message map.
    void OnCommand(CommandId id, Handler handler);
    /// Adds a handler that destroys what a running loop may hold (closes the design, deletes a
    /// device, a control, a window): chosen while a dialog, menu or wait runs, it ends them as
    /// Cancel and runs once they have returned (`platform::WhenLoopsEnd`), or not at all when
    /// this target went meanwhile.
    void OnGoingCommand(CommandId id, Handler handler);
    /// Adds a handler for the ids first..last inclusive. Only tests call it.
    void OnCommandRange(CommandId first, CommandId last, RangeHandler handler);
    void OnCommandUpdate(CommandId id, UpdateHandler handler);

    /// Runs the command along the route; false when no target took it.
    bool RouteCommand(CommandId id);
    /// Asks the route for the command's state; `ui.Handled()` tells whether anyone answered.
    bool RouteUpdate(CommandUi& ui);

    /// This target's own table only.
    bool HandleOwnCommand(CommandId id);
    bool HandleOwnUpdate(CommandUi& ui);
    bool HasOwnHandler(CommandId id) const;

    /// The target is about `object` (a design, a device, a control, a preset), known by the
    /// address its destructor gives `platform::ModalWatch::Gone`. Its commands run under a
    /// watch of the target and of these; a dialog's modal run watches these.
    void Hold(const void* object) { held_.push_back(object); }
    const std::vector<const void*>& Held() const { return held_; }

protected:
    /// Targets asked before this one's own table (a frame's active view, a main frame's
    /// active child frame).
    virtual std::vector<CommandTarget*> RouteBefore() { return {}; }
    /// Targets asked after this one's own table (a view's document, a frame's application).
    virtual std::vector<CommandTarget*> RouteAfter() { return {}; }
    /// This target's part of the route: its own table (a view adds the pane it forwards to).
    virtual bool RouteOwnCommand(CommandId id) { return HandleOwnCommand(id); }
    virtual bool RouteOwnUpdate(CommandUi& ui) { return HandleOwnUpdate(ui); }

private:
    /// What a command of this target runs under a watch of: the target and what it holds.
    std::vector<const void*> Watched() const;

    struct Range {
        CommandId first;
        CommandId last;
        RangeHandler handler;
    };
    std::map<CommandId, Handler> commands_;
    std::vector<Range> ranges_;
    std::map<CommandId, UpdateHandler> updates_;
    std::vector<const void*> held_;
    platform::LoopAge loopAge_;
};

/// The address a `platform::ModalWatch` knows a target by (its destructor's): a window, view,
/// frame or document is watched through this, whichever class it is seen as.
inline const void* WatchKey(const CommandTarget& target)
{
    return &target;
}

/// The update pass over a menu table: each command item takes its enabled state, check mark
/// and text from `route` (a command nobody handles is disabled).
void ApplyCommandStates(std::vector<MenuItem>& items, CommandTarget& route);

}  // namespace korvalin::uikit
