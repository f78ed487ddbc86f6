#include "comms/ChildLink.h"

#include "platform/WireBytes.h"
#include "platform/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <unistd.h>

namespace korvalin::comms {

namespace {
using namespace std::chrono_literals;

// Frames read ahead of the devices and not yet handled, at most: beyond it the program waits,
// and is told its write was not taken when the devices fall that far behind.
constexpr std::size_t kMostReadAhead = 64 * kLinkWriteBytes;

bool WriteAll(int fd, const std::uint8_t* data, std::size_t length)
{
    while (length > 0) {
        ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}
}  // namespace

ChildLink::ChildLink(int inputFd, int outputFd) : input_(inputFd), output_(outputFd) {}

ChildLink::~ChildLink()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (writer_.joinable())
        writer_.join();
}

bool ChildLink::Open(std::string& error)
{
    static constexpr const char* kNames[kEventCount] = {kEventKVtoCommsDataToRead, kEventKVtoCommsDataRead,
                                                        kEventCommsToKVDataToRead, kEventCommsToKVDataRead};
    const char* prefix = std::getenv(kLinkEventsVariable);
    for (int i = 0; i < kEventCount; ++i) {
        events_[i] = platform::NamedEvent::Open(std::string(prefix ? prefix : "") + kNames[i], &error);
        if (!events_[i])
            return false;
    }
    writer_ = std::thread([this] { WriterThread(); });
    return true;
}

void ChildLink::SignalReady()
{
    events_[kToProcessRead]->Set();
}

void ChildLink::MakeRoom(std::size_t bytes)
{
    // What was handled goes when moving the rest costs no more than what goes: each byte is
    // moved about once, however far the devices are behind.
    if (at_ > 0 && (at_ == end_ || at_ >= end_ - at_)) {
        std::memmove(in_.data(), in_.data() + at_, end_ - at_);
        whole_ -= at_;
        end_ -= at_;
        at_ = 0;
    }
    if (in_.size() - end_ < bytes)
        in_.resize(std::max(in_.size() * 2, end_ + bytes));
}

bool ChildLink::ReadWhole()
{
    // The program announces each write once it is whole in the pipe; a program that has gone
    // closes our input instead.
    while (!events_[kToProcessToRead]->Wait(100ms))
        if (platform::WaitReadable(input_, 0ms))
            break;
    // Every frame of the write, and whatever else is waiting, before the program hears that
    // it may write again; the frames stay where they were read.
    for (;;) {
        MakeRoom(kLinkWriteBytes);
        const long count = platform::ReadPipe(input_, in_.data() + end_, in_.size() - end_, &stop_);
        if (count <= 0)
            return false;
        end_ += static_cast<std::size_t>(count);
        while (end_ - whole_ >= kFrameLengthBytes) {
            const std::size_t length = wire::GetLe16(in_.data() + whole_);
            // A frame of length 0 ends the input, and so does one longer than any the program
            // writes: its boundary cannot be trusted.
            if (length == 0 || length > kMaxOutgoingFrameBody) {
                end_ = whole_;
                return false;
            }
            if (end_ - whole_ < kFrameLengthBytes + length)
                break;
            whole_ += kFrameLengthBytes + length;
        }
        if (whole_ == end_ && !platform::WaitReadable(input_, 0ms))
            break;
    }
    events_[kToProcessToRead]->Reset();
    events_[kToProcessRead]->Set();
    return true;
}

bool ChildLink::ReadFrame(std::uint32_t& word2, std::vector<std::uint8_t>& payload)
{
    // With nothing waiting, wait for the next write; else take one the program has announced
    // meanwhile now (its bytes are there: an announcement can outlast a write read early),
    // unless the devices are far behind.
    auto announced = [this] {
        return events_[kToProcessToRead]->IsSet() && whole_ - at_ < kMostReadAhead && platform::WaitReadable(input_, 0ms);
    };
    for (;;) {
        while (!inputEnded_ && (at_ == whole_ || announced())) {
            inputEnded_ = !ReadWhole();
            if (at_ != whole_)
                break;
        }
        if (at_ == whole_)
            return false;
        const std::uint8_t* frame = in_.data() + at_;
        const std::size_t length = wire::GetLe16(frame);
        at_ += kFrameLengthBytes + length;
        if (length < kFrameWordsBytes)
            continue;  // too short to hold its two words
        word2 = wire::GetLe32(frame + kFrameLengthBytes + 4);
        payload.assign(frame + kFrameLengthBytes + kFrameWordsBytes, frame + kFrameLengthBytes + length);
        return true;
    }
}

void ChildLink::SendDeviceMessage(const DeviceMessage& message)
{
    Send(0, kFrameDeviceMessage, message.Bytes());
}

void ChildLink::SendStatus(std::uint32_t code)
{
    std::uint8_t bytes[4];
    wire::PutLe32(bytes, code);
    Send(1, kFrameStatusCode, bytes);
}

void ChildLink::SendErrorReport(const std::string& text)
{
    auto size = std::min(text.size(), kMaxIncomingFrameBody - kFrameWordsBytes);
    Send(1, kFrameErrorReport, {reinterpret_cast<const std::uint8_t*>(text.data()), size});
}

void ChildLink::Send(std::uint32_t endpoint, std::uint32_t word2, std::span<const std::uint8_t> payload)
{
    // The program takes at most 256 bytes after the length and drops the link on a longer
    // frame, so a message that does not fit is not sent at all.
    if (kFrameWordsBytes + payload.size() > kMaxIncomingFrameBody)
        return;
    EncodedFrame frame = EncodeFrame(endpoint, word2, payload);
    if (frame.size > 0)
        SendBytes(std::vector<std::uint8_t>(frame.bytes.begin(), frame.bytes.begin() + static_cast<long>(frame.size)));
}

void ChildLink::SendBytes(std::vector<std::uint8_t> bytes)
{
    std::lock_guard lock(mutex_);
    if (broken_)
        return;
    // Straight out when nothing is waiting ahead of it and the program took the last frame.
    if (pending_.empty() && events_[kFromProcessRead]->IsSet()) {
        WriteLocked(bytes);
        return;
    }
    pending_.push_back(std::move(bytes));
    changed_.notify_all();
}

void ChildLink::WriteLocked(const std::vector<std::uint8_t>& bytes)
{
    events_[kFromProcessRead]->Reset();
    if (!WriteAll(output_, bytes.data(), bytes.size()))
        broken_ = true;
    events_[kFromProcessToRead]->Set();
}

void ChildLink::WriterThread()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stop_ || !pending_.empty(); });
        if (stop_)
            return;
        // Only this thread and the fast path (which needs an empty queue) write, so the front
        // stays ours while we wait for the program without the lock.
        lock.unlock();
        while (!events_[kFromProcessRead]->Wait(100ms))
            if (stop_)
                return;
        lock.lock();
        WriteLocked(pending_.front());
        pending_.pop_front();
        if (broken_)
            pending_.clear();
        changed_.notify_all();
    }
}

bool ChildLink::Flush(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return pending_.empty(); });
}

}  // namespace korvalin::comms
