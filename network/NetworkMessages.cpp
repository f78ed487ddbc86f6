// The network's incoming messages and value traffic: dispatching, value sends and reports,
// device error reports, subscriptions and the acknowledgements that senders wait for.
#include "network/NetworkServices.h"

#include "classlib/MethodDescriptorRecord.h"
#include "config/ProcessingObjectInstance.h"
#include "model/ClassId.h"
#include "model/PossessionNotice.h"
#include "model/WireEncoding.h"
#include "network/DeviceInstance.h"
#include "network/DeviceWait.h"
#include "network/NetworkInfo.h"
#include "online/CommsEndpoint.h"
#include "online/DeviceMessageQueue.h"
#include "online/DeviceMessageTypes.h"
#include "platform/NumberCast.h"
#include "platform/UiServices.h"
#include "platform/WireBytes.h"
#include "model/ObjectRegistry.h"
#include "values/Links.h"
#include "values/ValueKinds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

namespace korvalin {

namespace {

// Report keys with a meaning of their own.
constexpr std::uint32_t kKeyIgnored = 0x7FF;
constexpr std::uint32_t kKeyDeviceError = 0xFF01;
constexpr std::uint32_t kDeviceLevelMethod = 2160;  // 0x870
constexpr std::uint32_t kKeyVirtual = 0x80000000u;
constexpr std::uint32_t kKeyStepMethod = 0x40000000u;

constexpr std::uint32_t kSubscriptionMs = 2000;
constexpr std::uint32_t kReminderMs = 1000;

struct DeviceError {
    std::uint16_t code;
    const char* text;
};

// Searched in this order; codes 134 and 138 share their text.
constexpr DeviceError kDeviceErrors[] = {
    {129, "Invalid configuration version <%s>"},
    {130, "Failed to allocate memory <%s>"},
    {131, "Too many l1 primitives <%s>"},
    {132, "Too many routines <%s>"},
    {133, "Invalid signature in file <%s>"},
    {134, "Too many output ports <%s>"},
    {135, "Too many l1 classes <%s>"},
    {136, "Too many l1 primitives for dsp <%s>"},
    {137, "Too many input ports <%s>"},
    {138, "Too many output ports <%s>"},
    {139, "Too many l2 primitives <%s>"},
    {140, "Invalid primitive class <%s>"},
    {141, "Too many options <%s>"},
    {142, "Config type out of range <%s>"},
    {143, "Too many dsps <%s>"},
    {144, "Invalid bus <%s>"},
    {145, "Address out of range <%s>"},
    {146, "Too many meter vectors <%s>"},
    {147, "Too much meter data <%s>"},
    {1, "Unknown method <%s>"},
    {2, "Unknown object <%s>"},
    {3, "Unknown class <%s>"},
    {4, "Not implemented <%s>"},
    {6, "Overrun <%s>"},
    {7, "Invalid config <%s>"},
    {8, "No input primitive <%s>"},
    {9, "Out of range <%s>"},
    {10, "File error <%s>"},
};

/// Whether tick `deadline` lies before tick `when`, across the counter's wrap.
bool Before(std::uint32_t deadline, std::uint32_t when)
{
    return static_cast<std::int32_t>(deadline - when) < 0;
}

// By class id: a cast that misses compares type names, for each discrete value of a recall.
CCOMManagedContinuous* AsContinuous(CCOMManagedAES24Link* value)
{
    return value && value->IsKindOf(kClassIdManagedContinuous) ? static_cast<CCOMManagedContinuous*>(value) : nullptr;
}

bool IsOutputValue(CCOMManagedAES24Link& value)
{
    if (value.outputOnly)
        return true;
    const MethodDescriptorRecord* method = value.FindMethodDescriptor();
    return method && method->Direction == kMethodOutput;
}

std::string FormatWithPath(const char* format, const std::string& path)
{
    std::string text = format;
    if (auto at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, path);
    return text;
}

}  // namespace

const char* DeviceErrorText(std::uint16_t code)
{
    for (const DeviceError& e : kDeviceErrors)
        if (e.code == code)
            return e.text;
    return "Unsupported error <%s>";
}

std::size_t DeviceErrorCount()
{
    return std::size(kDeviceErrors);
}

bool CDEVNetworkHost::Send(const DeviceMessage& message)
{
    for (int offer = 0; offer < kLinkOffers; ++offer)
        if (CommsEndpoint::Route(CommsEndpoint::kLinkId, message))
            return true;
    return false;
}

bool CDEVNetworkHost::SendRun(const DeviceMessageRun& run)
{
    bool taken = true;
    run.ForEachMessage([&](const DeviceMessage& message) { taken = Send(message) && taken; });
    return taken;
}

void CDEVNetworkHost::Tell(const std::string& text)
{
    platform::Ui().MessageBox(text, platform::kMbIconWarning);
}

// ---------------------------------------------------------------- dispatching

bool CDEVNetworkServices::DispatchDeviceMessage(const DeviceMessage& message)
{
    loader_->NoteArrival();
    const std::uint32_t pc = network_.GetPcHandle();
    // Only an answer to our own search counts, not an announcement to everyone.
    if (!IsForDesigner(message, pc))
        return true;
    if (message.Destination() == kStopAddress) {
        host_.StopComms();
        // Meters and other outputs read nothing while offline.
        network_.ResetOutputValues();
        return false;
    }
    const auto payload = message.Payload();
    switch (message.Type()) {
    case kMsgAnnouncement:
        if (auto record = ParseAnnouncement(payload))
            AddFoundDevice(std::move(*record));
        break;
    case kMsgValueReport:
        // A report too short for its handle and key is nothing.
        if (payload.size() >= 8)
            OnValueReport(wire::GetBe32(payload.data()), wire::GetBe32(payload.data() + 4), payload.data() + 8,
                          payload.size() - 8);
        break;
    case kMsgLoadAck:
        // Every load acknowledgement carries the device's data check word, awaited or not: a
        // device loaded by another designer reports it too.
        if (payload.size() >= 2)
            if (CDEVDeviceInstance* device = DeviceAtHandle(message.Source()))
                device->DataCheckWord = wire::GetBe16(payload.data());
        [[fallthrough]];
    case kMsgHandleAck:
        // One owner per acknowledgement: the services' own wait when it expects that device,
        // else the loader (whose loads and handle settings wait for it).
        if (OwnsAck(message))
            OnAck(message);
        else
            loader_->Dispatch(message.Source(), message.Type(), payload);
        break;
    case kMsgNotResponding:
    case kMsgRespondingAgain:
        if (CDEVDeviceInstance* device = DeviceAtHandle(message.Source())) {
            const bool notResponding = message.Type() == kMsgNotResponding;
            // A device that keeps saying so is told of once, not once per message.
            if (notResponding != (device->NetworkInformation.notResponding != 0))
                device->SetNotResponding(notResponding);
            device->NetworkInformation.notResponding = notResponding ? 1 : 0;
        }
        break;
    case kMsgNetworkChanged:
        OnNetworkChanged();
        break;
    case kMsgPresetRecall:
        OnPresetRecalled(payload);
        break;
    case kMsgLoaderAck:
        if (onLoaderAck)
            onLoaderAck(payload);
        break;
    default:
        // The file transfer's replies (types 34 to 48 and 51) reach it through the loader.
        loader_->Dispatch(message.Source(), message.Type(), payload);
        break;
    }
    return true;
}

bool CDEVNetworkServices::OwnsAck(const DeviceMessage& message) const
{
    const AckWait& wait = Wait(message.Type() == kMsgHandleAck ? AckKind::Handle : AckKind::Load);
    return wait.expected && message.Source() == wait.source;
}

void CDEVNetworkServices::OnAck(const DeviceMessage& message)
{
    const auto payload = message.Payload();
    if (message.Type() == kMsgHandleAck) {
        handleAck_.arrived = true;
        return;
    }
    // A load waits for the device it loads; only an acknowledgement with its check word counts.
    if (payload.size() < 2)
        return;
    loadAck_.arrived = true;
}

void CDEVNetworkServices::OnNetworkChanged()
{
    host_.StopComms();
    std::string text = FormatWithPath("%s has detected a change on the network. \n\nClick 'Ok' to go back online.",
                                      "Korvalin");
    if (platform::Ui().MessageBox(text, platform::kMbOkCancel) != platform::MessageBoxResult::Ok)
        return;
    Search([this] { host_.RunGoingOnlineDialog(); });
    host_.UpdateAllViews();
    for (CDEVDeviceInstance* device : network_.GetDevices())
        if (device->Live)
            SubscribeDevice(*device);
    ResubscribeAll();
}

void CDEVNetworkServices::OnPresetRecalled(std::span<const std::uint8_t> payload)
{
    if (payload.size() < 4)
        return;
    const std::uint32_t word = wire::GetBe32(payload.data());
    if (onPresetRecalled)
        onPresetRecalled(static_cast<std::uint16_t>(word >> 16), static_cast<std::uint16_t>(word & 0xFFFF));
}

CDEVDeviceInstance* CDEVNetworkServices::DeviceAtHandle(std::uint32_t handle) const
{
    for (CDEVDeviceInstance* device : network_.GetDevices())
        if (device->BaseHandle == handle)
            return device;
    return nullptr;
}

void CDEVNetworkServices::AddFoundDevice(FoundDeviceRecord record)
{
    // A device answers every search broadcast: the first record of each device id is kept.
    if (std::any_of(found_.begin(), found_.end(), [&](const FoundDeviceRecord& r) { return r.id == record.id; }))
        return;
    found_.push_back(std::move(record));
    if (onDeviceFound)
        onDeviceFound(found_.back());
}

// ---------------------------------------------------------------- values

bool CDEVNetworkServices::OnValueNotice(Possession& possession, PossessionNotice& notice)
{
    if (notice.kind == kNoticeNameSelected)
        return true;
    if (!possession.IsKindOf(kClassIdAES24Link))
        return false;
    auto& value = static_cast<CCOMManagedAES24Link&>(possession);
    if (value.IsKindOf(kClassIdSwitchableDiscrete) || value.IsKindOf(kClassIdSwitchableContinuous) ||
        value.methodCode == 0 || !value.sendEnabled)
        return true;
    SendValueChange(value, notice);
    return true;
}

void CDEVNetworkServices::SendValueChange(CCOMManagedAES24Link& value, PossessionNotice& notice)
{
    host_.SetModified();
    if (notice.kind != kNoticeSetValue && notice.kind != kNoticeValueChanged)
        return;
    SendValue(value);
}

std::optional<CDEVNetworkServices::ValueSetting> CDEVNetworkServices::EncodeValue(CCOMManagedAES24Link& value) const
{
    if (IsOutputValue(value))
        return std::nullopt;
    // A configuration selector is the design's choice; the device learns it as a configuration
    // select, never as a value.
    if (value.IsSelector())
        return std::nullopt;
    ValueSetting setting;
    setting.handle = static_cast<std::uint32_t>(value.parameterAddress);
    setting.key = value.GetValueKey();
    CCOMManagedContinuous* continuous = AsContinuous(&value);
    const double real = continuous ? continuous->law.GetValue() : static_cast<double>(value.intValue);

    // A virtual method is encoded as the value the device resolves it to.
    CCOMManagedAES24Link* target = &value;
    if ((setting.key & kKeyVirtual) != 0)
        target = network_.FindValueByHandle(value.parameterAddress, value.methodCode & 0x00FFFFFFu);
    if (!target)
        return std::nullopt;
    std::uint32_t word = 0;
    if (CCOMManagedContinuous* encoding = target == &value ? continuous : AsContinuous(target))
        word = EncodeWireValue(encoding->GetDataType(), real);
    else
        word = static_cast<std::uint16_t>(platform::TruncateTo<std::int32_t>(real));

    switch (target->GetValueWidthCode()) {
    case 1:
        wire::PutBe16(setting.bytes.data(), static_cast<std::uint16_t>(word));
        setting.length = 2;
        break;
    case 2:
        wire::PutBe32(setting.bytes.data(), word);
        setting.length = 4;
        break;
    case 3:
        wire::PutBe32(setting.bytes.data(), RealToFloatBits(real));
        setting.length = 4;
        break;
    default:
        return std::nullopt;
    }
    return setting;
}

bool CDEVNetworkServices::SendValue(CCOMManagedAES24Link& value)
{
    const bool isVirtual = (value.GetValueKey() & kKeyVirtual) != 0;
    const bool online = IsOnline();
    if (!online && !isVirtual)
        return true;
    const std::optional<ValueSetting> setting = EncodeValue(value);
    if (!setting)
        return true;
    if (online)
        return SendSetting(*setting, value);
    ApplyFanOutOffline(setting->handle, setting->key, setting->bytes.data(), setting->length);
    return true;
}

bool CDEVNetworkServices::SendSetting(const ValueSetting& setting, CCOMManagedAES24Link& value)
{
    // While settings are owed the link has lately taken nothing: unless it takes writes now,
    // this one waits with them, so that a drag through a stall does not wait at every move.
    const bool owing = !owed_.empty();
    // The newest setting of a value is the one its device is to end with.
    ForgetOwed(setting.handle, setting.key);
    if ((!owing || (host_.TakesWrites() && SendOwedValues())) &&
        Route(setting.handle, setting.key, {setting.bytes.data(), setting.length}))
        return true;
    const auto* device = dynamic_cast<const CDEVDeviceInstance*>(value.GetOwningDevice());
    owed_.push_back({setting, device ? device->Path.GetText() : std::string()});
    return false;
}

bool CDEVNetworkServices::SendOwedValues()
{
    // Only while the link takes writes at once: a process that did not take them for all the
    // offers of the first is not waited for again at every change or tick.
    while (!owed_.empty()) {
        if (!IsOnline() || !host_.TakesWrites())
            return false;
        const ValueSetting& setting = owed_.front().setting;
        if (!Route(setting.handle, setting.key, {setting.bytes.data(), setting.length}))
            return false;
        owed_.erase(owed_.begin());
    }
    return true;
}

namespace {
// Whether an owed setting is of the value at that handle and method number (the key's low 16
// bits, as reports carry it).
auto OfValue(std::uint32_t handle, std::uint32_t key)
{
    return [handle, key](const auto& owed) {
        return owed.setting.handle == handle && (owed.setting.key & 0xFFFF) == (key & 0xFFFF);
    };
}
}  // namespace

bool CDEVNetworkServices::IsOwed(std::uint32_t handle, std::uint32_t key) const
{
    return std::any_of(owed_.begin(), owed_.end(), OfValue(handle, key));
}

void CDEVNetworkServices::ForgetOwed(std::uint32_t handle, std::uint32_t key)
{
    std::erase_if(owed_, OfValue(handle, key));
}

void CDEVNetworkServices::OnLinkGoing()
{
    if (owed_.empty())
        return;
    std::vector<std::string> devices;
    for (const OwedValue& owed : owed_)
        if (std::find(devices.begin(), devices.end(), owed.device) == devices.end())
            devices.push_back(owed.device);
    owed_.clear();
    std::string text = "The last values set did not reach these devices:";
    for (const std::string& device : devices)
        text += "\n" + (device.empty() ? std::string("(the design's links)") : device);
    Tell(text);
}

bool CDEVNetworkServices::SendValues(std::span<CCOMManagedAES24Link* const> values)
{
    // Offline only virtual values go anywhere (fanned out in the design), one by one.
    if (!IsOnline()) {
        for (CCOMManagedAES24Link* value : values)
            SendValue(*value);
        return true;
    }
    DeviceMessageRun run;
    run.Reserve(values.size(), values.size() * 4);
    const std::uint32_t pc = network_.GetPcHandle();
    // What is still owed of these values is older than the run.
    const bool owing = !owed_.empty();
    for (CCOMManagedAES24Link* value : values)
        if (const std::optional<ValueSetting> setting = EncodeValue(*value)) {
            run.Append(setting->handle, pc, setting->key, {setting->bytes.data(), setting->length});
            if (owing)
                ForgetOwed(setting->handle, setting->key);
        }
    return run.Empty() || host_.SendRun(run);
}

bool CDEVNetworkServices::SendDeviceValues(CDEVDeviceInstance& device)
{
    std::vector<CCOMManagedAES24Link*> values = network_.GetDeviceValues(device);
    std::erase_if(values, [](const CCOMManagedAES24Link* value) { return !value->IsSentWhole(); });
    return SendValues(values);
}

void CDEVNetworkServices::ApplyFanOutOffline(std::uint32_t handle, std::uint32_t key, const std::uint8_t* data,
                                             std::size_t length)
{
    const std::uint32_t count = (key >> 16) & 0xFF;
    std::uint32_t method = key & 0x3F00FFFFu;
    for (std::uint32_t i = 0; i < count; ++i) {
        OnValueReport(handle, method, data, length, false);
        if (key & kKeyStepMethod)
            ++method;
        else
            ++handle;
    }
}

CCOMManagedAES24Link* CDEVNetworkServices::FindValueByHandle(std::uint32_t handle, std::uint32_t key) const
{
    // Devices know only real methods: a report never stands for a virtual one, which shares
    // its handle and method number with the value it fans out to.
    for (CCOMManagedAES24Link* value : network_.GetValues())
        if (static_cast<std::uint32_t>(value->parameterAddress) == handle && !value->IsVirtualMethod() &&
            (value->methodCode & 0xFFFF) == (key & 0xFFFF))
            return value;
    if ((key & 0xFFFF) == kDeviceLevelMethod)
        if (CDEVDeviceInstance* device = DeviceAtHandle(handle))
            return device->GetDeviceValue();
    return nullptr;
}

bool CDEVNetworkServices::ReportDeviceError(std::uint32_t handle, std::uint32_t key, const std::uint8_t* data,
                                            std::size_t length)
{
    if (key != kKeyDeviceError)
        return false;
    CDEVDeviceInstance* device = DeviceAtHandle(handle);
    if (!device)
        return false;
    // A short report reads as zeros where it stops; nothing is read past it.
    auto byte = [&](std::size_t at) { return at < length ? data[at] : std::uint8_t{0}; };
    const auto code = static_cast<std::uint16_t>((byte(0) << 8) | byte(1));
    auto word = [&](std::size_t at) {
        return (std::uint32_t{byte(at)} << 24) | (std::uint32_t{byte(at + 1)} << 16) |
               (std::uint32_t{byte(at + 2)} << 8) | byte(at + 3);
    };
    char numbers[32];
    std::snprintf(numbers, sizeof numbers, "\n%08x.%08x\n", word(2), word(6));
    lastDeviceError_ = FormatWithPath(DeviceErrorText(code), device->Path.GetText()) + numbers;
    // The newest reports are kept; a device that keeps failing never fills the memory.
    if (deviceErrors_.size() == kKeptDeviceErrors)
        deviceErrors_.erase(deviceErrors_.begin());
    deviceErrors_.push_back(lastDeviceError_);
    // The description is shown on the status bar (the first line) and kept for the caller.
    platform::Ui().SetStatusText(lastDeviceError_.substr(0, lastDeviceError_.find('\n')));
    return true;
}

void CDEVNetworkServices::OnValueReport(std::uint32_t handle, std::uint32_t key, const std::uint8_t* data,
                                        std::size_t length, bool fromDevice)
{
    if (key == kKeyIgnored)
        return;
    if (ReportDeviceError(handle, key, data, length))
        return;
    CCOMManagedAES24Link* value = FindValueByHandle(handle, key);
    if (!value) {
        if (CLNKAssociation* link = FindLinkByHandle(handle))
            OnLinkReport(*link, key, data, length);
        return;
    }
    // The device has yet to take the design's newest setting: what it reports is older.
    if (fromDevice && !owed_.empty() && IsOwed(handle, key))
        return;
    // A device that did not take the preset last recalled holds other settings than the
    // design until a recall or a load gives it the design's: a report of one (a value asked
    // for on its own stays subscribed) would undo the recall. What it measures still counts.
    if (!IsOutputValue(*value))
        if (const auto* device = dynamic_cast<const CDEVDeviceInstance*>(value->GetOwningDevice());
            device && !device->MissedPreset.empty())
            return;
    if (std::find(explicit_.begin(), explicit_.end(), value) == explicit_.end() &&
        std::find(reported_.begin(), reported_.end(), value) == reported_.end() && IsOutputValue(*value)) {
        // Kept for 2 s from its first report, however many follow.
        deadlines_[value] = Now() + kSubscriptionMs;
        reported_.push_back(value);
    }
    const std::uint8_t width = value->GetValueWidthCode();
    std::uint32_t word = 0;
    if (width == 1 && length >= 2)
        word = wire::GetBe16(data);
    else if ((width == 2 || width == 3) && length >= 4)
        word = wire::GetBe32(data);
    else
        return;  // a report shorter than its value's width is dropped
    // A float that is no number (or an infinity) is damage on the wire: taken, it would spread
    // through the value's law to every control and text that shows it.
    if (width == 3 && !std::isfinite(FloatToReal(word)))
        return;

    PossessionValueNotice changed(kNoticeValueChanged, 0);
    if (auto* continuous = dynamic_cast<CCOMManagedContinuous*>(value)) {
        // A float travels as itself: the data type's conversion does not apply to it.
        const double real = width == 3 ? FloatToReal(word) : continuous->DecodeFromDevice(word);
        continuous->law.SetValue(real);
        changed.isReal = 1;
        changed.realValue = continuous->law.GetValue();
    } else {
        const std::int32_t state = width == 3 ? platform::TruncateTo<std::int32_t>(FloatToReal(word))
                                              : static_cast<std::int32_t>(word & 0xFFFF);
        // A state beyond the value's states is damage on the wire too: it would be shown,
        // stored in presets and sent back as a state the value does not have.
        if (auto* discrete = dynamic_cast<CCOMManagedDiscrete*>(value);
            fromDevice && discrete && discrete->HeldState(state) != state)
            return;
        value->intValue = state;
        changed.value = value->intValue;
    }
    value->NotifyHolders(changed, nullptr, true, true);
}

CLNKAssociation* CDEVNetworkServices::FindLinkByHandle(std::uint32_t handle) const
{
    // A link is known on the network by its association number.
    struct Links {
        std::vector<Possession*> found;
        void AddTail(Possession* p) { found.push_back(p); }
    } links;
    network_.Registry().CollectByKind(kClassIdLink, links);
    for (Possession* p : links.found)
        if (auto* link = dynamic_cast<CLNKAssociation*>(p);
            link && static_cast<std::uint32_t>(link->associationNumber) == handle)
            return link;
    return nullptr;
}

void CDEVNetworkServices::OnLinkReport(CLNKAssociation& link, std::uint32_t key, const std::uint8_t* data,
                                       std::size_t length)
{
    // Only the link's enabled state travels (method 0x800, with its width in the key).
    if ((key & 0xFFFF) != kKeyLinkEnabled || length < 2)
        return;
    const std::uint16_t word = wire::GetBe16(data);
    if (word != 0)
        link.EnableLink();
    else
        link.Disable();
    PossessionValueNotice changed(kNoticeValueChanged, word);
    link.NotifyHolders(changed, nullptr, true, false);
}

// ---------------------------------------------------------------- subscriptions

const CDEVDeviceInstance* CDEVNetworkServices::LiveDeviceOf(CCOMManagedAES24Link& value) const
{
    auto* device = dynamic_cast<CDEVDeviceInstance*>(value.GetOwningDevice());
    return device && device->Live ? device : nullptr;
}

void CDEVNetworkServices::SendSubscription(CCOMManagedAES24Link& value, std::uint32_t type)
{
    const CDEVDeviceInstance* device = LiveDeviceOf(value);
    if (!device)
        return;
    std::uint8_t payload[12];
    wire::PutBe32(payload, 1);
    wire::PutBe32(payload + 4, static_cast<std::uint32_t>(value.parameterAddress));
    wire::PutBe32(payload + 8, value.GetValueKey());
    Route(device->BaseHandle, type, payload);
}

void CDEVNetworkServices::SendSubscribe(CCOMManagedAES24Link& value)
{
    if (!searching_)
        SendSubscription(value, kMsgSubscribe);
}

void CDEVNetworkServices::SendUnsubscribe(CCOMManagedAES24Link& value)
{
    SendSubscription(value, kMsgUnsubscribe);
}

void CDEVNetworkServices::SubscribeValue(CCOMManagedAES24Link& value)
{
    deadlines_[&value] = Now() + kSubscriptionMs;
    if (std::find(explicit_.begin(), explicit_.end(), &value) != explicit_.end())
        return;
    explicit_.push_back(&value);
    if (IsOnline())
        SendSubscribe(value);
}

void CDEVNetworkServices::ExpireSubscriptions()
{
    const bool online = IsOnline();
    for (std::size_t i = 0; i < explicit_.size();) {
        CCOMManagedAES24Link* value = explicit_[i];
        const std::uint32_t now = Now();
        if (Before(deadlines_[value], now + kReminderMs)) {
            // The holders hear of it and ask again. Only the holders: the network itself would
            // send the design's value over the device's.
            PossessionValueNotice remind(kNoticeValueChanged, value->intValue);
            value->NotifyHolders(remind, nullptr, true, false);
        }
        // A holder that asked again while reminded has renewed the deadline.
        if (i < explicit_.size() && explicit_[i] == value && Before(deadlines_[value], Now())) {
            Drop(explicit_, i);
            if (online)
                SendUnsubscribe(*value);
            i = 0;
            continue;
        }
        ++i;
    }
    for (std::size_t i = 0; i < reported_.size();) {
        CCOMManagedAES24Link* value = reported_[i];
        if (Before(deadlines_[value], Now())) {
            Drop(reported_, i);
            if (online)
                SendUnsubscribe(*value);
            i = 0;
            continue;
        }
        ++i;
    }
}

void CDEVNetworkServices::ResubscribeAll()
{
    platform::WaitCursor wait;
    if (!IsOnline())
        return;
    for (CCOMManagedAES24Link* value : explicit_)
        SendSubscribe(*value);
}

void CDEVNetworkServices::UnsubscribeAll()
{
    if (!IsOnline())
        return;
    for (CCOMManagedAES24Link* value : explicit_)
        SendUnsubscribe(*value);
}

void CDEVNetworkServices::SubscribeDevice(const CDEVDeviceInstance& device)
{
    SendWholeDevice(device, kMsgSubscribe);
}

void CDEVNetworkServices::UnsubscribeDevice(const CDEVDeviceInstance& device)
{
    SendWholeDevice(device, kMsgUnsubscribe);
}

void CDEVNetworkServices::SendWholeDevice(const CDEVDeviceInstance& device, std::uint32_t type)
{
    // Every value of the device: handle and key both -1.
    std::uint8_t payload[12];
    wire::PutBe32(payload, 1);
    wire::PutBe32(payload + 4, 0xFFFFFFFFu);
    wire::PutBe32(payload + 8, 0xFFFFFFFFu);
    Route(device.BaseHandle, type, payload);
}

void CDEVNetworkServices::Drop(std::vector<CCOMManagedAES24Link*>& list, std::size_t i)
{
    CCOMManagedAES24Link* value = list[i];
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    if (std::find(explicit_.begin(), explicit_.end(), value) == explicit_.end() &&
        std::find(reported_.begin(), reported_.end(), value) == reported_.end())
        deadlines_.erase(value);
}

void CDEVNetworkServices::ForgetValue(const CCOMManagedAES24Link& value)
{
    std::erase(explicit_, &value);
    std::erase(reported_, &value);
    deadlines_.erase(&value);
}

// ---------------------------------------------------------------- waits

void CDEVNetworkServices::ExpectAck(AckKind kind, std::uint32_t source)
{
    Wait(kind) = AckWait{true, false, source};
}

bool CDEVNetworkServices::AckArrived(AckKind kind) const
{
    return Wait(kind).arrived;
}

bool CDEVNetworkServices::WaitForAck(AckKind kind, std::chrono::milliseconds timeout)
{
    bool arrived = PumpUntil([&] { return Wait(kind).arrived; }, timeout);
    Wait(kind).expected = false;
    return arrived;
}

bool CDEVNetworkServices::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    return korvalin::PumpUntil(std::chrono::steady_clock::now() + timeout, done);
}

bool CDEVNetworkServices::Route(std::uint32_t destination, std::uint32_t type, std::span<const std::uint8_t> payload)
{
    DeviceMessage message(destination, network_.GetPcHandle(), type, payload.data(), payload.size());
    return host_.Send(message);
}

}  // namespace korvalin
