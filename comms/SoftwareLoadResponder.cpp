/*
 * Plays the receiving end of a software load: OnSelect starts the counting, OnData checks a
 * message, takes it if it is next in sequence and passes its records to the flash. expected_ is
 * the next sequence number to take, while received_ counts arrivals, repeats included, and drives
 * the two requested faults. Data is ignored until a select with this device's id and a 1 has come;
 * a reboot message is obeyed even without one.
 */
#include "comms/SoftwareLoadResponder.h"

#include "online/DeviceMessageTypes.h"
#include "platform/WireBytes.h"

#include <algorithm>
#include <cstdlib>

namespace korvalin::comms {

namespace {
constexpr std::uint32_t kAckRequested = 0x80000000u;
constexpr std::uint32_t kReboot = 0xFFFFFFFFu;
constexpr std::uint8_t kPacketStart = 0xF0;
constexpr std::uint8_t kPacketEnd = 0xF7;
constexpr std::uint8_t kPacketErase = 0x18;
constexpr std::uint8_t kData = 0x1A;

// The last two bytes hold the sum, so the loop stops before them. The message needs at least two
// bytes, which OnData checks first.
bool SumMatches(std::span<const std::uint8_t> message)
{
    unsigned sum = 0;
    for (std::size_t i = 0; i + 2 < message.size(); ++i)
        sum += message[i];
    return static_cast<std::uint16_t>(sum) == wire::GetBe16(message.data() + message.size() - 2);
}
}  // namespace

bool ApplySoftwareKey(SoftwareLoadBehaviour& behaviour, const std::string& key, const std::string& value)
{
    if (key != "swstopat" && key != "swdamaged")
        return false;
    char* end = nullptr;
    // Base 0 also takes hexadecimal and octal: "0x10" is 16 and "010" is 8.
    const unsigned long number = std::strtoul(value.c_str(), &end, 0);
    if (value.empty() || *end != '\0' || number < 1 || number > 0xFFFFFFFFul)
        return false;
    (key == "swstopat" ? behaviour.stopAt : behaviour.damagedAt) = static_cast<std::uint32_t>(number);
    return true;
}

SoftwareLoadResponder::SoftwareLoadResponder(SoftwareLoadBehaviour behaviour, LoaderResponder& flash,
                                             std::uint16_t unitType, std::array<std::uint8_t, 8> id)
    : behaviour_(behaviour), flash_(flash), unitType_(unitType), id_(id)
{
}

void SoftwareLoadResponder::OnSelect(std::span<const std::uint8_t> payload, const Send& send)
{
    if (payload.size() < id_.size() + 1 || !std::equal(id_.begin(), id_.end(), payload.begin()))
        return;
    selected_ = payload[id_.size()] == 1;
    stopped_ = false;
    expected_ = 1;
    received_ = 0;
    send(kMsgHandleAck, {});
}

// expected_ stays as it is, so MessagesTaken still answers for the ended load until the next
// select.
void SoftwareLoadResponder::Reboot()
{
    selected_ = false;
    stopped_ = false;
    ++reboots_;
}

void SoftwareLoadResponder::OnData(std::span<const std::uint8_t> message, const Send& send)
{
    // Sequence, unit type and sum at least; the sum covers everything before it.
    if (message.size() < 8 || !SumMatches(message) || wire::GetBe16(message.data() + 4) != unitType_)
        return;
    const std::uint32_t sequence = wire::GetBe32(message.data());
    if (sequence == kReboot) {
        if (message.size() == 8)
            Reboot();
        return;
    }
    if (!selected_ || stopped_ || message.size() < 9)
        return;
    ++received_;
    if (behaviour_.stopAt != 0 && received_ >= behaviour_.stopAt) {
        stopped_ = true;
        return;
    }
    if (received_ == behaviour_.damagedAt)
        return;
    // The records must fill the message exactly.
    std::vector<std::span<const std::uint8_t>> records;
    std::size_t at = 7;
    for (int count = message[6]; count > 0; --count) {
        // A record is a length byte and that many bytes. In a message of 14 bytes, a record of
        // length 4 at 7 ends at 12, where the sum starts, so it fits.
        if (at >= message.size() - 2 || at + 1 + message[at] > message.size() - 2)
            return;
        records.push_back(message.subspan(at + 1, message[at]));
        at += 1 + message[at];
    }
    if (at != message.size() - 2)
        return;
    const std::uint32_t number = sequence & ~kAckRequested;
    if (number > expected_)
        return;  // a message before it is missing: it waits for the resend
    if (number == expected_) {
        ++expected_;
        for (std::span<const std::uint8_t> packet : records) {
            if (packet.size() < 3 || packet.front() != kPacketStart || packet.back() != kPacketEnd)
                continue;
            if (packet[1] == kPacketErase && packet.size() == 4)
                flash_.EraseSector(packet[2]);
            else if (packet[1] == kData)
                flash_.ProgramRecord(packet.subspan(2, packet.size() - 3));
        }
    }
    // A repeat of a message already taken is not programmed again but is still acknowledged, so a
    // sender that missed the first answer can go on.
    if (sequence & kAckRequested) {
        std::vector<std::uint8_t> ack(id_.begin(), id_.end());
        ack.resize(13);
        wire::PutBe32(ack.data() + 8, number);
        send(kMsgLoaderAck, ack);
    }
}

}  // namespace korvalin::comms
