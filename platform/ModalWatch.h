#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <vector>

namespace korvalin::platform {

/// @brief A modal window's loop, registered while it runs so that a `ModalWatch` whose object
/// goes can end it from outside. `close` ends it as Cancel does; it is called at most once.
/// The user-interface thread's loops only.
class RunningModal {
public:
    explicit RunningModal(std::function<void()> close);
    ~RunningModal();
    RunningModal(const RunningModal&) = delete;
    RunningModal& operator=(const RunningModal&) = delete;

    /// The window is not to be shown at all: it would open within a watch whose object has
    /// gone already (what it is about went before it opened). It then answers Cancel at once.
    bool Refused() const { return refused_; }

private:
    friend class ModalWatch;
    std::function<void()> close_;
    bool closed_ = false;
    bool refused_ = false;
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
    /// opened since the outermost of those began close, innermost first.
    static void Gone(const void* object);

private:
    friend class RunningModal;
    std::vector<const void*> objects_;
    std::size_t depth_;
    bool lost_ = false;
    ModalWatch* outer_;
};

}  // namespace korvalin::platform
