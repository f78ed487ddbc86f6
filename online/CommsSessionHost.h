#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvalin::platform {
class Profile;
}

namespace korvalin {

/// @brief What the link's owner needs of the application: the profile, the open design's
/// network (its PC handle and its started/stopped hooks), the views and the main window.
class CommsSessionHost {
public:
    virtual ~CommsSessionHost() = default;

    virtual platform::Profile& Profile() = 0;
    /// The PC's network handle of the open design; none while no design is open.
    virtual std::optional<std::uint32_t> PcHandle() = 0;
    /// Folder searched first for a communications program named without one.
    virtual std::string ProgramDirectory();
    /// Folder of the link's log file.
    virtual std::string LogDirectory();
    /// "NAME=value" entries for the communications process's environment, asked at each start.
    virtual std::vector<std::string> CommsEnvironment() { return {}; }

    /// The network of the open design is told that the link runs / is about to go.
    virtual void OnCommsStarted() {}
    virtual void OnCommsStopped() {}
    virtual void UpdateAllViews() {}
    virtual void FocusMainWindow() {}
    /// Whether the main window exists; asked on the link's reader thread.
    virtual bool HasMainWindow() const { return true; }
    /// The main window's handler for queued device messages; runs on the user-interface
    /// thread after the queue turned from empty to non-empty.
    virtual void OnDeviceMessagesPosted() {}
};

}  // namespace korvalin
