#include "online/CommsClient.h"

#include "online/LinkFrame.h"
#include "platform/WireBytes.h"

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

void CommsClient::Deliver(const CommsMessage& message)
{
    if (!readerStarted_)
        return;
    std::uint32_t word2 = message.Kind() == 1 ? kFrameDeviceMessage : kFrameRawMessage;
    EncodedFrame frame = EncodeFrame(0, word2, message.Bytes());
    if (frame.size == 0)
        return;
    const bool stop = IsStopMessage(message);
    if (stop)
        stopping_ = true;
    if (Gathering() && !stop) {
        Gather({frame.bytes.data(), frame.size});
        return;
    }
    // What was gathered before this frame goes first: the process hears everything in order.
    WriteGathered();
    Write(frame.bytes.data(), frame.size);
}

void CommsClient::DeliverRun(const DeviceMessageRun& run)
{
    if (!readerStarted_)
        return;
    const std::size_t size = run.Frames().size();
    for (std::size_t at = 0; at < size;) {
        // As many whole frames as the write being gathered still takes, else a write's worth.
        std::span<const std::uint8_t> frames = run.WholeFramesFrom(at, kLinkWriteBytes - gathered_.size());
        if (frames.empty())
            frames = run.WholeFramesFrom(at, kLinkWriteBytes);
        Gather(frames);
        at += frames.size();
    }
    if (!Gathering())
        WriteGathered();
}

void CommsClient::Gather(std::span<const std::uint8_t> frames)
{
    if (gathered_.size() + frames.size() > kLinkWriteBytes)
        WriteGathered();
    gathered_.insert(gathered_.end(), frames.begin(), frames.end());
}

void CommsClient::WriteGathered()
{
    if (gathered_.empty())
        return;
    Write(gathered_.data(), gathered_.size());
    gathered_.clear();
}

void CommsClient::Write(const std::uint8_t* bytes, std::size_t size)
{
    if (!events_[kToProcessRead]->Wait(options_.frameWait))
        return;
    events_[kToProcessRead]->Reset();
    platform::WritePipeFully(child_.InputFd(), bytes, size, options_.frameWait);
    ready_->Reset();
    events_[kToProcessToRead]->Set();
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
            failed = !stop_ && !stopping_;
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
    if (failed && onFailure_)
        onFailure_(failure);
}

}  // namespace korvalin
