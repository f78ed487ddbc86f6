#pragma once

// The designer's side of a load wired to our simulated devices in one process: requests go to
// the simulated network at once (from whichever thread sends them), and the devices' replies
// reach the user-interface thread as posted work, as the link's incoming queue hands them over.

#include "comms/NetworkDescription.h"
#include "comms/SimulatedNetwork.h"
#include "network/DeviceWait.h"
#include "network/FileTransfer.h"
#include "network/LoadDevice.h"
#include "platform/RecordingUiServices.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <string>

namespace korvalin::test {

using PumpingUi = platform::PumpingUiServices;

inline constexpr std::uint32_t kPcHandle = 0;

class SimulatedDevices : public DeviceMessageSink, public comms::Outbox {
public:
    /// A network of the description's devices.
    explicit SimulatedDevices(const std::string& description) : network_(kPcHandle, *this)
    {
        comms::NetworkDescription parsed;
        std::string error;
        if (comms::NetworkDescription::Parse(description, parsed, error))
            network_.Build(parsed, error);
    }

    void SendDeviceMessage(std::uint32_t destination, std::uint32_t type,
                           std::span<const std::uint8_t> payload) override
    {
        ++sent_;
        DeviceMessage message(destination, kPcHandle, type, payload.data(), payload.size());
        std::lock_guard lock(mutex_);
        if (onRequest)
            onRequest(message);
        if (!dropped.count(type))
            network_.Receive(message);
    }
    /// A device's reply (the network's mutex is held).
    void Send(const DeviceMessage& reply) override
    {
        DeviceMessage copy = reply;
        platform::Ui().PostToUiThread([this, copy] {
            if (dispatch)
                dispatch(copy);
        });
        WakeDeviceWaits();
    }

    comms::SimulatedDevice& Device(std::size_t index) { return *network_.Devices().at(index); }
    std::size_t DeviceCount() const { return network_.Devices().size(); }
    int Sent() const { return sent_; }

    /// Where replies go on the user-interface thread.
    std::function<void(const DeviceMessage&)> dispatch;
    /// Sees every request before the devices do (on the sending thread).
    std::function<void(const DeviceMessage&)> onRequest;
    /// Request types that never reach the devices.
    std::set<std::uint32_t> dropped;

private:
    std::mutex mutex_;
    comms::SimulatedNetwork network_;
    std::atomic<int> sent_{0};
};

/// A device description line set: `[device]` with a type, name and id, plus extra keys.
inline std::string DeviceText(const std::string& type, const std::string& name, const std::string& id,
                              const std::string& extra = {})
{
    return "[device]\ntype = " + type + "\nname = " + name + "\nid = " + id + "\n" + extra;
}

}  // namespace korvalin::test
