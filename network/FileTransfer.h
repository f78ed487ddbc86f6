#pragma once

#include "platform/Threading.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace korvalin {

namespace platform {
class Profile;
}

/// @brief Where the network's requests go: device messages from the PC's handle. Callable
/// from any thread (the transfer's worker sends its requests itself).
class DeviceMessageSink {
public:
    virtual ~DeviceMessageSink() = default;
    virtual void SendDeviceMessage(std::uint32_t destination, std::uint32_t type,
                                   std::span<const std::uint8_t> payload) = 0;
};

/// @brief Reads and writes a device's system files (1 = event log, 2 = parameter values); the
/// file-transfer engine is the real one. Every call waits, bounded, for its transfer's end.
class CDEVDeviceFiles {
public:
    virtual ~CDEVDeviceFiles() = default;
    /// Reads system file `number` of the device at `handle` into `out`; false with the
    /// result text on failure.
    virtual bool ReadSystemFile(std::uint32_t handle, std::uint16_t number, std::vector<std::uint8_t>& out,
                                std::string& resultText) = 0;
    /// Writes `bytes` as system file `number` of the device, without erasing its other files.
    virtual bool SendSystemFile(std::uint32_t handle, std::uint16_t number, std::span<const std::uint8_t> bytes,
                                std::string& resultText) = 0;
    /// Starts reading system file `number` without waiting, closing it with the alternate
    /// close (the event log's read); GetTransferResult tells its end. An engine without
    /// background transfers starts none.
    virtual bool StartSystemFileRead(std::uint32_t handle, std::uint16_t number, std::vector<std::uint8_t>& out)
    {
        (void)handle, (void)number, (void)out;
        return false;
    }
    /// The engine's completion poll, from the main frame's timer.
    virtual void PollCompletion() {}
    /// False while a transfer a caller waits for runs; else the last transfer's outcome.
    virtual bool GetTransferResult(bool& succeeded, std::string& text)
    {
        succeeded = false;
        text.clear();
        return true;
    }
};

/// Message types of the file transfer.
enum FileTransferMessage : std::uint32_t {
    kFtpSize = 34,
    kFtpSizeReply = 35,
    kFtpOpenReply = 36,
    kFtpPacketReply = 37,
    kFtpOpenByName = 38,
    kFtpClose = 39,
    kFtpAbort = 40,
    kFtpData = 41,
    kFtpErase = 43,
    kFtpEraseReply = 44,
    kFtpOpenRead = 46,
    kFtpOpenReadReply = 47,
    kFtpRead = 48,
    kFtpCloseReply = 51,
    kFtpOpenSystemFile = 52,
    kFtpCloseAlternate = 53,
};

/// Result codes of a transfer (the device's own and the designer's).
enum FileTransferCode : std::uint16_t {
    kFtpOk = 0,
    kFtpNoHandles = 1,
    kFtpCreateFailed = 2,
    kFtpOpenFailed = 3,
    kFtpInsufficientSpace = 0x8000,
    kFtpTimedOut = 0x8001,
    kFtpInvalidHandle = 0x8002,
    kFtpWrongPacket = 0x8003,
    kFtpUnsupported = 0x8004,
    kFtpUnknownSystemFile = 0x8005,
    kFtpFileIsOpen = 0x8006,
};

/// The text of a transfer result code ("Ftp Ok", "Ftp Failed:...").
std::string FileTransferText(std::uint16_t code);

/// @brief How long a transfer waits: each request is sent at most `tries` times, `replyWait`
/// apart. A caller waiting for the end gives up only when no request has been answered for
/// all of a request's tries and `stallGrace` beyond. Tests shorten them.
struct FileTransferWaits {
    std::chrono::milliseconds replyWait{2000};
    int tries = 5;
    std::chrono::milliseconds stallGrace{5000};
};

/// @brief Moves one file at a time between the designer and one device: a named or numbered
/// system file sent to it, or a system file read from it, in a stop-and-wait exchange of
/// requests and replies (types 34 to 53).
///
/// The start calls, `OnReply` and `PollCompletion` run on the user-interface thread; each
/// transfer runs its state machine on a worker thread of its own, which sends the requests and
/// waits (bounded) for the replies that `OnReply` hands it.
class CDEVFileTransfer : public CDEVDeviceFiles {
public:
    enum State : std::int32_t {
        kBegin = 0,
        kClosing = 1,
        kSizeSent = 2,
        kOpenSent = 3,
        kNextPacket = 4,
        kPacketSent = 5,
        kReadyToOpen = 6,
        kEraseSent = 7,
        kReadOpenSent = 8,
        kReadSent = 9,
        kNextRead = 10,
        kEndOfFile = 11,
        kReadClosed = 12,
        kDone = 15,
        kFailed = 16,
    };
    enum Mode : std::int32_t { kNone = 0, kSendByName = 1, kSendSystemFile = 2, kReadSystemFile = 4 };

    static constexpr std::size_t kMaxNamedFile = 0xFC00;
    static constexpr std::size_t kPacketBytes = 120;
    static constexpr std::size_t kNameBytes = 22;

    /// Reads [Debug] MirrorEnabled and MirrorPath from the profile (null: mirroring off).
    CDEVFileTransfer(DeviceMessageSink& owner, const platform::Profile* profile);
    virtual ~CDEVFileTransfer();
    CDEVFileTransfer(const CDEVFileTransfer&) = delete;
    CDEVFileTransfer& operator=(const CDEVFileTransfer&) = delete;

    /// Sends `file` to the device under `name`. With `wait`, keeps the user interface alive
    /// until the transfer ends and returns whether it succeeded; a transfer already running is
    /// waited for first, so the result is always this file's. Without `wait`, returns whether
    /// the transfer started.
    bool SendFile(std::uint32_t device, const std::vector<std::uint8_t>& file, const std::string& name,
                  bool eraseFirst, bool wait);
    /// The same for a numbered system file (no mirror copy).
    bool SendSystemFile(std::uint32_t device, const std::vector<std::uint8_t>& file, std::uint16_t systemFile,
                        bool eraseFirst, bool wait);
    /// Reads a system file of the device into `file` (emptied first); `resultText` gets the
    /// result's text when waiting.
    bool StartRead(std::uint32_t device, std::vector<std::uint8_t>& file, std::uint16_t systemFile,
                   std::string& resultText, bool alternateClose, bool wait);

    /// A reply of types 34 to 48 or 51 from `source`; replies of another device than the one
    /// asked, and replies too short for their fields, are not answers.
    void OnReply(std::uint32_t source, std::uint32_t type, std::span<const std::uint8_t> payload);
    /// The periodic tick: a finished transfer is collected (busy cleared, result set).
    void PollCompletion() override;

    // The network services' view: numbered system files, each call waiting for its end.
    bool ReadSystemFile(std::uint32_t handle, std::uint16_t number, std::vector<std::uint8_t>& out,
                        std::string& resultText) override;
    bool SendSystemFile(std::uint32_t handle, std::uint16_t number, std::span<const std::uint8_t> bytes,
                        std::string& resultText) override;
    bool StartSystemFileRead(std::uint32_t handle, std::uint16_t number, std::vector<std::uint8_t>& out) override;
    bool GetTransferResult(bool& succeeded, std::string& text) override;

    bool IsIdle() const;
    bool IsBusy() const { return busy_; }
    bool Succeeded() const { return succeeded_; }
    const std::string& ResultText() const { return resultText_; }
    std::uint16_t ResultCode() const;
    State GetState() const;
    std::string TransferResultText() const { return FileTransferText(ResultCode()); }

    FileTransferWaits& Waits() { return waits_; }
    bool MirrorEnabled() const { return mirrorEnabled_; }
    const std::string& MirrorPath() const { return mirrorPath_; }
    /// The mirror copy's path of a named send (the name made safe as a file name).
    std::string MirrorFilePath(std::uint32_t device, const std::string& name) const;

private:
    /// Runs `start` (a transfer's start); with `wait`, after the running transfer ended and up
    /// to the end of the new one, whose result text then goes to `resultText` (when given).
    bool StartWaiting(bool wait, std::string* resultText, const std::function<bool()>& start);
    bool Start(Mode mode, std::uint32_t device, const std::vector<std::uint8_t>* source,
               std::vector<std::uint8_t>* destination, const std::string& name, std::uint16_t systemFile,
               bool eraseFirst, bool alternateClose);
    /// Pumps the user interface until no transfer runs or is uncollected. The wait lasts as
    /// long as the transfer moves on; one that stops answering is cancelled, so the caller's
    /// buffer is never written after the call returned.
    void WaitWhileBusy();
    /// Stops the worker, forgets the caller's buffer and ends the transfer as timed out.
    void Cancel();
    void WriteMirrorCopy(std::uint32_t device, const std::vector<std::uint8_t>& file, const std::string& name,
                         bool eraseFirst) const;
    void JoinWorker();
    void Run();
    void RunSend();
    void RunRead();
    /// Sends the request and waits for its answer, re-sending it; false ends the machine.
    bool Request(std::uint32_t type, std::vector<std::uint8_t> payload);
    void Fail(std::uint16_t code);
    void SetState(State state);
    void OnSendReply(std::uint32_t type, std::span<const std::uint8_t> payload);
    // The reply rules, with the state lock held; each says whether the reply was an answer.
    bool TakeCode(std::uint16_t code, State next);
    bool TakeOpenReply(std::span<const std::uint8_t> payload, State next);
    bool TakeCloseReply(std::uint32_t type, std::span<const std::uint8_t> payload, State next);
    bool TakeReadData(std::span<const std::uint8_t> payload);
    void OnReadReply(std::uint32_t type, std::span<const std::uint8_t> payload);

    DeviceMessageSink& owner_;
    bool mirrorEnabled_ = false;
    std::string mirrorPath_;
    FileTransferWaits waits_;

    std::mutex transferLock_;
    mutable std::mutex stateMutex_;
    platform::Event replyEvent_{false, false};
    std::thread worker_;
    std::atomic<bool> stopping_{false};
    /// Counts the replies taken as answers: how a waiting caller sees the transfer move on.
    std::atomic<std::uint32_t> answers_{0};

    // Guarded by stateMutex_ while a worker runs.
    State state_ = kBegin;
    std::uint16_t resultCode_ = kFtpOk;
    Mode mode_ = kNone;
    std::vector<std::uint8_t> sendData_;
    std::vector<std::uint8_t>* destination_ = nullptr;
    std::string fileName_;
    std::uint16_t systemFile_ = 0;
    std::uint32_t device_ = 0;
    std::uint16_t fileHandle_ = 0;
    std::uint16_t packetNumber_ = 0;
    std::uint32_t readOffset_ = 0;
    bool eraseFirst_ = false;
    bool alternateClose_ = false;

    // The user-interface thread's view of the last transfer.
    bool busy_ = false;
    bool succeeded_ = false;
    std::string resultText_;
};

}  // namespace korvalin
