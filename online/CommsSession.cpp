#include "online/CommsSession.h"

#include "online/StaleLinkEvents.h"
#include "platform/ModalWatch.h"
#include "platform/ProgramPath.h"
#include "platform/UiServices.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

namespace korvalin {

namespace {
// The raw stop message: the last frame the process receives.
const CommsMessage& StopMessage()
{
    static const std::uint8_t kZero[4] = {0, 0, 0, 0};
    static const CommsMessage message(kZero, sizeof kZero);
    return message;
}
}  // namespace

std::string CommsSessionHost::ProgramDirectory()
{
    return platform::ExecutableDirectory();
}

std::string CommsSessionHost::LogDirectory()
{
    // The user's state folder rather than whatever the current folder happens to be.
    std::string state = platform::UserStateDirectory();
    return state.empty() ? state : state + "/korvalin";
}

CommsSession::CommsSession(CommsSessionHost& host, LinkOptions options)
    : host_(host), options_(std::move(options)), alive_(std::make_shared<CommsSession*>(this))
{
}

CommsSession::~CommsSession()
{
    if (client_)
        CommsEndpoint::Route(CommsEndpoint::kLinkId, StopMessage());
    TearDown();
    // Only once the reader has been joined: it copies the token when it reports a failure.
    alive_.reset();
}

void CommsSession::OpenLog()
{
    CloseLog();
    std::string folder = host_.LogDirectory();
    if (folder.empty())
        return;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    logPath_ = folder + "/KVLog.txt";
    log_ = std::fopen(logPath_.c_str(), "w");
}

void CommsSession::LogLine(const std::string& line)
{
    if (!log_)
        return;
    // Texts from the process are its own bytes: one line each, no control characters.
    std::string clean = line;
    for (char& c : clean)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    std::fprintf(log_, "%s\n", clean.c_str());
    std::fflush(log_);
}

void CommsSession::CloseLog()
{
    if (log_)
        std::fclose(log_);
    log_ = nullptr;
}

bool CommsSession::StartComms()
{
    if (client_)
        StopComms();
    std::optional<std::uint32_t> pcHandle = host_.PcHandle();
    if (!pcHandle)
        return false;
    OpenLog();
    lostMessage_.clear();
    // Names a killed designer left behind would otherwise stay until the machine restarts.
    RemoveStaleLinkEvents();

    const unsigned generation = ++generation_;
    std::weak_ptr<CommsSession*> alive = alive_;
    deviceEndpoint_ = std::make_unique<DeviceMessageEndpoint>([this, alive] {
        if (!host_.HasMainWindow())
            return;
        messagesPosted_ = true;
        platform::Ui().PostToUiThread([alive] {
            if (auto self = alive.lock())
                (*self)->host_.OnDeviceMessagesPosted();
        });
    });
    auto ready = std::make_shared<platform::Event>(true, true);
    statusEndpoint_ = std::make_unique<CommsStatusEndpoint>(
        ready, [this, generation](const std::string& report) { PostLinkError(generation, "comms reported: " + report); });

    commandLine_ = CommsCommandLine::FromProfile(host_.Profile(), *pcHandle);
    std::string program = FindCommsProgram(commandLine_.program, host_.ProgramDirectory());
    LinkOptions options = options_;
    options.environment = host_.CommsEnvironment();
    client_ = std::make_unique<CommsClient>(program, commandLine_.Argv(), std::move(options), ready,
                                            [this, generation](LinkFailure failure) {
                                                PostLinkError(generation, failure == LinkFailure::OversizeFrame
                                                                              ? "comms sent a frame longer than 256 bytes"
                                                                              : "comms ended unexpectedly");
                                            });

    switch (client_->Outcome()) {
    case CommsClient::StartOutcome::Started:
        break;
    case CommsClient::StartOutcome::CouldNotStart: {
        std::string reason = client_->StartError();
        LogLine("could not start " + program + ": " + reason);
        TearDown();
        platform::Ui().MessageBox("Could not start comms\n" + reason, platform::kMbOk | platform::kMbIconWarning);
        return false;
    }
    case CommsClient::StartOutcome::NoAnswer:
        LogLine("comms (" + program + ") did not signal that it was ready within " +
                std::to_string(options_.startWait.count()) + " ms");
        TearDown();
        platform::Ui().MessageBox("Could not start comms.", platform::kMbOk | platform::kMbIconWarning);
        return false;
    }
    host_.FocusMainWindow();
    host_.OnCommsStarted();
    return true;
}

void CommsSession::StopComms()
{
    if (!client_)
        return;
    const bool designOpen = host_.PcHandle().has_value();
    if (designOpen)
        host_.OnCommsStopped();
    CloseLog();
    CommsEndpoint::Route(CommsEndpoint::kLinkId, StopMessage());
    TearDown();
    if (designOpen)
        host_.UpdateAllViews();
}

void CommsSession::TearDown()
{
    // A lost link has no process left to act on the stop: its endpoints go without their
    // pauses, so the designer is offline at once.
    if (client_ && client_->Lost())
        for (CommsEndpoint* endpoint : {static_cast<CommsEndpoint*>(client_.get()),
                                        static_cast<CommsEndpoint*>(deviceEndpoint_.get()),
                                        static_cast<CommsEndpoint*>(statusEndpoint_.get())})
            if (endpoint)
                endpoint->SkipRetirePause();
    // Offline from the moment the link endpoint is gone; queued messages go with endpoint 0.
    if (auto client = std::move(client_))
        client.reset();
    if (auto endpoint = std::move(deviceEndpoint_))
        endpoint.reset();
    if (auto endpoint = std::move(statusEndpoint_))
        endpoint.reset();
    CloseLog();
    ++generation_;
}

void CommsSession::OnCommsError()
{
    // comms was running: what went is the link, not the start (the log says why). The link's
    // objects (a transfer, the devices' waits) may be held by a load's wait or a dialog: found
    // under them, the link ends, and the user is told, once they have ended.
    std::weak_ptr<CommsSession*> alive = alive_;
    platform::WhenLoopsEnd(nullptr, [alive, generation = generation_] {
        auto self = alive.lock();
        if (!self)
            return;
        // Stopped meanwhile by the command the loss ended, the link was still lost; a link
        // started again meanwhile is a new one, which nothing has lost.
        if ((*self)->client_ && (*self)->generation_ != generation)
            return;
        (*self)->StopComms();
        // What the loss cost is added while the link goes (the network hears of it then).
        const std::string more = std::exchange((*self)->lostMessage_, {});
        platform::Ui().MessageBox("The link to the devices was lost. The designer is now offline." + more,
                                  platform::kMbOk | platform::kMbIconWarning);
    });
}

void CommsSession::AddToLostMessage(const std::string& text)
{
    if (lostMessage_.find(text) == std::string::npos)
        lostMessage_ += "\n\n" + text;
}

void CommsSession::PostLinkError(unsigned generation, std::string reason)
{
    std::weak_ptr<CommsSession*> alive = alive_;
    platform::Ui().PostToUiThread([alive, generation, reason = std::move(reason)] {
        auto self = alive.lock();
        // A report from a link that is no longer the running one is stale.
        if (self && (*self)->client_ && (*self)->generation_ == generation) {
            // The user's message stays the short one; the log keeps why.
            (*self)->LogLine(reason);
            (*self)->OnCommsError();
        }
    });
}

int CommsSession::DrainDeviceMessages(const std::function<bool(const DeviceMessage&)>& dispatch, bool stopWhenRefused)
{
    messagesPosted_ = false;
    int handed = 0;
    // The dispatcher may stop the link, which deletes the endpoint: test it every time.
    while (deviceEndpoint_) {
        std::unique_ptr<DeviceMessage> message = deviceEndpoint_->Queue().Pop();
        if (!message)
            break;
        ++handed;
        if (!dispatch(*message) && stopWhenRefused)
            break;
    }
    return handed;
}

}  // namespace korvalin
