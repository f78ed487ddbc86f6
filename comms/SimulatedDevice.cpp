/*
 * Turns the messages a device receives into state changes and replies. Receive tries its routes in
 * a fixed order: script table, file transfers, value sets, then the handler map that the
 * constructor fills through On. Answers go through Reply, which applies the faults and either
 * sends them or queues them in held_ for Tick. Set-handle and set-name messages change what later
 * replies and announcements carry, and Raise writes to the event log kept in files_.
 */
#include "comms/SimulatedDevice.h"

#include "online/DeviceMessageTypes.h"
#include "platform/WireBytes.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace korvalin::comms {

namespace {
// Event subtypes of the devices' vocabulary, and the parameters their formats read.
constexpr std::uint32_t kEventPowerOn = 100;             // "Running on %S"
constexpr std::uint32_t kEventConfigurationLoaded = 200;  // "Configuration %F"
constexpr std::uint32_t kEventInputClip = 300;           // "Input %C, %D times"
constexpr std::uint32_t kEventFanFailure = 402;          // "Fan %C %S"
// A text is referred to by group * 256 + part, so this is 1024 and the failed text below is 514.
constexpr std::uint32_t kTextPrimarySupply = 4 * 256;    // string group 4, part 0
constexpr std::uint32_t kTextFailed = 2 * 256 + 2;       // "stopped|running|failed", part 2
constexpr std::uint16_t kPanelTypeCode = 4730;

std::vector<std::uint8_t> Be32(std::uint32_t value)
{
    std::vector<std::uint8_t> out(4);
    wire::PutBe32(out.data(), value);
    return out;
}

constexpr std::size_t kIdBytes = 8;
constexpr std::size_t kNameField = 22;      // in the announcement, NUL included
constexpr std::size_t kSetNameField = 32;   // in a set-name message

// Copies at most field - 1 bytes and relies on `out` being zero-filled for the terminator. A name
// of 30 characters in the 22-byte field keeps its first 21.
void PutText(std::vector<std::uint8_t>& out, std::size_t offset, const std::string& text, std::size_t field)
{
    std::size_t count = std::min(text.size(), field - 1);  // always NUL-terminated
    std::memcpy(out.data() + offset, text.data(), count);
}
}  // namespace

// Members are built in the order the class declares them: settings_ first, since the others read
// it, then loaderSide_, which softwareSide_ is given. Reordering the declarations would hand over
// members not yet built. A unitType of 0 falls back to the type code.
SimulatedDevice::SimulatedDevice(DeviceSettings settings)
    : settings_(std::move(settings)), loaderSide_(settings_.loader, settings_.typeCode, settings_.id),
      softwareSide_(settings_.software, loaderSide_,
                    settings_.loader.unitType ? settings_.loader.unitType : settings_.typeCode, settings_.id)
{
    On(kMsgSearch, [this](const DeviceMessage& m, DeviceContext& c) { OnSearch(m, c); });
    On(kMsgSetHandle, [this](const DeviceMessage& m, DeviceContext& c) { OnSetHandle(m, c); });
    On(kMsgSetName, [this](const DeviceMessage& m, DeviceContext& c) { OnSetName(m, c); });
    // The PC's clock dates the device's event log from now on.
    On(kMsgClock, [this](const DeviceMessage& m, DeviceContext&) {
        const auto p = m.Payload();
        if (p.size() < 8)
            return;
        // The clock is a double sent low byte first, unlike the big-endian numbers elsewhere, so
        // the loop starts at byte 7. Six zero bytes followed by F0 3F give 0x3FF0000000000000,
        // which is 1.0.
        std::uint64_t bits = 0;
        for (int i = 7; i >= 0; --i)
            bits = bits << 8 | p[static_cast<std::size_t>(i)];
        files_.Events().SetClock(std::bit_cast<double>(bits));
    });
    // Besides adding handlers, this copies the faults and the report interval out of settings_, so
    // Reply and Tick depend on it.
    RegisterValueHandlers();
    // The designer's software loader: selection, data and reboots.
    On(kMsgLoaderSelect, [this](const DeviceMessage& m, DeviceContext& c) {
        softwareSide_.OnSelect(
            m.Payload(),
            [&](std::uint32_t type, const std::vector<std::uint8_t>& payload) { Reply(c, type, payload); });
    });
    On(kMsgLoaderData, [this](const DeviceMessage& m, DeviceContext& c) {
        // A data message may itself lead to a reboot. Comparing the counter before and after
        // reveals it, and the restart is logged once OnData has returned.
        const int reboots = softwareSide_.Reboots();
        softwareSide_.OnData(m.Payload(), [&](std::uint32_t type, const std::vector<std::uint8_t>& payload) {
            Reply(c, type, payload);
        });
        if (softwareSide_.Reboots() != reboots)
            Raise(Happening::Restarted);
    });
    On(kMsgRebootAll, [this](const DeviceMessage&, DeviceContext&) {
        softwareSide_.Reboot();
        Raise(Happening::Restarted);
    });
}

bool SimulatedDevice::Raise(Happening happening, std::uint8_t channel)
{
    std::vector<std::uint8_t> parameters;
    switch (happening) {
    case Happening::Restarted:
        return files_.Events().Raise(kEventPowerOn, Be32(kTextPrimarySupply));
    // The parameters are the channel byte and a big-endian 16-bit count: channel 3 gives 03 00 01.
    case Happening::Clip:
        // One clip, counted as the device counts them.
        parameters = {channel, 0, 1};
        return files_.Events().Raise(kEventInputClip, parameters);
    case Happening::Fault:
        parameters = Be32(kTextFailed);
        // The format reads the fan number before the text, so the channel goes in front: fan 2
        // gives 02 00 00 02 02.
        parameters.insert(parameters.begin(), channel);
        return files_.Events().Raise(kEventFanFailure, parameters);
    }
    return false;
}

// A broadcast is not taken here even when its type is a file message; it returns false, and
// Receive goes on to its later routes.
bool SimulatedDevice::ReceiveFileMessage(const DeviceMessage& message, DeviceContext& context)
{
    if (!DeviceFiles::Handles(message.Type()) || message.Destination() == kBroadcastHandle)
        return false;
    files_.Receive(message, [&](std::uint32_t type, const std::vector<std::uint8_t>& payload) {
        Reply(context, type, payload);
    });
    // A processor logs the configuration it now runs; a panel logs no loads.
    if (message.Type() == kMsgEndOfLoad && settings_.typeCode != kPanelTypeCode)
        files_.Events().Raise(kEventConfigurationLoaded, Be32(settings_.configuration));
    return true;
}

// A second registration for the same type replaces the first, so a derived class can take over a
// message.
void SimulatedDevice::On(std::uint32_t type, Handler handler)
{
    handlers_[type] = std::move(handler);
}

void SimulatedDevice::Receive(const DeviceMessage& message, DeviceContext& context)
{
    // A device that has left the network hears nothing.
    if (faults_.left || files_.HasLeft())
        return;
    // A test script's message is answered from the device's table; the search and the handle
    // assignment stay the device's own.
    if (message.Type() != kMsgSearch && message.Type() != kMsgSetHandle &&
        loaderSide_.OnScriptMessage(message.Type(), [&](std::uint32_t type, const std::vector<std::uint8_t>& payload) {
            Reply(context, type, payload);
        }))
        return;
    if (ReceiveFileMessage(message, context))
        return;
    // For a value set the message type is itself the value key, so these messages are caught by
    // range before the handler map. A broadcast names no single parameter and is dropped.
    if (IsValueKeyType(message.Type())) {
        if (message.Destination() != kBroadcastHandle)
            OnValueSet(message, context);
        return;
    }
    // A type without a handler is ignored, with no reply.
    if (auto handler = handlers_.find(message.Type()); handler != handlers_.end())
        handler->second(message, context);
}

void SimulatedDevice::ReceiveLoaderFrame(std::span<const std::uint8_t> payload, DeviceContext& context)
{
    loaderSide_.OnLoaderFrame(payload, [&](std::uint32_t type, const std::vector<std::uint8_t>& reply) {
        Reply(context, type, reply);
    });
}

bool SimulatedDevice::OwnsHandle(std::uint32_t handle) const
{
    // Subtracting after the lower bound is checked avoids the wraparound that baseHandle_ +
    // kHandleRange could have near the top of the range. A base of 0x200000 owns 0x200000 to
    // 0x2FFFFF.
    return baseHandle_ != kNoHandle && handle >= baseHandle_ && handle - baseHandle_ < kHandleRange;
}

void SimulatedDevice::Reply(DeviceContext& context, std::uint32_t type, const std::vector<std::uint8_t>& payload) const
{
    // Replies the faults swallow end here, before they can take a place in the queue.
    if (!faults_.Allow(type))
        return;
    DeviceMessage reply(context.pcHandle, baseHandle_, type, payload.data(), payload.size());
    // When busyMs returns to 0 while older replies wait, new ones still queue. They are due at
    // once but sit behind the others, since Tick stops at the first entry not yet due.
    if (faults_.busyMs > 0 || !held_.empty()) {
        // Held back in order behind what is already waiting.
        held_.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(faults_.busyMs), reply});
        return;
    }
    context.outbox.Send(reply);
}

// Offsets are fixed and the buffer starts as zeros, so a field this device lacks reads as 0 and
// moves nothing after it. The name takes bytes 4 to 25, the id 26 to 33, the two texts 48 to 69
// and the load counter the last two of the 72.
std::vector<std::uint8_t> SimulatedDevice::Announcement() const
{
    std::vector<std::uint8_t> out(kAnnouncementBytes, 0);
    wire::PutBe16(out.data() + 0, settings_.version);
    wire::PutBe16(out.data() + 2, settings_.typeCode);
    PutText(out, 4, settings_.name, kNameField);
    std::memcpy(out.data() + 26, settings_.id.data(), kIdBytes);
    wire::PutBe16(out.data() + 34, settings_.dataCheckWord);
    wire::PutBe16(out.data() + 36, settings_.parameterChecksum);
    wire::PutBe16(out.data() + 38, settings_.option1);
    wire::PutBe16(out.data() + 40, settings_.option2);
    wire::PutBe16(out.data() + 42, settings_.hardware);
    if (HasDesignerVersionField())
        wire::PutBe16(out.data() + 44, settings_.designerVersion);
    if (HasConfigurationFields()) {
        wire::PutBe16(out.data() + 46, settings_.configuration);
        PutText(out, 48, settings_.text1, 12);
        PutText(out, 60, settings_.text2, 10);
    }
    if (HasLoadCounterField())
        wire::PutBe16(out.data() + 70, settings_.loadCounter);
    return out;
}

std::vector<std::uint8_t> SimulatedDevice::Value(std::uint32_t handle, std::uint32_t key) const
{
    const auto* bytes = deviceValues_.Find(handle, key);
    return bytes ? *bytes : std::vector<std::uint8_t>{};
}

// The id is the first eight bytes of the payload. A shorter payload is no match, so callers may
// skip kIdBytes after a true result.
bool SimulatedDevice::IsMyId(const DeviceMessage& message) const
{
    auto payload = message.Payload();
    return payload.size() >= kIdBytes && std::equal(settings_.id.begin(), settings_.id.end(), payload.begin());
}

void SimulatedDevice::OnSearch(const DeviceMessage&, DeviceContext& context)
{
    std::vector<std::uint8_t> announcement = Announcement();
    // Only shortens: 0 keeps the full announcement, and so does a length of 72 or more.
    if (settings_.loader.idBytes > 0 && settings_.loader.idBytes < announcement.size())
        announcement.resize(settings_.loader.idBytes);  // a device that answers short, on request
    Reply(context, kMsgAnnouncement, announcement);
}

void SimulatedDevice::OnSetHandle(const DeviceMessage& message, DeviceContext& context)
{
    if (!IsMyId(message) || message.Payload().size() < kIdBytes + 4)
        return;
    // Assigned before the reply, so the acknowledgement already carries the new handle.
    baseHandle_ = wire::GetBe32(message.Payload().data() + kIdBytes);
    Reply(context, kMsgHandleAck, {});
}

void SimulatedDevice::OnSetName(const DeviceMessage& message, DeviceContext& context)
{
    if (!IsMyId(message))
        return;
    // The name ends at the first NUL or after 32 bytes, whichever comes first. It is then cut to
    // 21 characters, so the stored name is the one the announcement can show.
    auto field = message.Payload().subspan(kIdBytes);
    field = field.first(std::min(field.size(), kSetNameField));
    auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    std::string name(field.begin(), end);
    settings_.name = name.substr(0, kNameField - 1);
    Reply(context, kMsgHandleAck, {});
}

void SimulatedDevice::OnValueSet(const DeviceMessage& message, DeviceContext& context)
{
    // A set that the value store turns down produces no report, even when echoValues is on.
    if (!deviceValues_.Set(message.Destination(), message.Type(), message.Payload()))
        return;
    // The new value is reported to a designer that subscribed to it (or to every set).
    if (settings_.echoValues || deviceValues_.IsSubscribed(message.Destination(), message.Type()))
        ReportValue(context, {message.Destination(), message.Type()});
}

}  // namespace korvalin::comms
