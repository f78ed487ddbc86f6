#pragma once

#include "online/CommsEndpoint.h"
#include "platform/ChildProcess.h"
#include "platform/NamedEvent.h"
#include "platform/Threading.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace korvalin {

/// @brief How a program's build of the link behaves; the defaults are the designer's.
struct LinkOptions {
    /// Longest wait for the process's first ready signal; the start fails after it. Generous:
    /// comms starting on a busy machine is slow, not gone, and a start that gives up too early
    /// leaves the engineer offline for nothing; a process that never answers still cannot hang
    /// the designer.
    std::chrono::milliseconds startWait{20000};
    /// The program signals the process's ready event itself, so the start does not wait.
    bool presignalReady = false;
    /// Longest wait for the process to have read the previous write; the write is not made
    /// after it, and its sender is told (`Route` answers false).
    std::chrono::milliseconds frameWait{1000};
    /// Also creates the (unused) running event.
    bool createRunningEvent = true;
    platform::ThreadPriority readerPriority = platform::ThreadPriority::AboveNormal;
    /// Folder the process starts in; empty keeps the program's.
    std::string workingDirectory = "/";
    /// How long a stopping link waits for the process to end before it kills it.
    std::chrono::milliseconds exitGrace{2000};
    /// "NAME=value" entries the process gets besides the designer's own environment.
    std::vector<std::string> environment;
};

/// Why a running link failed on its own.
enum class LinkFailure { ProcessGone, OversizeFrame };

/// @brief The link endpoint (id 2): owns the communications process, the two pipes, the
/// pacing events and the reader thread; every message routed to it is written to the process.
///
/// The process is started by the constructor. The reader thread delivers the frames the
/// process writes to endpoints 0 and 1; a frame of length 0 ends it quietly, while a process
/// that goes away or a frame longer than 256 bytes ends it and is reported through the failure
/// handler (called on the reader thread). Destruction ends the process (killing it when it
/// does not end within its grace period), then stops the reader and closes the pipes; it never
/// waits without a limit, also when the process is frozen.
///
/// A write the process did not make room for in time is not made, and the route that asked
/// for it answers false. Once the link is lost (the process gone, a frame too long, a write
/// that broke off) every write fails at once, without waiting.
class CommsClient : public CommsEndpoint {
public:
    enum class StartOutcome { Started, CouldNotStart, NoAnswer };
    using FailureHandler = std::function<void(LinkFailure)>;

    /// `argv` is the program's words (argv[0] first); `program` is what is run.
    CommsClient(std::string program, std::vector<std::string> argv, LinkOptions options,
                std::shared_ptr<platform::Event> ready, FailureHandler onFailure);
    ~CommsClient() override;

    StartOutcome Outcome() const { return outcome_; }
    /// The system's text for a start that could not be made.
    const std::string& StartError() const { return startError_; }
    /// The prefix of this link's event names.
    const std::string& EventPrefix() const { return prefix_; }
    pid_t ProcessId() const { return child_.Pid(); }

    /// Writes one frame: word 2 is 0 for a device message and 1 for a raw message. While the
    /// routing thread gathers (`GatheredLinkWrites`), the frame joins the gathered ones instead.
    void Deliver(const CommsMessage& message) override { Take(message); }
    /// Deliver, saying whether the frame was written (or gathered).
    bool Take(const CommsMessage& message) override;
    /// Writes the run's frames from `at` as they stand, whole frames together up to a write's
    /// size, after what was gathered before; while the routing thread gathers, they join the
    /// gathered ones. `at` moves past every write made (or frame gathered).
    bool DeliverRun(const DeviceMessageRun& run, std::size_t& at) override;

    /// The link failed on its own: the process went, sent a frame too long, or a write broke
    /// off. Every write fails at once from then on.
    bool Lost() const { return lost_; }
    /// Whether a write now would be made at once: the process has read the write before and
    /// the link is not lost.
    bool TakesWrites() const { return readerStarted_ && !lost_ && events_[kToProcessRead]->IsSet(); }

    /// The link's ready event: set by status code 2, reset by code 3 and by every frame written.
    platform::Event& Ready() { return *ready_; }

private:
    enum EventIndex { kToProcessToRead, kToProcessRead, kFromProcessToRead, kFromProcessRead, kRunning, kEventCount };

    void StartCommsProcess(const std::string& program, const std::vector<std::string>& argv);
    bool CreateEvents();
    bool WaitForFirstReady();
    void PipeReaderThread();
    bool WriteGathered() override;
    /// Adds whole frames to what is gathered, writing what was gathered first when they would
    /// make it longer than one write; false, and nothing added, when that write failed.
    bool Gather(std::span<const std::uint8_t> frames);
    /// One paced write: waits for the process to have read the write before, then writes
    /// `size` bytes of whole frames. False, and nothing written, when the process did not take
    /// the write before in time or the link is lost.
    bool Write(const std::uint8_t* bytes, std::size_t size);
    /// Marks the link lost and reports it, once.
    void ReportLost(LinkFailure failure);

    LinkOptions options_;
    std::shared_ptr<platform::Event> ready_;
    FailureHandler onFailure_;
    platform::ChildProcess child_;
    std::array<std::unique_ptr<platform::NamedEvent>, kEventCount> events_;
    std::string prefix_;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> lost_{false};
    bool readerStarted_ = false;
    /// Frames gathered for one write; only touched while the endpoint registry is held.
    std::vector<std::uint8_t> gathered_;
    StartOutcome outcome_ = StartOutcome::CouldNotStart;
    std::string startError_;
};

}  // namespace korvalin
