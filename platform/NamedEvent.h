#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace korvalin::platform {

/// @brief A manual-reset event that several processes share by name.
///
/// The event lives in a small shared-memory block holding the flag. One process creates it (and
/// removes the name when it destroys its object); others open it by name. The block is
/// readable and writable by the owner only, so other users cannot signal it. The flag is
/// changed atomically and waited on without any lock, so a peer that is stopped by a signal,
/// stuck or dead at any moment never holds up the others: every call returns at once, and a
/// wait by its time limit at the latest.
class NamedEvent {
public:
    ~NamedEvent();
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;

    /// Creates a new event, not signalled. Fails when the name exists already. `name` is a
    /// plain word (no slash); null with `error` filled on failure.
    static std::unique_ptr<NamedEvent> Create(const std::string& name, std::string* error = nullptr);
    /// Opens an event another process created; null with `error` filled on failure.
    static std::unique_ptr<NamedEvent> Open(const std::string& name, std::string* error = nullptr);

    void Set();
    void Reset();
    bool IsSet() const;
    /// Waits until the event is set; returns false on time-out. The event stays set.
    bool Wait(std::chrono::milliseconds timeout);

    const std::string& Name() const { return name_; }

private:
    struct Block;
    NamedEvent(std::string name, Block* block, bool owner);

    std::string name_;
    Block* block_;
    bool owner_;
};

}  // namespace korvalin::platform
