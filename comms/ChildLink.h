#pragma once

#include "online/DeviceMessage.h"
#include "online/LinkFrame.h"
#include "platform/NamedEvent.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace korvalin::comms {

/// @brief The communications process's end of the link: frames from standard input and to
/// standard output, paced by the four named events the program created.
///
/// Reading runs on the caller's thread: each write of the program is taken off the pipe whole,
/// and the program told that it was read, before a frame of it is handled; a write announced
/// while frames of earlier ones wait is taken at once, between two frames, so the program's
/// wait before its next write covers the reading, not the devices' work over the frames before
/// (`ReadFrame`). The frames are handed out where they were read, so reading ahead costs no
/// copy of its own. Frames to the program go through a writer
/// thread so that reading never waits for the program to take a frame; when nothing is waiting
/// and the program has read the previous frame, a frame is written at once on the sender's
/// thread.
class ChildLink {
public:
    ChildLink(int inputFd, int outputFd);
    ~ChildLink();
    ChildLink(const ChildLink&) = delete;
    ChildLink& operator=(const ChildLink&) = delete;

    /// Opens the events named by the prefix in the environment; false with `error` set.
    bool Open(std::string& error);
    /// Tells the program that frames can be sent (its start waits for this).
    void SignalReady();

    /// Waits for the next frame from the program; false once its input has ended and every
    /// frame read before has been taken.
    bool ReadFrame(std::uint32_t& word2, std::vector<std::uint8_t>& payload);

    void SendDeviceMessage(const DeviceMessage& message);
    void SendStatus(std::uint32_t code);
    void SendErrorReport(const std::string& text);
    /// Queues a frame to endpoint `endpoint` (0 device messages, 1 status, -1 both); a frame
    /// longer than the program takes is dropped.
    void Send(std::uint32_t endpoint, std::uint32_t word2, std::span<const std::uint8_t> payload);
    /// Queues bytes exactly as given, as one paced write (for test programs that misbehave).
    void SendBytes(std::vector<std::uint8_t> bytes);
    /// Waits until every queued frame is written or `timeout` passes.
    bool Flush(std::chrono::milliseconds timeout);

private:
    enum EventIndex { kToProcessToRead, kToProcessRead, kFromProcessToRead, kFromProcessRead, kEventCount };

    /// Reads one write of the program whole after the frames waiting; false when the input
    /// ended (its end, a frame of length 0 or one too long).
    bool ReadWhole();
    /// Makes room for at least `bytes` more after what was read, dropping what was handled.
    void MakeRoom(std::size_t bytes);
    void WriterThread();
    void WriteLocked(const std::vector<std::uint8_t>& bytes);

    int input_;
    int output_;
    std::array<std::unique_ptr<platform::NamedEvent>, kEventCount> events_;
    std::atomic<bool> stop_{false};

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<std::uint8_t>> pending_;
    bool broken_ = false;
    std::thread writer_;

    // The program's frames as they came off the pipe (each its length, its two words and its
    // payload), handed out where they lie: the next from `at_`, whole ones up to `whole_`, bytes
    // read up to `end_` (a frame still coming); the vector's size is the room.
    std::vector<std::uint8_t> in_;
    std::size_t at_ = 0;
    std::size_t whole_ = 0;
    std::size_t end_ = 0;
    bool inputEnded_ = false;
};

}  // namespace korvalin::comms
