#include "eventlog/DeviceLogPoller.h"

#include "chronik/ChronikAutomation.h"
#include "eventlog/LogViewerClient.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace korvalin {

namespace {

constexpr std::size_t kHeaderBytes = 6;  // "FL" and a header word nobody reads
constexpr std::size_t kRecordHeader = 8; // length, 24-bit type, 32-bit tick

bool IsCalendarDate(double date)
{
    return std::isfinite(date) && date >= ChronikAutomation::kMinDate && date < ChronikAutomation::kMaxDate;
}

/// An OLE date in the PC's byte order (little-endian IEEE double).
double DateOfBytes(std::span<const std::uint8_t> bytes)
{
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | bytes[static_cast<std::size_t>(i)];
    return std::bit_cast<double>(bits);
}

std::string Hex(std::span<const std::uint8_t> bytes)
{
    std::string out;
    char two[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%s%02X", out.empty() ? "" : " ", b);
        out += two;
    }
    return out;
}

}  // namespace

CDEVLogPoller::CDEVLogPoller(LogPollerHost& host, CLogViewerClient& client) : host_(host), client_(client) {}

void CDEVLogPoller::SetPollFrequency(int frequency)
{
    pollInterval_ = (100 - frequency) / 5;
}

void CDEVLogPoller::Start()
{
    FinishRead();
    refusalTold_ = false;
    started_ = true;
    state_ = 0;
    countdown_ = 0;
    blockOpen_ = false;
    devices_ = host_.DeviceHandles();
    index_ = devices_.empty() ? -1 : 0;
    current_ = devices_.empty() ? std::nullopt : std::optional(devices_.front());
}

void CDEVLogPoller::Stop()
{
    started_ = false;
    WaitForRead();
}

void CDEVLogPoller::SetActive(bool active)
{
    active_ = active;
    if (!active)
        WaitForRead();
}

void CDEVLogPoller::WaitForRead()
{
    if (state_ == 1)
        host_.PumpUntil([this] {
            CollectRead();
            return state_ != 1;
        }, kReadWait);
}

void CDEVLogPoller::CollectRead()
{
    switch (host_.PollLogRead(block_)) {
    case LogPollerHost::Read::Busy:
        break;
    case LogPollerHost::Read::Failed:
        block_.clear();
        StepToNextDevice();
        state_ = 0;
        countdown_ = pollInterval_;
        break;
    case LogPollerHost::Read::Done:
        state_ = 2;
        break;
    }
}

void CDEVLogPoller::FinishRead()
{
    if (state_ != 0)
        host_.PumpUntil([this] {
            Advance();
            return state_ == 0;
        }, kReadWait);
}

void CDEVLogPoller::Advance()
{
    // The timer's tick may be running the read already (a message box inside it).
    if (ticking_)
        return;
    if (state_ == 1)
        CollectRead();
    if (state_ == 2)
        DecodeBlock();
}

void CDEVLogPoller::ReadNow(std::uint32_t handle)
{
    FinishRead();
    resumeCurrent_ = true;
    current_ = handle;
    countdown_ = 0;
    if (!started_ || !active_ || !client_.IsEnabled() || state_ != 0)
        return;
    // The device's read runs through to its end here, ticking as the timer would; the
    // round goes on where it stood afterwards.
    host_.PumpUntil([this] {
        if (state_ == 0 && resumeCurrent_)
            Tick();
        else
            Advance();
        return state_ == 0 && !resumeCurrent_;
    }, kReadWait);
}

void CDEVLogPoller::StepToNextDevice()
{
    if (index_ < 0 || index_ >= static_cast<int>(devices_.size())) {
        current_.reset();
        index_ = -1;
    } else if (resumeCurrent_) {
        resumeCurrent_ = false;
        current_ = devices_[static_cast<std::size_t>(index_)];
    } else {
        index_ = (index_ + 1) % static_cast<int>(devices_.size());
        current_ = devices_[static_cast<std::size_t>(index_)];
    }
}

bool CDEVLogPoller::Tick()
{
    // A message shown during a tick lets further ticks in; they must not decode the same block.
    if (ticking_)
        return false;
    ticking_ = true;
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{ticking_};

    if (state_ == 0) {
        if (!started_) {
            devices_.clear();
            current_.reset();
            return false;
        }
        if (!client_.IsEnabled() || !active_ || !current_)
            return false;
        if (countdown_ > 0) {
            --countdown_;
            return false;
        }
        const auto device = host_.FindDevice(*current_);
        if (!device || (!device->live && !resumeCurrent_)) {
            StepToNextDevice();
            return false;
        }
        host_.SendClock();
        if (!host_.StartLogRead(*current_)) {
            StepToNextDevice();
            countdown_ = pollInterval_;
            return false;
        }
        state_ = 1;
        return false;
    }
    if (state_ == 1)
        CollectRead();
    return state_ == 2 && DecodeBlock();
}

bool CDEVLogPoller::DecodeBlock()
{
    const std::uint32_t handle = *current_;
    const auto device = host_.FindDevice(handle);
    const std::string path = device ? device->path : std::string();
    if (!blockOpen_) {
        if (block_.size() < kHeaderBytes || block_[0] != 'F' || block_[1] != 'L') {
            // Read the same device again at its next turn, but not for ever: a device whose
            // file stays unreadable is reported and the others get their turn.
            const bool giveUp = ++badBlocks_[handle] >= kBadBlockRetries;
            if (giveUp) {
                badBlocks_.erase(handle);
                FileDamaged(path, -1, std::span(block_).first(std::min<std::size_t>(block_.size(), 16)));
                StepToNextDevice();
            }
            block_.clear();
            state_ = 0;
            countdown_ = pollInterval_;
            return false;
        }
        badBlocks_.erase(handle);
        blockOpen_ = true;
        cursor_ = kHeaderBytes;
    }
    bool events = false;
    for (int n = 0; n < kRecordsPerTick; ++n) {
        if (cursor_ >= block_.size() || block_[cursor_] == 0) {
            EndBlock();
            return events;
        }
        const std::size_t length = block_[cursor_];
        const auto rest = std::span(block_).subspan(cursor_);
        if (length < kRecordHeader || length > rest.size()) {
            // A length that cannot be a record or runs past the block: the rest of the block
            // cannot be found again, and the record is reported rather than trusted.
            const std::int32_t type = rest.size() >= 4 ? (rest[1] << 16 | rest[2] << 8 | rest[3]) : -1;
            FileDamaged(path, type, rest.first(std::min<std::size_t>(rest.size(), 16)));
            EndBlock();
            return true;
        }
        const std::int32_t type = rest[1] << 16 | rest[2] << 8 | rest[3];
        const std::uint32_t tick = static_cast<std::uint32_t>(rest[4]) << 24 | rest[5] << 16 | rest[6] << 8 | rest[7];
        HandleRecord(handle, path, type, tick, rest.subspan(kRecordHeader, length - kRecordHeader));
        events = events || type != kTimeReference;
        cursor_ += length;
    }
    if (cursor_ >= block_.size())
        EndBlock();
    return events;
}

void CDEVLogPoller::EndBlock()
{
    blockOpen_ = false;
    block_.clear();
    FlushPendingUndated();
    StepToNextDevice();
    state_ = 0;
    countdown_ = pollInterval_;
}

void CDEVLogPoller::HandleRecord(std::uint32_t handle, const std::string& path, std::int32_t type,
                                 std::uint32_t tick, std::span<const std::uint8_t> parameters)
{
    Reference& reference = references_[handle];
    if (tick == 0) {
        reference = {};
        FlushPendingUndated();
        return;
    }
    if (type == kTimeReference) {
        if (parameters.size() != 8)
            return;
        const double date = DateOfBytes(parameters);
        if (!IsCalendarDate(date)) {
            // A reference outside the calendar would date every event after it wrongly.
            reference = {};
            FileDamaged(path, type, parameters);
            return;
        }
        reference = {tick, date};
        for (const Pending& p : pending_) {
            const auto delta = static_cast<std::int32_t>(p.tick - tick);
            Send(p.type, date + static_cast<double>(delta) / kTicksPerDay, 0, p.device, p.details);
        }
        pending_.clear();
        return;
    }
    std::string format;
    client_.GetSubtypeFormatString(type, format);
    std::string details = FormatEventText(format, parameters, handle);
    if (reference.tick == 0) {
        pending_.push_back({path, type, std::move(details), tick});
        return;
    }
    const std::uint32_t delta = tick - reference.tick;
    Send(type, reference.date + static_cast<double>(delta) / kTicksPerDay, 0, path, details);
}

void CDEVLogPoller::FlushPendingUndated()
{
    for (const Pending& p : pending_) {
        // The viewer keeps only the low 16 bits of the milliseconds, as a signed number: a raw
        // tick that does not fit would be shown as another, so it goes with the text instead.
        constexpr std::uint32_t kLargestKeptTick = 0x7FFF;
        if (p.tick <= kLargestKeptTick)
            Send(p.type, 0.0, static_cast<std::int32_t>(p.tick), p.device, p.details);
        else
            Send(p.type, 0.0, 0, p.device, p.details + " (device tick " + std::to_string(p.tick) + ")");
    }
    pending_.clear();
}

void CDEVLogPoller::FileDamaged(const std::string& path, std::int32_t type, std::span<const std::uint8_t> raw)
{
    // Filed undated under the vocabulary's own subtype: the record's type (-1: none could be
    // read) and bytes go with the text, where the user can see what the device held.
    std::string details = kDamaged;
    if (type >= 0)
        details += " (type " + std::to_string(type) + ")";
    Send(kDamagedSubtype, 0.0, 0, path, details + ": " + Hex(raw), true);
}

void CDEVLogPoller::Send(std::int32_t type, double time, std::int32_t milliseconds, const std::string& device,
                         const std::string& details, bool refiled)
{
    if (!IsCalendarDate(time)) {
        FileDamaged(device, type, {});
        return;
    }
    try {
        client_.AddEventForDesign(host_.DesignTitle(), host_.DesignFileId(), type, time, milliseconds, device,
                                  details);
    } catch (const ChronikMethodError& e) {
        // An event the viewer refuses (a subtype its vocabulary lacks) is kept as a damaged
        // one with its text; when even that is refused the user learns why, once a round,
        // and polling goes on.
        if (!refiled) {
            Send(kDamagedSubtype, 0.0, 0, device,
                 std::string(kDamaged) + " (type " + std::to_string(type) + "): " + details, true);
            return;
        }
        if (!refusalTold_) {
            refusalTold_ = true;
            client_.Tell(e.what());
        }
    }
}

std::string CDEVLogPoller::FormatEventText(const std::string& format, std::span<const std::uint8_t> parameters,
                                           std::uint32_t handle)
{
    std::size_t cursor = 0;
    auto take = [&](int bytes) {
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i, ++cursor)
            value = value << 8 | (cursor < parameters.size() ? parameters[cursor] : 0);
        return value;
    };
    auto i32 = [&] { return static_cast<std::int32_t>(static_cast<std::uint32_t>(take(4))); };
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        if (++i == format.size())
            break;
        switch (format[i]) {
        case '%': out += '%'; break;
        case 'C': out += std::to_string(take(1)); break;
        case 'c': out += std::to_string(static_cast<std::int8_t>(take(1))); break;
        case 'D': out += std::to_string(take(2)); break;
        case 'd': out += std::to_string(static_cast<std::int16_t>(take(2))); break;
        case 'L': case 'h': case 'l': case 'm': case 'p': out += std::to_string(i32()); break;
        case 'M': {
            const std::int32_t a = i32();
            out += std::to_string(a) + ", " + std::to_string(i32());
            break;
        }
        case 'f': {
            char text[64];
            std::snprintf(text, sizeof text, "%f",
                          static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(take(4)))));
            out += text;
            break;
        }
        case 'F': out += host_.ConfigurationName(handle, i32()); break;
        case 'P': {
            const std::int32_t position = i32();
            const std::string name = host_.PresetName(position);
            out += name.empty() ? std::to_string(position) : name;
            break;
        }
        case 'S': {
            std::string text;
            client_.GetString(i32(), text);
            out += text;
            break;
        }
        default: return out;
        }
    }
    return out;
}

}  // namespace korvalin
