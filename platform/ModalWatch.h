#pragma once

#include "platform/LoopAge.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

namespace korvalin::platform {

/// @brief A loop running below the program's main loop (a modal window, a menu, a wait that
/// pumps events), registered while it runs so that a `ModalWatch` whose object goes, or a going
/// asked meanwhile (`WhenLoopsEnd`), can end it from outside. `close` ends it as Cancel does; it
/// is called at most once, and may be empty for a loop that ends by itself (one pass of the
/// pending events). The user-interface thread's loops only.
class RunningModal {
public:
    explicit RunningModal(std::function<void()> close);
    ~RunningModal();
    RunningModal(const RunningModal&) = delete;
    RunningModal& operator=(const RunningModal&) = delete;

    /// The window is not to be shown at all: it would open within a watch whose object has
    /// gone already (what it is about went before it opened), or while a going waits for the
    /// loops to end. It then answers Cancel at once.
    bool Refused() const { return refused_; }
    /// The loop was asked to end (as Cancel) since it began, or was refused.
    bool Ended() const { return closed_; }

private:
    friend class ModalWatch;
    friend class LoopAge;
    std::function<void()> close_;
    bool closed_ = false;
    bool refused_ = false;
    /// How many loops had begun on this thread when this one began, itself included.
    std::uint64_t serial_;
};

/// @brief While it lives, a modal window acts on the user's behalf inside its own loop (a
/// dialog's button deletes the configuration it lists): what it destroys then is its own
/// subject, handed to it by the code below its loop, so `LoopAge` checks that destruction
/// against the loops outside that one (a load's wait under the dialog still counts), and
/// against the loops begun within it. Only when `loop` is the innermost loop running.
class LoopsOwnWork {
public:
    explicit LoopsOwnWork(const RunningModal* loop);
    ~LoopsOwnWork();
    LoopsOwnWork(const LoopsOwnWork&) = delete;
    LoopsOwnWork& operator=(const LoopsOwnWork&) = delete;

private:
    const RunningModal* outer_;
};

/// @brief Watches objects (a design, a view, a device, a control) through the modal windows
/// that run while the watch lives. Those loops run the program's timers, bus calls and link
/// reports, and what they do may destroy a watched object: every modal window opened since the
/// watch began then closes as by Cancel, one opened within it later answers Cancel without
/// showing, and the code after the loop can tell (`Lost`) and touches nothing the object took
/// with it. Watches nest.
///
/// An object is watched by the address its destructor gives `Gone`: the classes that call it
/// say which (a command target's, a device's, a control's).
class ModalWatch {
public:
    ModalWatch(std::initializer_list<const void*> objects);
    explicit ModalWatch(std::vector<const void*> objects);
    ~ModalWatch();
    ModalWatch(const ModalWatch&) = delete;
    ModalWatch& operator=(const ModalWatch&) = delete;

    /// A watched object went.
    bool Lost() const { return lost_; }
    /// `object` is watched and has not gone.
    bool Holds(const void* object) const;

    /// `object` is being destroyed: every watch holding it is lost, and the modal windows
    /// opened since the outermost of those began close, innermost first. A going still waiting
    /// (`WhenLoopsEnd`) on its behalf is dropped.
    static void Gone(const void* object);
    /// The same, for an object made at `age`, of the kind `what` (named when the check stops
    /// the program): it must not go under a loop begun after it was made.
    static void Gone(const void* object, const LoopAge& age, const char* what);

private:
    friend class RunningModal;
    friend void WhenLoopsEnd(const void* owner, std::function<void()> going);
    /// Asks the loops from the `from`th outermost on to end, innermost first.
    static void EndLoops(std::size_t from);
    std::vector<const void*> objects_;
    std::size_t depth_;
    bool lost_ = false;
    ModalWatch* outer_;
};

/// The loops running now below the program's main loop (`RunningModal`s, nested).
std::size_t LoopsRunning();

/// @brief The one rule of every destructive command (a design closed, a device, object,
/// control or map window deleted, the link lost): nothing a running loop may hold is destroyed
/// under it. With no loop running below the main loop `going` runs at once. Otherwise every
/// running loop ends as Cancel (innermost first), every watch is lost, a loop opened meanwhile
/// is refused, and `going` runs once the outermost loop has returned and the event that ran it
/// is done (posted to the user-interface thread), in the order asked: the code after a loop
/// finds its objects alive and learns from its loop's answer, or `Lost`, that it was cancelled.
/// `owner` (a command target's watch key, or null) is what `going` runs on: when it goes first,
/// `going` is dropped.
void WhenLoopsEnd(const void* owner, std::function<void()> going);

/// A going waits for the loops to end (`WhenLoopsEnd`).
bool GoingWaits();

/// @brief Work that must not run under a loop but destroys nothing a loop holds (a program's
/// change of day, a call from outside that writes): with no loop running `task` runs at once;
/// otherwise it waits, ending no loop and refusing none, and runs once the outermost loop has
/// returned and the event that ran it is done, after the goings asked and in the order asked.
/// A dialog under it stays open until the user answers it. Dropped when `owner` goes first
/// (`ModalWatch::Gone`).
void WhenLoopsReturn(const void* owner, std::function<void()> task);

/// `then` runs once the goings asked so far have run (in turn after them, as one more), or at
/// once when none waits or runs: what a command ended by a going tells the user comes after
/// the going has happened (its own questions answered), not over it.
void AfterGoings(std::function<void()> then);

}  // namespace korvalin::platform
