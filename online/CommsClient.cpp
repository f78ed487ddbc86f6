#include "online/CommsClient.h"

#include "online/LinkFrame.h"
#include "platform/WireBytes.h"

#include <algorithm>

#include <unistd.h>

namespace korvalin {

namespace {
using namespace std::chrono_literals;

std::atomic<unsigned> g_linkCounter{0};

bool IsStopMessage(const CommsMessage& message)
{
    auto bytes = message.Bytes();
    return message.Kind() == 0 && bytes.size() == 4 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0;
}
}  // namespace

CommsClient::CommsClient(std::string program, std::vector<std::string> argv, LinkOptions options,
                         std::shared_ptr<platform::Event> ready, FailureHandler onFailure)
    : options_(std::move(options)), ready_(std::move(ready)), onFailure_(std::move(onFailure))
{
    if (!ready_)
        ready_ = std::make_shared<platform::Event>(true, true);
    ready_->Set();
    StartCommsProcess(program, argv);
}

CommsClient::~CommsClient()
{
    Retire();
    stop_ = true;
    // The process goes first: one that does not end in its grace period (stopped by a signal,
    // or stuck) is killed, so the reader never waits on a peer that will not answer. Every
    // wait of the reader is bounded as well, so the join below ends soon after.
    child_.Terminate(options_.exitGrace);
    if (reader_.joinable())
        reader_.join();
    child_.Stop(options_.exitGrace);
    // The events go last; their names vanish with them.
}

bool CommsClient::CreateEvents()
{
    static constexpr const char* kBaseNames[kEventCount] = {kEventKVtoCommsDataToRead, kEventKVtoCommsDataRead,
                                                            kEventCommsToKVDataToRead, kEventCommsToKVDataRead,
                                                            kEventRunning};
    // Names unique to this link, so that two programs (or two links) never share events. A
    // name left behind by a dead process with the same id is skipped.
    for (int attempt = 0; attempt < 64; ++attempt) {
        prefix_ = "kv" + std::to_string(::getpid()) + "-" + std::to_string(g_linkCounter++) + "-";
        bool made = true;
        for (int i = 0; i < kEventCount && made; ++i) {
            if (i == kRunning && !options_.createRunningEvent)
                continue;
            events_[i] = platform::NamedEvent::Create(prefix_ + kBaseNames[i], &startError_);
            made = events_[i] != nullptr;
        }
        if (made)
            return true;
        for (auto& event : events_)
            event.reset();
    }
    return false;
}

void CommsClient::StartCommsProcess(const std::string& program, const std::vector<std::string>& argv)
{
    stop_ = false;
    outcome_ = StartOutcome::CouldNotStart;
    if (!CreateEvents())
        return;
    if (options_.presignalReady)
        events_[kToProcessRead]->Set();
    // The process may write its first frame at once.
    events_[kFromProcessRead]->Set();

    platform::ChildProcessSpec spec;
    spec.program = program;
    spec.argv = argv;
    spec.workingDirectory = options_.workingDirectory;
    spec.environment = options_.environment;
    spec.environment.push_back(std::string(kLinkEventsVariable) + "=" + prefix_);
    if (!child_.Start(spec, startError_))
        return;

    readerStarted_ = true;
    reader_ = platform::StartThread([this] { PipeReaderThread(); }, options_.readerPriority);
    outcome_ = options_.presignalReady || WaitForFirstReady() ? StartOutcome::Started : StartOutcome::NoAnswer;
}

bool CommsClient::WaitForFirstReady()
{
    // Bounded, and cut short when the process ends before it is ready.
    auto deadline = std::chrono::steady_clock::now() + options_.startWait;
    while (std::chrono::steady_clock::now() < deadline) {
        if (events_[kToProcessRead]->Wait(50ms))
            return true;
        if (child_.HasExited())
            return events_[kToProcessRead]->IsSet();
    }
    return false;
}

bool CommsClient::Take(const CommsMessage& message)
{
    if (!readerStarted_)
        return false;
    std::uint32_t word2 = message.Kind() == 1 ? kFrameDeviceMessage : kFrameRawMessage;
    EncodedFrame frame = EncodeFrame(0, word2, message.Bytes());
    if (frame.size == 0)
        return false;
    const bool stop = IsStopMessage(message);
    if (stop)
        stopping_ = true;
    if (Gathering() && !stop)
        return Gather({frame.bytes.data(), frame.size});
    // What was gathered before this frame goes first: the process hears everything in order.
    return WriteGathered() && Write(frame.bytes.data(), frame.size);
}

bool CommsClient::DeliverRun(const DeviceMessageRun& run, std::size_t& at)
{
    if (!readerStarted_)
        return false;
    const std::size_t size = run.Frames().size();
    if (Gathering()) {
        while (at < size) {
            // As many whole frames as the write being gathered still takes, else a write's worth.
            std::span<const std::uint8_t> frames = run.WholeFramesFrom(at, kLinkWriteBytes - gathered_.size());
            if (frames.empty())
                frames = run.WholeFramesFrom(at, kLinkWriteBytes);
            if (!Gather(frames))
                return false;
            at += frames.size();
        }
        return true;
    }
    // Straight from the run, a write's worth at a time, after what was gathered before.
    if (!WriteGathered())
        return false;
    while (at < size) {
        std::span<const std::uint8_t> frames = run.WholeFramesFrom(at, kLinkWriteBytes);
        if (frames.empty() || !Write(frames.data(), frames.size()))
            return false;
        at += frames.size();
    }
    return true;
}

bool CommsClient::Gather(std::span<const std::uint8_t> frames)
{
    if (gathered_.size() + frames.size() > kLinkWriteBytes && !WriteGathered())
        return false;
    gathered_.insert(gathered_.end(), frames.begin(), frames.end());
    return true;
}

bool CommsClient::WriteGathered()
{
    if (gathered_.empty())
        return true;
    if (!Write(gathered_.data(), gathered_.size()))
        return false;
    gathered_.clear();
    return true;
}

bool CommsClient::Write(const std::uint8_t* bytes, std::size_t size)
{
    // In short steps, so that a link lost meanwhile fails the write at once.
    const auto deadline = std::chrono::steady_clock::now() + options_.frameWait;
    for (;;) {
        if (lost_)
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (events_[kToProcessRead]->Wait(std::clamp(left, 0ms, 20ms)))
            break;
        if (left <= 0ms)
            return false;
    }
    events_[kToProcessRead]->Reset();
    // The process has read everything before, so the pipe has room for the whole write; one
    // that breaks off leaves the stream cut inside a frame, and the link is lost.
    if (platform::WritePipeFully(child_.InputFd(), bytes, size, options_.frameWait) != platform::PipeResult::Ok) {
        ReportLost(LinkFailure::ProcessGone);
        return false;
    }
    ready_->Reset();
    events_[kToProcessToRead]->Set();
    return true;
}

void CommsClient::ReportLost(LinkFailure failure)
{
    if (lost_.exchange(true) || stop_ || stopping_)
        return;
    if (onFailure_)
        onFailure_(failure);
}

void CommsClient::PipeReaderThread()
{
    const int fd = child_.OutputFd();
    FrameReader reader(fd, kMaxIncomingFrameBody, &stop_);
    std::array<std::uint8_t, kMaxIncomingFrameBody> body{};
    bool failed = false;
    LinkFailure failure = LinkFailure::ProcessGone;

    while (!stop_) {
        if (!events_[kFromProcessToRead]->Wait(100ms)) {
            // Nothing announced. A process that has gone never will: its closed output shows
            // as readable, and the read below then fails.
            if (!platform::WaitReadable(fd, 0ms))
                continue;
        }
        std::size_t length = 0;
        FrameReader::Result result = reader.Read(body.data(), length);
        if (result == FrameReader::Result::ZeroLength || result == FrameReader::Result::Stopped)
            break;
        if (result == FrameReader::Result::Failed) {
            failed = true;
            break;
        }
        if (result == FrameReader::Result::Oversize) {
            failed = true;
            failure = LinkFailure::OversizeFrame;
            break;
        }
        events_[kFromProcessToRead]->Reset();
        events_[kFromProcessRead]->Set();
        if (length < kFrameWordsBytes)
            continue;  // too short to hold its two words

        std::uint32_t destination = wire::GetLe32(body.data());
        wire::PutLe32(body.data(), static_cast<std::uint32_t>(Id()));
        CommsMessage message(body.data(), length);
        if (destination == kEveryEndpoint)
            DeliverToAllExcept(this, message);
        else
            Route(static_cast<int>(destination), message);
    }
    if (failed)
        ReportLost(failure);
}

}  // namespace korvalin
