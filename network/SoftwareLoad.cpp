/*
 * Carries a distribution file to many devices at once from a worker thread. Start launches Run,
 * which selects the devices and then steps the loader core; the core hands each packet to
 * SendRecord, which queues it, and SendQueued packs the queue into one numbered broadcast. Where
 * an acknowledgement is wanted, the worker sleeps until OnLoaderAck, called on another thread, has
 * recorded an answer from every awaited device. The running flag ends the work early, both for a
 * stop from outside and for acknowledgements that never come.
 */
#include "network/SoftwareLoad.h"

#include "loader/FirmwareLoaderCore.h"
#include "online/DeviceMessage.h"
#include "platform/Text.h"
#include "platform/Threading.h"
#include "platform/WireBytes.h"

#include <algorithm>

namespace korvalin {

namespace {
/// Bytes of a type-23 message besides its records: sequence, unit type, count and sum.
constexpr std::size_t kMessageOverhead = 9;

// Must come last, since it covers what the message holds so far. Only the low 16 bits are kept: a
// reboot for unit type 0x0300 adds four times 255 and 3, giving 1023, appended as 03 FF.
void AppendSum(std::vector<std::uint8_t>& message)
{
    unsigned sum = 0;
    for (std::uint8_t byte : message)
        sum += byte;
    std::uint8_t word[2];
    wire::PutBe16(word, static_cast<std::uint16_t>(sum));
    message.insert(message.end(), word, word + 2);
}

std::vector<std::uint8_t> Header(std::uint32_t sequence, std::uint32_t unitType)
{
    std::vector<std::uint8_t> message(6);
    wire::PutBe32(message.data(), sequence);
    wire::PutBe16(message.data() + 4, static_cast<std::uint16_t>(unitType));
    return message;
}
}  // namespace

// The record count and each record's length are cut to one byte, so a caller must keep both at 255
// or less.
std::vector<std::uint8_t> PackSoftwareMessage(std::uint32_t sequence, bool ackRequested,
                                              std::uint32_t unitType,
                                              const std::vector<std::vector<std::uint8_t>>& records)
{
    std::vector<std::uint8_t> message =
        Header(sequence | (ackRequested ? kSoftwareAckRequested : 0u), unitType);
    message.push_back(static_cast<std::uint8_t>(records.size()));
    for (const auto& record : records) {
        message.push_back(static_cast<std::uint8_t>(record.size()));
        message.insert(message.end(), record.begin(), record.end());
    }
    AppendSum(message);
    return message;
}

// There is no record count here, not even a zero: the sum follows the six header bytes directly,
// eight bytes in all.
std::vector<std::uint8_t> SoftwareRebootPayload(std::uint32_t unitType)
{
    std::vector<std::uint8_t> message = Header(kSoftwareReboot, unitType);
    AppendSum(message);
    return message;
}

CDEVSoftwareLoad::CDEVSoftwareLoad(SoftwareLoadLink& link, std::uint32_t pcHandle)
    : link_(link), pcHandle_(pcHandle)
{
}

// The worker uses this object's members, so it must have ended before they go. Stopping first
// keeps the join from lasting as long as the rest of the load.
CDEVSoftwareLoad::~CDEVSoftwareLoad()
{
    Stop();
    Join();
}

bool CDEVSoftwareLoad::Start(std::string path, std::uint32_t unitType,
                             std::vector<SoftwareLoadDevice> selected, std::vector<SoftwareLoadDevice> others)
{
    // A worker that has finished stays joinable until Join, so a new load needs that call first.
    // It also means that no thread is using the fields set below.
    if (worker_.joinable() || selected.empty())
        return false;
    path_ = std::move(path);
    unitType_ = unitType;
    selected_ = std::move(selected);
    others_ = std::move(others);
    done_ = false;
    succeeded_ = false;
    messagesSent_ = 0;
    messagesResent_ = 0;
    // Set before the thread exists: the worker would otherwise find the flag clear and give up, or
    // a Stop right after the start could be overwritten.
    running_ = true;
    worker_ = platform::StartThread([this] { Run(); }, platform::ThreadPriority::AboveNormal);
    return true;
}

void CDEVSoftwareLoad::Stop()
{
    running_ = false;
    // Taken so that a worker about to wait sees the flag or the wake-up, never neither.
    std::lock_guard lock(mutex_);
    acknowledged_.notify_all();
}

void CDEVSoftwareLoad::Join()
{
    if (worker_.joinable())
        worker_.join();
}

void CDEVSoftwareLoad::Run()
{
    // Devices that are too old do not keep the others from being loaded; they only keep the result
    // from being a success.
    const bool everyChosenTakesPart = std::none_of(selected_.begin(), selected_.end(),
                                                   [](const SoftwareLoadDevice& d) { return d.tooOld; });
    if (SelectDevices()) {
        sequence_ = 1;
        lastPercent_ = 100;
        queue_.clear();
        queueBytes_ = 0;
        unacknowledged_.clear();
        packetRefused_ = false;
        FirmwareLoaderCore core;
        bool more = core.LoaderStart(
            path_,
            [this](int kind, std::span<const std::uint8_t> packet, int percent) {
                SendRecord(kind, packet, percent);
            },
            [this](const std::string& text) { Status(text); });
        // The packet callback returns nothing, so SendRecord reports a refused packet through
        // packetRefused_, tested before each further step.
        while (more && running_ && !packetRefused_)
            more = core.LoaderStep();
        if (!running_ || packetRefused_) {
            core.LoaderAbort();
        } else if (core.Completed()) {
            // The end is acknowledged like any other message: only then did the devices take it.
            SendQueued(true);
            // SendQueued clears running_ when acknowledgements are missing, so the flag also tells
            // whether the final message was accepted.
            succeeded_ = running_ && everyChosenTakesPart;
        }
    }
    running_ = false;
    // Set last, so that a thread that sees Done also reads the final value of Succeeded.
    done_ = true;
}

bool CDEVSoftwareLoad::SelectDevices()
{
    {
        std::lock_guard lock(mutex_);
        awaited_.clear();
        acknowledgements_.clear();
        waitingForAck_ = false;
        // A set counts a device listed twice once, as its acknowledgements are counted.
        for (const SoftwareLoadDevice& device : selected_)
            if (!device.tooOld)
                awaited_.insert(device.id);
        if (awaited_.empty())
            return false;
    }
    // Chosen devices are told to take part before the others are told to stay out. One missing
    // answer from either group ends the load before any data is sent.
    for (bool take : {true, false})
        for (const SoftwareLoadDevice& device : take ? selected_ : others_) {
            if (device.tooOld)
                continue;
            if (!running_ || !link_.Select(device, take, waits_.selection))
                return false;
        }
    return true;
}

void CDEVSoftwareLoad::SendRecord(int kind, std::span<const std::uint8_t> packet, int percent)
{
    if (percent != lastPercent_) {
        Status(Format("Loading...%d%%", percent));
        lastPercent_ = percent;
    }
    // A packet too long for one message cannot reach the devices whole.
    if (packet.size() + 1 + kMessageOverhead > DeviceMessage::kMaxPayload) {
        Status("Input file data is invalid");
        packetRefused_ = true;
        return;
    }
    if (kind == FirmwareLoaderCore::kDataPacket) {
        // With 60 bytes queued, a packet of 40 would make 100, above the limit of 99: the 60 go
        // out first and the packet starts a new queue, counted as 41 with its length byte.
        if (!queue_.empty() && queueBytes_ + packet.size() > kSoftwareQueueLimit)
            SendQueued(false);
        queue_.emplace_back(packet.begin(), packet.end());
        queueBytes_ += packet.size() + 1;
    } else if (kind == FirmwareLoaderCore::kErasePacket) {
        queue_.emplace_back(packet.begin(), packet.end());
        queueBytes_ += packet.size() + 1;
        // Blocks until every awaited device has acknowledged the erase, so no later data packet is
        // sent before that.
        SendQueued(true);
    }
}

void CDEVSoftwareLoad::Broadcast(const std::vector<std::uint8_t>& payload)
{
    link_.Broadcast(kMsgLoaderData, pcHandle_, payload);
    ++messagesSent_;
}

void CDEVSoftwareLoad::SendQueued(bool ackRequested)
{
    // After 39 messages without a request, the 40th asks for one, which bounds what is kept for
    // sending again.
    if (unacknowledged_.size() >= kSoftwareMaxUnacknowledged)
        ackRequested = true;
    const std::uint32_t sequence = sequence_++;
    std::vector<std::uint8_t> message = PackSoftwareMessage(sequence, ackRequested, unitType_, queue_);
    queue_.clear();
    queueBytes_ = 0;
    if (ackRequested) {
        // Prepared before the message goes out, so that no answer comes too soon to count.
        std::lock_guard lock(mutex_);
        waitingForAck_ = true;
        lastSent_ = sequence;
        acknowledgements_.clear();
    }
    unacknowledged_.push_back(std::move(message));
    Broadcast(unacknowledged_.back());
    if (!ackRequested)
        return;
    bool acknowledged = false;
    // With the default waits, the worker waits 5 seconds, sends again, waits, sends again and
    // waits a last time: two repeats and at most about 15 seconds of waiting. The repeats keep
    // their sequence numbers, so lastSent_ still matches and answers already recorded go on
    // counting.
    for (int wait = 1;; ++wait) {
        acknowledged = WaitForAcknowledgements(waits_.ackWait);
        if (acknowledged || !running_ || wait >= waits_.ackWaits)
            break;
        // Every message since the last acknowledged one again, in the order sent: a device that
        // missed one takes it now.
        for (const auto& resend : unacknowledged_) {
            Broadcast(resend);
            ++messagesResent_;
        }
    }
    {
        std::lock_guard lock(mutex_);
        waitingForAck_ = false;
    }
    unacknowledged_.clear();
    if (!acknowledged)
        running_ = false;
}

// The caller must hold mutex_. Comparing sizes is enough because OnLoaderAck inserts only ids
// found in awaited_.
bool CDEVSoftwareLoad::AllAcknowledged() const
{
    return acknowledgements_.size() == awaited_.size();
}

bool CDEVSoftwareLoad::WaitForAcknowledgements(std::chrono::milliseconds wait)
{
    std::unique_lock lock(mutex_);
    // The condition is tested under the lock before sleeping and after each wake-up, so an answer
    // that came before the wait is not missed.
    acknowledged_.wait_for(lock, wait, [this] { return AllAcknowledged() || !running_; });
    return AllAcknowledged();
}

void CDEVSoftwareLoad::OnLoaderAck(std::span<const std::uint8_t> payload)
{
    constexpr std::size_t kAckBytes = 13;
    if (payload.size() < kAckBytes)
        return;
    DeviceId id;
    std::copy_n(payload.begin(), id.size(), id.begin());
    // The request bit is masked off because lastSent_ is stored without it.
    const std::uint32_t sequence = wire::GetBe32(payload.data() + 8) & ~kSoftwareAckRequested;
    std::lock_guard lock(mutex_);
    // Only an answer to the message now awaited counts, and only from a device that takes part.
    if (!waitingForAck_ || sequence != lastSent_ || !awaited_.count(id))
        return;
    acknowledgements_.insert(id);
    if (AllAcknowledged())
        acknowledged_.notify_all();
}

}  // namespace korvalin
