#pragma once

#include "comms/DeviceFiles.h"
#include "comms/DeviceSettings.h"
#include "comms/DeviceValues.h"
#include "comms/LoaderResponder.h"
#include "comms/SoftwareLoadResponder.h"
#include "online/DeviceMessage.h"

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace korvalin::comms {

/// @brief Where devices send their messages: the link to the program.
class Outbox {
public:
    virtual ~Outbox() = default;
    virtual void Send(const DeviceMessage& message) = 0;
};

/// @brief What a device knows of the network while it handles a message.
struct DeviceContext {
    std::uint32_t pcHandle;
    Outbox& outbox;
};

/// @brief One simulated device of the network: it answers the messages addressed to it or to
/// every device, with one handler per message type.
///
/// Device types derive from it and say which announcement fields their software has; later
/// additions (loading, file transfer, event logs, firmware) register further handlers.
class SimulatedDevice {
public:
    /// A device that has not been given a handle answers from this one.
    static constexpr std::uint32_t kNoHandle = 0xFFFFFFFFu;
    static constexpr std::uint32_t kHandleRange = 0x100000;
    static constexpr std::size_t kAnnouncementBytes = 72;

    explicit SimulatedDevice(DeviceSettings settings);
    virtual ~SimulatedDevice() = default;

    /// Handles one message for this device (or for every device).
    void Receive(const DeviceMessage& message, DeviceContext& context);
    /// Handles a loader frame (type 12) with its whole payload, which may be longer than a
    /// device message holds.
    void ReceiveLoaderFrame(std::span<const std::uint8_t> payload, DeviceContext& context);
    /// The device's side of the program loader (its flash among it).
    const LoaderResponder& LoaderSide() const { return loaderSide_; }
    /// The device's side of the designer's software loader (which writes into the same flash).
    const SoftwareLoadResponder& SoftwareSide() const { return softwareSide_; }
    /// The files the device was loaded with.
    const DeviceFiles& Files() const { return files_; }
    DeviceFiles& Files() { return files_; }
    /// True when `handle` lies in the device's range of handles.
    bool OwnsHandle(std::uint32_t handle) const;

    const DeviceSettings& Settings() const { return settings_; }
    std::uint32_t BaseHandle() const { return baseHandle_; }
    /// The last value set for a parameter handle and value key (empty when none). Only tests call it.
    std::vector<std::uint8_t> Value(std::uint32_t handle, std::uint32_t key) const;
    /// The device's answer to a search (all numbers big-endian).
    std::vector<std::uint8_t> Announcement() const;

    // Parameter values, subscriptions, presets and faults (SimulatedDeviceValues.cpp).
    const DeviceValues& Values() const { return deviceValues_; }
    /// Sends the replies held back while busy that are due, and the periodic reports of
    /// subscribed values.
    void Tick(std::chrono::steady_clock::time_point now, DeviceContext& context);
    /// A simulation command for this device (see `SimulationCommand`).
    void Control(std::uint8_t command, std::span<const std::uint8_t> arguments, DeviceContext& context);
    bool HasLeft() const { return faults_.left; }

    /// The events a device logs as the real ones do (their subtypes are the viewer's).
    enum class Happening { Restarted, Clip, Fault };
    /// Logs what happened to the device: a restart ("Power On"), an input clip on `channel`
    /// (1 based) or a failed fan `channel`; false when the device does not log it (its filter)
    /// or the log had no room.
    bool Raise(Happening happening, std::uint8_t channel = 1);

protected:
    using Handler = std::function<void(const DeviceMessage&, DeviceContext&)>;

    /// Registers the handler of one message type.
    void On(std::uint32_t type, Handler handler);
    /// Sends a message from this device to the PC.
    void Reply(DeviceContext& context, std::uint32_t type, const std::vector<std::uint8_t>& payload) const;

    // Which announcement fields this device's software fills: the designer version it needs,
    // its configuration and texts, and its load counter.
    virtual bool HasDesignerVersionField() const = 0;
    virtual bool HasConfigurationFields() const = 0;
    virtual bool HasLoadCounterField() const = 0;

    DeviceSettings settings_;

private:
    bool IsMyId(const DeviceMessage& message) const;
    /// File transfers and the end of a load; true when the message was one of them.
    bool ReceiveFileMessage(const DeviceMessage& message, DeviceContext& context);
    void OnSearch(const DeviceMessage& message, DeviceContext& context);
    void OnSetHandle(const DeviceMessage& message, DeviceContext& context);
    void OnSetName(const DeviceMessage& message, DeviceContext& context);
    void OnValueSet(const DeviceMessage& message, DeviceContext& context);
    void RegisterValueHandlers();
    void OnSubscribe(const DeviceMessage& message, DeviceContext& context, bool subscribe);
    void OnPresetRecall(const DeviceMessage& message, DeviceContext& context);
    /// Reports a held value to the PC.
    void ReportValue(DeviceContext& context, const DeviceValues::Key& key) const;

    std::uint32_t baseHandle_ = kNoHandle;
    std::map<std::uint32_t, Handler> handlers_;
    DeviceValues deviceValues_;
    // Replies pass the faults; a busy device holds them back until they are due.
    mutable DeviceFaults faults_;
    struct HeldReply {
        std::chrono::steady_clock::time_point due;
        DeviceMessage message;
    };
    mutable std::deque<HeldReply> held_;
    std::uint32_t reportMs_ = 250;
    std::chrono::steady_clock::time_point nextReport_{};
    LoaderResponder loaderSide_;
    SoftwareLoadResponder softwareSide_;
    DeviceFiles files_{settings_};
};

/// Makes the device class of a type code (4760, 4700, 4730, 0x305); null for an unknown type.
std::unique_ptr<SimulatedDevice> MakeSimulatedDevice(const DeviceSettings& settings);

}  // namespace korvalin::comms
