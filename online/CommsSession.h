#pragma once

#include "online/CommsClient.h"
#include "online/CommsCommandLine.h"
#include "online/CommsSessionHost.h"
#include "online/CommsStatusEndpoint.h"
#include "online/DeviceMessageEndpoint.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>

namespace korvalin {

/// Commands and status-bar indicators of the link (no menu item carries the commands).
inline constexpr int kCmdStartComms = 32910;
inline constexpr int kCmdStopComms = 32911;
inline constexpr int kIndicatorOnline = 59143;
inline constexpr int kIndicatorOffline = 59144;

/// @brief How a command shows: enabled, and with a check mark.
struct CommsCommandState {
    bool enabled;
    bool checked;
};

/// @brief The application's hold on the communications link: while it holds the three
/// endpoints the designer is online.
///
/// All operations run on the user-interface thread. Link failures found on the reader thread
/// (an error report of the process, the process gone, a frame too long) are posted to the
/// user-interface thread and end that link with "Could not start comms."; reports of a link
/// that has already been stopped are dropped.
class CommsSession {
public:
    explicit CommsSession(CommsSessionHost& host, LinkOptions options = {});
    ~CommsSession();
    CommsSession(const CommsSession&) = delete;
    CommsSession& operator=(const CommsSession&) = delete;

    /// Starts the link (stopping a running one first). Needs an open design. When the process
    /// cannot be started or does not get ready in time the user is told and the designer
    /// stays offline; returns whether it is online.
    bool StartComms();
    /// Sends the stop message and takes the link down; nothing while offline.
    void StopComms();
    /// Stops the link that failed while running and tells the user it was lost; under a
    /// running loop, once the loops have ended (`platform::WhenLoopsEnd`).
    void OnCommsError();
    /// What the lost link kept from the devices (a recall, values set), told in the link's own
    /// message rather than in a box of its own, so that the user hears of the loss once.
    void AddToLostMessage(const std::string& text);

    bool IsOnline() const { return client_ != nullptr; }
    /// Start is checked and disabled while online; stop is checked and disabled while offline.
    CommsCommandState StartCommandState() const { return {!IsOnline(), IsOnline()}; }
    CommsCommandState StopCommandState() const { return {IsOnline(), !IsOnline()}; }
    /// Whether a status-bar indicator (online or offline) is shown.
    bool IndicatorShown(int indicator) const { return (indicator == kIndicatorOnline) == IsOnline(); }
    CommsClient* Client() const { return client_.get(); }
    /// The incoming queue while online, else null.
    DeviceMessageQueue* Queue() { return deviceEndpoint_ ? &deviceEndpoint_->Queue() : nullptr; }
    /// The command line of the running (or last) link.
    const CommsCommandLine& CommandLine() const { return commandLine_; }
    const std::string& LogPath() const { return logPath_; }
    bool LogOpen() const { return log_ != nullptr; }

    /// Set when the queue posted its consumer and not yet drained.
    bool MessagesPosted() const { return messagesPosted_; }
    /// Hands queued messages to `dispatch` oldest first, until the queue is empty or the link
    /// has stopped; with `stopWhenRefused` also stops after a message `dispatch` refuses
    /// (returns false). Clears the posted flag; returns how many were handed over.
    int DrainDeviceMessages(const std::function<bool(const DeviceMessage&)>& dispatch, bool stopWhenRefused);

private:
    void TearDown();
    /// Hands a failure of the running link to the user-interface thread, with its reason for
    /// the log.
    void PostLinkError(unsigned generation, std::string reason);
    /// One line of the link's log (the reasons of failures the user is told of only briefly).
    void LogLine(const std::string& line);
    void OpenLog();
    void CloseLog();

    CommsSessionHost& host_;
    LinkOptions options_;
    std::unique_ptr<DeviceMessageEndpoint> deviceEndpoint_;
    std::unique_ptr<CommsStatusEndpoint> statusEndpoint_;
    std::unique_ptr<CommsClient> client_;
    CommsCommandLine commandLine_;
    std::string logPath_;
    std::FILE* log_ = nullptr;
    unsigned generation_ = 0;
    /// What joins the message of the link that was lost (`AddToLostMessage`).
    std::string lostMessage_;
    std::atomic<bool> messagesPosted_{false};
    // Posted work checks this to learn whether the session still exists.
    std::shared_ptr<CommsSession*> alive_;
};

}  // namespace korvalin
