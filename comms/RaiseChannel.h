#pragma once

#include "comms/SimulatedDevice.h"

#include <atomic>
#include <optional>
#include <string>
#include <thread>

namespace korvalin::comms {

class SimulatedNetwork;

/// @brief How a person makes the running simulation's devices raise events, as real devices do
/// when something happens to them: `comms --raise DEVICE clip|fault|restart [CHANNEL]` sends the
/// request to the comms the designer started, over a socket in the user's own state folder.
///
/// A request is one datagram "device\nevent\nchannel"; the device is named as the network names
/// it. The socket is the user's (mode 0600 in a folder only the user reads), so nobody else can
/// raise events in the user's devices.
class RaiseChannel {
public:
    /// The socket's path; empty when the user has no state folder.
    static std::string SocketPath();
    /// Parses "clip", "fault" or "restart".
    static std::optional<SimulatedDevice::Happening> HappeningNamed(const std::string& name);

    /// Listens for requests to `network`'s devices until destroyed. When another comms listens
    /// already, this one does not (the newest link is not always the one a person means).
    explicit RaiseChannel(SimulatedNetwork& network);
    ~RaiseChannel();
    RaiseChannel(const RaiseChannel&) = delete;
    RaiseChannel& operator=(const RaiseChannel&) = delete;
    bool IsListening() const { return socket_ >= 0; }

    /// `comms --raise ...`: sends the request; the exit status (0 sent, 1 refused, 2 usage).
    static int Send(int argc, char** argv);

private:
    void Listen();

    SimulatedNetwork& network_;
    int socket_ = -1;
    int wake_[2] = {-1, -1};
    std::string path_;
    std::thread listener_;
};

}  // namespace korvalin::comms
