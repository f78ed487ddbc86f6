#include "comms/ChildLink.h"

#include "platform/WireBytes.h"
#include "platform/ChildProcess.h"

#include <algorithm>
#include <cerrno>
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

ChildLink::ChildLink(int inputFd, int outputFd) : input_(inputFd), output_(outputFd)
{
    reader_ = std::make_unique<FrameReader>(input_, kMaxOutgoingFrameBody, &stop_);
}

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

bool ChildLink::ReadWhole()
{
    // The program announces each write once it is whole in the pipe; a program that has gone
    // closes our input instead.
    while (!events_[kToProcessToRead]->Wait(100ms))
        if (platform::WaitReadable(input_, 0ms))
            break;
    // Every frame of the write, and whatever else is waiting, before the program hears that
    // it may write again.
    ReadWrite write;
    bool whole = true;
    do {
        std::size_t length = 0;
        if (reader_->Read(body_.data(), length) != FrameReader::Result::Frame) {
            whole = false;
            break;
        }
        if (length < kFrameWordsBytes)
            continue;  // too short to hold its two words
        std::uint8_t head[6];
        std::copy_n(body_.data() + 4, 4, head);
        wire::PutLe16(head + 4, static_cast<std::uint16_t>(length - kFrameWordsBytes));
        write.bytes.insert(write.bytes.end(), head, head + sizeof head);
        write.bytes.insert(write.bytes.end(), body_.begin() + kFrameWordsBytes, body_.begin() + static_cast<long>(length));
    } while (reader_->HoldsBytes() || platform::WaitReadable(input_, 0ms));
    if (whole) {
        events_[kToProcessToRead]->Reset();
        events_[kToProcessRead]->Set();
    }
    if (!write.bytes.empty()) {
        readBytes_ += write.bytes.size();
        read_.push_back(std::move(write));
    }
    return whole;
}

bool ChildLink::ReadFrame(std::uint32_t& word2, std::vector<std::uint8_t>& payload)
{
    // With nothing waiting, wait for the next write; else take one the program has announced
    // meanwhile now (its bytes are there: an announcement can outlast a write read early),
    // unless the devices are far behind.
    auto announced = [this] {
        return events_[kToProcessToRead]->IsSet() && readBytes_ < kMostReadAhead && platform::WaitReadable(input_, 0ms);
    };
    while (!inputEnded_ && (read_.empty() || announced())) {
        inputEnded_ = !ReadWhole();
        if (!read_.empty())
            break;
    }
    if (read_.empty())
        return false;
    ReadWrite& write = read_.front();
    const std::uint8_t* frame = write.bytes.data() + write.at;
    word2 = wire::GetLe32(frame);
    const std::size_t length = wire::GetLe16(frame + 4);
    payload.assign(frame + 6, frame + 6 + length);
    write.at += 6 + length;
    if (write.at == write.bytes.size()) {
        readBytes_ -= write.bytes.size();
        read_.pop_front();
    }
    return true;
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
