/*
 * Plays the receiving end of a flash download and answers scripted test messages, sending through
 * the callback passed with each call. A loader frame is unwrapped, dispatched on its command byte
 * and answered in a framed reply; record packets go on to ProgramRecord, which checks them and
 * changes the flash. Erasing and programming share the flash bytes and the erased marks, so a
 * sector must be erased before its records arrive if the data are to be kept as sent.
 * ApplyLoaderKey fills in the behaviour beforehand, including the faults put into the answers.
 */
#include "comms/LoaderResponder.h"

#include "loader/SRecord.h"
#include "platform/WireBytes.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace korvalin::comms {

namespace {
constexpr std::uint8_t kFrameStart = 0xF0;
constexpr std::uint8_t kFrameEnd = 0xF7;
constexpr std::uint8_t kSearch = 0x06;
constexpr std::uint8_t kAsk = 0x01;
constexpr std::uint8_t kAskSerial = 0x40;
constexpr std::uint8_t kEraseCode = 0x18;
constexpr std::uint8_t kAck = 0x19;
constexpr std::uint8_t kRecord = 0x1A;
constexpr std::uint8_t kProgramming = 0x1B;
constexpr std::uint8_t kCodeIncomplete = 2;
constexpr std::uint8_t kCodeChecksum = 3;
constexpr std::uint8_t kCodeFirstAfterStart = 5;
constexpr std::uint32_t kValueReport = 0x1111;

// Base 0 lets the prefix choose the notation: "26", "0x1A" and "032" all give 26. A number too
// large for the type comes back as the largest value, which the limit then refuses; trailing
// characters are refused too.
bool ParseNumber(const std::string& word, unsigned long long limit, unsigned long long& out)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    out = std::strtoull(word.c_str(), &end, 0);
    return *end == '\0' && out <= limit;
}

std::vector<std::string> Words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}
}  // namespace

bool ApplyLoaderKey(LoaderBehaviour& behaviour, const std::string& key, const std::string& value)
{
    unsigned long long number = 0;
    if (key == "image") {
        behaviour.imagePath = value;
        return true;
    }
    if (key == "answer" || key == "unsolicited") {
        auto words = Words(value);
        std::vector<unsigned long long> numbers;
        for (const auto& word : words) {
            if (!ParseNumber(word, 0xFFFFFFFFull, number))
                return false;
            numbers.push_back(number);
        }
        if (key == "answer") {
            if (numbers.size() < 2)
                return false;
            // Built aside and added only when every byte has been accepted, so a refused line
            // leaves the table as it was. "0x20 0x21 1 2" answers type 32 with type 33 and the
            // bytes 01 02.
            LoaderBehaviour::Answer answer{static_cast<std::uint32_t>(numbers[0]), static_cast<std::uint32_t>(numbers[1]), {}};
            for (std::size_t i = 2; i < numbers.size(); ++i) {
                if (numbers[i] > 0xFF || answer.payload.size() >= 240)
                    return false;
                answer.payload.push_back(static_cast<std::uint8_t>(numbers[i]));
            }
            behaviour.answers.push_back(std::move(answer));
            return true;
        }
        if (numbers.size() != 3 || numbers[2] > 0xFFFF)
            return false;
        std::vector<std::uint8_t> report(10);
        wire::PutBe32(report.data(), static_cast<std::uint32_t>(numbers[0]));
        wire::PutBe32(report.data() + 4, static_cast<std::uint32_t>(numbers[1]));
        wire::PutBe16(report.data() + 8, static_cast<std::uint16_t>(numbers[2]));
        behaviour.unsolicited.push_back(std::move(report));
        return true;
    }
    if (!ParseNumber(value, 0xFFFFFFFFull, number))
        return false;
    if (key == "unit" && number <= 0xFFFF)
        behaviour.unitType = static_cast<std::uint16_t>(number);
    else if (key == "silent")
        behaviour.silent = number != 0;
    else if (key == "idbytes" && number <= 0xFFFF)
        behaviour.idBytes = static_cast<std::uint16_t>(number);
    else if (key == "progerror" && number <= 0xFF)
        behaviour.programmingCode = static_cast<std::uint8_t>(number);
    else if (key == "eraseerror" && number <= 0xFF)
        behaviour.eraseCode = static_cast<std::uint8_t>(number);
    else if (key == "nak" && number <= 0xFF)
        behaviour.nakCode = static_cast<std::uint8_t>(number);
    else if (key == "delay" && number <= 60000)
        behaviour.delayMs = static_cast<std::uint32_t>(number);
    else if (key == "at" && number >= 1)
        behaviour.faultAt = static_cast<std::uint32_t>(number);
    else if (key == "times")
        behaviour.faultTimes = static_cast<std::uint32_t>(number);
    else
        return false;
    return true;
}

// unitType_ is worked out from the member, because the parameter has been moved from by then. This
// relies on behaviour_ being declared before unitType_ in the class.
LoaderResponder::LoaderResponder(LoaderBehaviour behaviour, std::uint16_t typeCode, std::array<std::uint8_t, 8> serial)
    : behaviour_(std::move(behaviour)), unitType_(behaviour_.unitType ? behaviour_.unitType : typeCode), serial_(serial)
{
}

std::span<const std::uint8_t> LoaderResponder::Flash() const
{
    // Reading must not allocate a device's own flash, so untouched devices share one constant
    // block of zeros. A span taken before the first erase or write stays on that block and does
    // not show later changes.
    if (!flash_.empty())
        return flash_;
    static const std::vector<std::uint8_t> untouched(kFlashBytes, 0);
    return untouched;
}

std::vector<std::uint8_t>& LoaderResponder::Written()
{
    if (flash_.empty())
        flash_.assign(kFlashBytes, 0);
    return flash_;
}

bool LoaderResponder::SectorErased(int sector) const
{
    return sector >= 0 && sector < static_cast<int>(erased_.size()) && erased_[static_cast<std::size_t>(sector)];
}

void LoaderResponder::Reply(const std::vector<std::uint8_t>& frame, const Send& send) const
{
    // The length prefix is little-endian and does not count itself: an acknowledge with code 0
    // goes out as 04 00 00 00 F0 19 00 F7.
    std::vector<std::uint8_t> payload(4 + frame.size());
    wire::PutLe32(payload.data(), static_cast<std::uint32_t>(frame.size()));
    std::copy(frame.begin(), frame.end(), payload.begin() + 4);
    send(12, payload);
}

void LoaderResponder::Acknowledge(std::uint8_t code, const Send& send) const
{
    Reply({kFrameStart, kAck, code, kFrameEnd}, send);
}

void LoaderResponder::OnLoaderFrame(std::span<const std::uint8_t> payload, const Send& send)
{
    if (behaviour_.silent || payload.size() < 4)
        return;
    std::uint32_t count = wire::GetLe32(payload.data());
    auto frame = payload.subspan(4);
    if (count < frame.size())
        frame = frame.first(count);
    if (frame.size() < 3 || frame.front() != kFrameStart || frame.back() != kFrameEnd)
        return;

    switch (frame[1]) {
    case kSearch:
        // The unit type travels as two decimal halves: 4760 is sent as 47 and 60, 773 as 7 and 73.
        if (frame.size() == 4 && frame[2] == kAsk)
            Reply({kFrameStart, kSearch, 2, static_cast<std::uint8_t>(unitType_ / 100), static_cast<std::uint8_t>(unitType_ % 100),
                   0, kFrameEnd},
                  send);
        else if (frame.size() == 4 && frame[2] == kAskSerial)
            Reply({kFrameStart, kSearch, 0x41, serial_[2], serial_[3], serial_[4], serial_[5], serial_[6], serial_[7], kFrameEnd}, send);
        return;
    case kProgramming:
        // Restarts the packet count that the fault window refers to; flash contents and erased
        // marks stay.
        packets_ = 0;
        Acknowledge(behaviour_.programmingCode, send);
        return;
    case kEraseCode:
        if (frame.size() == 4 && behaviour_.eraseCode == 0)
            EraseSector(frame[2]);
        Acknowledge(frame.size() == 4 ? behaviour_.eraseCode : kCodeIncomplete, send);
        return;
    case kRecord: {
        ++packets_;
        // With faultAt 3 and faultTimes 2, packets 3 and 4 are faulty. The first comparison is
        // needed because the unsigned difference wraps for an earlier packet; subtracting avoids a
        // sum that could overflow when faultTimes is very large.
        bool faulty = packets_ >= behaviour_.faultAt && packets_ - behaviour_.faultAt < behaviour_.faultTimes;
        if (faulty && behaviour_.delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(behaviour_.delayMs));
        if (faulty && behaviour_.nakCode != 0 && behaviour_.nakCode != kCodeFirstAfterStart) {
            Acknowledge(behaviour_.nakCode, send);
            return;
        }
        std::uint8_t code = ProgramRecord(frame.subspan(2, frame.size() - 3));
        // Code 5 replaces only a success: a record that ProgramRecord refused keeps its own code.
        Acknowledge(code == 0 && faulty && behaviour_.nakCode == kCodeFirstAfterStart ? kCodeFirstAfterStart : code, send);
        return;
    }
    default:
        return;
    }
}

void LoaderResponder::EraseSector(int sector)
{
    if (sector < 0 || sector >= static_cast<int>(erased_.size()))
        return;
    // The upper bound serves as an exclusive end, so a sector starts where the one below it stops.
    std::uint32_t low = sector == 0 ? 0 : FlashSectorUpperBound(sector - 1);
    std::vector<std::uint8_t>& flash = Written();
    std::fill(flash.begin() + low, flash.begin() + FlashSectorUpperBound(sector), std::uint8_t{0xFF});
    erased_[static_cast<std::size_t>(sector)] = true;
}

std::uint8_t LoaderResponder::ProgramRecord(std::span<const std::uint8_t> record)
{
    // The count byte covers address, data and checksum, so a record is count + 3 bytes long: "S",
    // "1", 04 00 10 AB 40 has count 4 and 7 bytes.
    if (record.size() < 4 || record[0] != 'S' || record.size() != static_cast<std::size_t>(record[2]) + 3)
        return kCodeIncomplete;
    // Sums from the count byte to the last data byte; the checksum is the complement of the sum's
    // low byte. For 04 00 10 AB the sum is 0xBF, so the checksum must be 0x40.
    unsigned sum = 0;
    for (std::size_t i = 2; i + 1 < record.size(); ++i)
        sum += record[i];
    if (static_cast<std::uint8_t>(255 - (sum & 0xFF)) != record.back())
        return kCodeChecksum;
    const char type = static_cast<char>(record[1]);
    if (type == '8' || type == '9') {
        WriteImage();
        return 0;
    }
    if (type != '1' && type != '2')
        return 0;
    const std::size_t addressBytes = type == '1' ? 2 : 3;
    if (record.size() < 4 + addressBytes)
        return kCodeIncomplete;
    std::uint32_t address = 0;
    for (std::size_t i = 0; i < addressBytes; ++i)
        address = (address << 8) | record[3 + i];
    for (std::size_t i = 3 + addressBytes; i + 1 < record.size(); ++i, ++address) {
        if (address >= kFlashBytes)
            continue;  // beyond the flash: nothing to program
        // Looked up for each byte, because a record may run across a sector boundary.
        if (!SectorErased(FlashSectorOf(address)))
            ++unerasedWrites_;
        // The AND can clear bits but not set them: 0x3C over an erased 0xFF gives 0x3C, over 0x00
        // it stays 0x00.
        Written()[address] &= record[i];
    }
    return 0;
}

void LoaderResponder::WriteImage() const
{
    if (behaviour_.imagePath.empty())
        return;
    std::ofstream out(behaviour_.imagePath, std::ios::binary | std::ios::trunc);
    const std::span<const std::uint8_t> flash = Flash();
    out.write(reinterpret_cast<const char*>(flash.data()), static_cast<std::streamsize>(flash.size()));
}

bool LoaderResponder::OnScriptMessage(std::uint32_t type, const Send& send)
{
    std::vector<const LoaderBehaviour::Answer*> matching;
    for (const auto& answer : behaviour_.answers)
        if (answer.requestType == type)
            matching.push_back(&answer);
    if (matching.empty())
        return false;
    // True although nothing is sent: the table has an answer for this type, so the message counts
    // as taken and the caller does not pass it on.
    if (behaviour_.silent)
        return true;
    for (const auto& report : behaviour_.unsolicited)
        send(kValueReport, report);
    std::size_t& turn = answerTurn_[type];
    // Each request type keeps its own turn. With two answers, successive requests get the first,
    // the second, then the second again.
    const LoaderBehaviour::Answer& answer = *matching[std::min(turn, matching.size() - 1)];
    ++turn;
    send(answer.replyType, answer.payload);
    return true;
}

}  // namespace korvalin::comms
