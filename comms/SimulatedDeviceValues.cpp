// A simulated device's parameter values: value sets and reports, subscriptions with their
// periodic reports, presets, and the faults and simulation commands of a device.
#include "comms/SimulatedDevice.h"
#include "comms/SimulationCommands.h"

#include "online/DeviceMessageTypes.h"
#include "platform/WireBytes.h"

#include <algorithm>

namespace korvalin::comms {

namespace {
constexpr std::uint32_t kKeyDeviceError = 0xFF01;
constexpr std::size_t kSubscribeBytes = 12;
const std::uint8_t kTag[] = {'S', 'I', 'M'};
}  // namespace

// Layout: the tag in bytes 0 to 2, the command in byte 3, the device id in bytes 4 to 11, and the
// arguments from byte 12. The shortest command therefore has 12 bytes, the minimum
// IsSimulationCommand accepts.
std::vector<std::uint8_t> MakeSimulationCommand(SimulationCommand command, const std::array<std::uint8_t, 8>& id,
                                                std::span<const std::uint8_t> arguments)
{
    std::vector<std::uint8_t> out(std::begin(kTag), std::end(kTag));
    out.push_back(command);
    out.insert(out.end(), id.begin(), id.end());
    out.insert(out.end(), arguments.begin(), arguments.end());
    return out;
}

bool IsSimulationCommand(std::span<const std::uint8_t> payload)
{
    return payload.size() >= 12 && std::equal(std::begin(kTag), std::end(kTag), payload.begin());
}

void SimulatedDevice::RegisterValueHandlers()
{
    faults_ = settings_.faults;
    reportMs_ = settings_.reportMs;
    On(kMsgSubscribe, [this](const DeviceMessage& m, DeviceContext& c) { OnSubscribe(m, c, true); });
    On(kMsgUnsubscribe, [this](const DeviceMessage& m, DeviceContext& c) { OnSubscribe(m, c, false); });
    On(kMsgPresetRecall, [this](const DeviceMessage& m, DeviceContext& c) { OnPresetRecall(m, c); });
}

// Without a stored value there is nothing to report, so subscribing to a value not yet set stays
// silent until one arrives.
void SimulatedDevice::ReportValue(DeviceContext& context, const DeviceValues::Key& key) const
{
    if (deviceValues_.Find(key.first, key.second))
        Reply(context, kMsgValueReport, deviceValues_.Report(key.first, key.second));
}

void SimulatedDevice::OnSubscribe(const DeviceMessage& message, DeviceContext& context, bool subscribe)
{
    auto payload = message.Payload();
    // The payload is three big-endian words: a 1, the handle and the key. Any other first word is
    // ignored, as is a payload under 12 bytes.
    if (payload.size() < kSubscribeBytes || wire::GetBe32(payload.data()) != 1)
        return;
    const std::uint32_t handle = wire::GetBe32(payload.data() + 4);
    const std::uint32_t key = wire::GetBe32(payload.data() + 8);
    if (!subscribe) {
        deviceValues_.Unsubscribe(handle, key);
        return;
    }
    deviceValues_.Subscribe(handle, key);
    // A new subscriber hears the current state at once.
    if (handle == 0xFFFFFFFFu && key == 0xFFFFFFFFu) {
        // All ones in both words is no single value, so the subscribed values are listed and
        // reported one by one.
        for (const auto& held : deviceValues_.SubscribedValues())
            ReportValue(context, held);
    } else {
        ReportValue(context, {handle, key});
    }
}

void SimulatedDevice::OnPresetRecall(const DeviceMessage& message, DeviceContext& context)
{
    auto payload = message.Payload();
    if (payload.size() < 4)
        return;
    // Of the keys the recall returns, only subscribed ones are reported; echoValues plays no part
    // here.
    for (const auto& key : deviceValues_.RecallPreset(wire::GetBe32(payload.data())))
        if (deviceValues_.IsSubscribed(key.first, key.second))
            ReportValue(context, key);
}

void SimulatedDevice::Tick(std::chrono::steady_clock::time_point now, DeviceContext& context)
{
    // Only the front is tested, which keeps replies in order: one due at 100 ms behind one due at
    // 500 ms waits for it. They go straight to the outbox, because Reply would apply the faults
    // and the delay again.
    while (!held_.empty() && held_.front().due <= now) {
        if (!faults_.left)
            context.outbox.Send(held_.front().message);
        held_.pop_front();
    }
    if (faults_.left || now < nextReport_)
        return;
    // Counted from now rather than from the missed time, so a late tick yields one round of
    // reports and not a burst.
    nextReport_ = now + std::chrono::milliseconds(reportMs_);
    for (const auto& key : deviceValues_.SubscribedValues())
        ReportValue(context, key);
}

void SimulatedDevice::Control(std::uint8_t command, std::span<const std::uint8_t> args, DeviceContext& context)
{
    // Reads a big-endian word of the arguments, or 0 when they are too short, so a preset command
    // without arguments means preset 0.
    auto word = [&](std::size_t at) { return at + 4 <= args.size() ? wire::GetBe32(args.data() + at) : 0u; };
    // Bypasses Reply: these network notices are neither lost to the faults nor held while the
    // device is busy.
    auto tell = [&](std::uint32_t type, std::vector<std::uint8_t> payload) {
        context.outbox.Send(DeviceMessage(context.pcHandle, baseHandle_, type, payload.data(), payload.size()));
    };
    switch (command) {
    case kSimSetValue:
        // Ten bytes are a handle, a key and at least two bytes of value. Unlike a set from the PC,
        // this one is reported only when subscribed.
        if (args.size() >= 10 && !faults_.left && deviceValues_.Set(word(0), word(4), args.subspan(8))) {
            if (deviceValues_.IsSubscribed(word(0), word(4)))
                ReportValue(context, {word(0), word(4)});
        }
        break;
    case kSimStorePreset:
        deviceValues_.StorePreset(word(0));
        break;
    case kSimLogEvent:
        if (args.size() >= 4)
            files_.Events().Raise(word(0), args.subspan(4));
        break;
    // The value reports are issued before the recall message, which repeats the preset number.
    case kSimRecallPreset:
        if (!faults_.left) {
            std::vector<std::uint8_t> payload(4);
            wire::PutBe32(payload.data(), word(0));
            for (const auto& key : deviceValues_.RecallPreset(word(0)))
                if (deviceValues_.IsSubscribed(key.first, key.second))
                    ReportValue(context, key);
            Reply(context, kMsgPresetRecall, payload);
        }
        break;
    case kSimLeave:
        // The network notices the device is gone and tells the PC.
        if (!faults_.left)
            tell(kMsgNotResponding, {});
        // Receive and Tick check this flag. Clearing the queue as well keeps replies from before
        // the departure from appearing after a rejoin.
        faults_.left = true;
        held_.clear();
        break;
    // The notice goes out only on a real change, so a rejoin without a leave is silent.
    case kSimRejoin:
        if (faults_.left)
            tell(kMsgRespondingAgain, {});
        faults_.left = false;
        break;
    case kSimError:
        // The report is the handle, the error key and ten argument bytes: 4 + 4 + 10 = 18. Further
        // arguments are ignored.
        if (args.size() >= 10) {
            std::vector<std::uint8_t> report(18);
            wire::PutBe32(report.data(), baseHandle_);
            wire::PutBe32(report.data() + 4, kKeyDeviceError);
            std::copy(args.begin(), args.begin() + 10, report.begin() + 8);
            Reply(context, kMsgValueReport, report);
        }
        break;
    case kSimLoseReplies:
        // A count of 0, which short arguments also yield, leaves an existing entry as it is; a
        // higher one replaces it.
        if (word(4) > 0)
            faults_.lose[word(0)] = word(4);
        break;
    case kSimBusy:
        // Replies already held keep the due time they were given; the new delay applies to later
        // ones.
        faults_.busyMs = word(0);
        break;
    case kSimNetworkChanged:
        tell(kMsgNetworkChanged, {});
        break;
    default:
        break;
    }
}

}  // namespace korvalin::comms
