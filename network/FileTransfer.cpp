/*
 * Sends files to a device and reads system files from it, one transfer at a time, as requests and
 * replies run by a worker thread. The worker sets a state, sends the matching request and sleeps
 * in Request; OnReply checks the device's message against that state, moves the state on under
 * stateMutex_ and wakes the worker. busy_ belongs to the calling side and stays set from Start
 * until PollCompletion has joined the worker and taken over the result. Callers that wait do so
 * through PumpUntil, which keeps dispatching incoming messages.
 */
#include "network/FileTransfer.h"

#include "model/Directories.h"
#include "network/DeviceWait.h"
#include "model/MemoryBlocks.h"
#include "platform/File.h"
#include "platform/Profile.h"
#include "platform/ProgramPath.h"
#include "platform/UiServices.h"
#include "platform/WireBytes.h"

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

namespace korvalin {

namespace {
// Takes the place of the handle in an open or data reply that refuses the request; a code follows
// it.
constexpr std::uint16_t kRefusedHandle = 0xFFFF;
constexpr std::uint16_t kErrorBit = 0x8000;

bool IsError(std::uint16_t code)
{
    return code >= kErrorBit;
}

bool IsAnswerToOtherRequest(std::uint32_t type)
{
    return type == kFtpSizeReply || type == kFtpOpenReply || type == kFtpPacketReply || type == kFtpEraseReply ||
           type == kFtpOpenReadReply || type == kFtpData;
}

// High byte first: 0x1234 gives 0x12, 0x34.
std::vector<std::uint8_t> Be16(std::uint16_t v)
{
    return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v & 0xFF)};
}

/// The mirror folder's default: the profile's "C:\" has no meaning here, so mirror copies go
/// under the user's state folder.
std::string DefaultMirrorPath()
{
    return platform::UserStateDirectory() + "/korvalin/mirror/";
}
}  // namespace

// A refused request can carry a code from the device that is not listed here; it gets the text for
// an unknown reason.
std::string FileTransferText(std::uint16_t code)
{
    switch (code) {
    case kFtpOk: return "Ftp Ok";
    case kFtpNoHandles: return "Ftp Failed:No handles";
    case kFtpCreateFailed: return "Ftp Failed:Failed to create file";
    case kFtpOpenFailed: return "Ftp Failed:Failed to open file";
    case kFtpInsufficientSpace: return "Ftp Failed:Insufficient space";
    case kFtpTimedOut: return "Ftp Failed:Timed out";
    case kFtpInvalidHandle: return "Ftp Failed:Invalid handle";
    case kFtpWrongPacket: return "Ftp Failed:Wrong packet";
    case kFtpUnsupported: return "Ftp Failed:Unsupported method";
    case kFtpUnknownSystemFile: return "Ftp Failed:Unknown System File";
    case kFtpFileIsOpen: return "Ftp Failed:File is open";
    default: return "Ftp Failed:Unknown reason";
    }
}

CDEVFileTransfer::CDEVFileTransfer(DeviceMessageSink& owner, const platform::Profile* profile) : owner_(owner)
{
    mirrorPath_ = DefaultMirrorPath();
    if (profile) {
        mirrorEnabled_ = profile->GetInt("Debug", "MirrorEnabled", 0) == 1;
        // MirrorFilePath appends the device folder directly, so a path from the profile must end
        // with a slash.
        mirrorPath_ = profile->GetString("Debug", "MirrorPath", mirrorPath_);
    }
}

CDEVFileTransfer::~CDEVFileTransfer()
{
    // The flag is raised before the event is set, so a worker woken by it sees the stop and leaves
    // Request. Without the wake the join would last until the current reply wait ran out.
    stopping_ = true;
    replyEvent_.Set();
    JoinWorker();
}

// Must be called without stateMutex_ held, because the worker takes that lock on its way to the
// end.
void CDEVFileTransfer::JoinWorker()
{
    if (worker_.joinable())
        worker_.join();
}

// Also true in kBegin, the state right after Start and again after an erase. That is why Start
// looks at busy_ as well.
bool CDEVFileTransfer::IsIdle() const
{
    std::lock_guard lock(stateMutex_);
    return state_ == kBegin || state_ == kDone || state_ == kFailed;
}

std::uint16_t CDEVFileTransfer::ResultCode() const
{
    std::lock_guard lock(stateMutex_);
    return resultCode_;
}

CDEVFileTransfer::State CDEVFileTransfer::GetState() const
{
    std::lock_guard lock(stateMutex_);
    return state_;
}

bool CDEVFileTransfer::SendFile(std::uint32_t device, const std::vector<std::uint8_t>& file, const std::string& name,
                                bool eraseFirst, bool wait)
{
    return StartWaiting(wait, nullptr,
                        [&] { return Start(kSendByName, device, &file, nullptr, name, 0, eraseFirst, false); });
}

bool CDEVFileTransfer::SendSystemFile(std::uint32_t device, const std::vector<std::uint8_t>& file,
                                      std::uint16_t systemFile, bool eraseFirst, bool wait)
{
    return StartWaiting(wait, nullptr, [&] {
        return Start(kSendSystemFile, device, &file, nullptr, {}, systemFile, eraseFirst, false);
    });
}

// The buffer is filled as replies come in, so without wait it must outlive the transfer and not
// just this call.
bool CDEVFileTransfer::StartRead(std::uint32_t device, std::vector<std::uint8_t>& file, std::uint16_t systemFile,
                                 std::string& resultText, bool alternateClose, bool wait)
{
    resultText.clear();
    return StartWaiting(wait, &resultText, [&] {
        return Start(kReadSystemFile, device, nullptr, &file, {}, systemFile, false, alternateClose);
    });
}

// Without wait, true means only that the transfer began, and resultText is not written later, so
// it need not outlive the call. With wait, the return value is the outcome of the transfer.
bool CDEVFileTransfer::StartWaiting(bool wait, std::string* resultText, const std::function<bool()>& start)
{
    // A caller that waits lets the transfer before it end first, then waits for its own.
    if (wait)
        WaitWhileBusy();
    if (!start())
        return false;
    if (!wait)
        return true;
    WaitWhileBusy();
    if (resultText)
        *resultText = resultText_;
    return succeeded_;
}

bool CDEVFileTransfer::Start(Mode mode, std::uint32_t device, const std::vector<std::uint8_t>* source,
                             std::vector<std::uint8_t>* destination, const std::string& name,
                             std::uint16_t systemFile, bool eraseFirst, bool alternateClose)
{
    // A transfer that runs, or whose end nobody has collected yet, keeps the object: a second
    // start would otherwise be answered with the first one's result.
    if (!IsIdle() || busy_)
        return false;
    // Only files sent by name are mirrored; their source is never null.
    if (mode == kSendByName && mirrorEnabled_)
        WriteMirrorCopy(device, *source, name, eraseFirst);
    JoinWorker();
    {
        std::lock_guard lock(stateMutex_);
        mode_ = mode;
        device_ = device;
        // Copied, so the caller's vector may go while the worker is still sending.
        sendData_ = source ? *source : std::vector<std::uint8_t>{};
        destination_ = destination;
        if (destination_)
            destination_->clear();
        fileName_ = name;
        systemFile_ = systemFile;
        eraseFirst_ = eraseFirst;
        alternateClose_ = alternateClose;
        state_ = kBegin;
        resultCode_ = kFtpOk;
        packetNumber_ = 0;
        readOffset_ = 0;
        fileHandle_ = 0;
    }
    busy_ = true;
    succeeded_ = false;
    resultText_.clear();
    worker_ = platform::StartThread([this] { Run(); }, platform::ThreadPriority::Normal);
    return true;
}

void CDEVFileTransfer::WaitWhileBusy()
{
    // However large the file, a transfer that keeps answering is waited for; the worker bounds
    // every request by itself, so a silence longer than that means it is stuck.
    const auto stall = waits_.replyWait * static_cast<long>(waits_.tries) + waits_.stallGrace;
    while (busy_) {
        // One more accepted answer ends this pump, and the loop starts a fresh stall period. For
        // example, 3 tries of 2 s each plus 1 s of grace would allow 7 s of silence.
        const std::uint32_t seen = answers_.load();
        PumpUntil(std::chrono::steady_clock::now() + stall, [this, seen] {
            PollCompletion();
            return !busy_ || answers_.load() != seen;
        });
        // No answer came before PumpUntil returned: the stall period ran out, the link is gone, or
        // the wait itself was told to end. The transfer is given up in each case.
        if (busy_ && answers_.load() == seen)
            Cancel();
    }
}

// Stops the worker as the destructor does but leaves the object ready for another transfer.
void CDEVFileTransfer::Cancel()
{
    stopping_ = true;
    replyEvent_.Set();
    JoinWorker();
    // Lowered only after the join; earlier, the worker could miss the stop and go on waiting.
    stopping_ = false;
    std::uint32_t device = 0;
    {
        std::lock_guard lock(stateMutex_);
        // The caller's buffer may be gone once its wait returns, so a late reply must find no
        // destination.
        destination_ = nullptr;
        resultCode_ = kFtpTimedOut;
        state_ = kFailed;
        device = device_;
    }
    // Request sends no abort when it is stopped, so the device is told here.
    owner_.SendDeviceMessage(device, kFtpAbort, {});
    // Collects the failure just set, which clears busy_ and lets WaitWhileBusy end.
    PollCompletion();
}

void CDEVFileTransfer::PollCompletion()
{
    if (!busy_)
        return;
    State state = GetState();
    if (state != kDone && state != kFailed)
        return;
    // Joined before busy_ is cleared, so that no worker is left using the fields when the next
    // Start rewrites them.
    JoinWorker();
    busy_ = false;
    succeeded_ = state == kDone;
    resultText_ = succeeded_ ? std::string{} : FileTransferText(ResultCode());
}

bool CDEVFileTransfer::ReadSystemFile(std::uint32_t handle, std::uint16_t number, std::vector<std::uint8_t>& out,
                                      std::string& resultText)
{
    return StartRead(handle, out, number, resultText, false, true);
}

bool CDEVFileTransfer::SendSystemFile(std::uint32_t handle, std::uint16_t number, std::span<const std::uint8_t> bytes,
                                      std::string& resultText)
{
    // The device's other files stay: no erase first.
    const bool ok = SendSystemFile(handle, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), number, false, true);
    resultText = ok ? FileTransferText(kFtpOk) : resultText_;
    return ok;
}

bool CDEVFileTransfer::StartSystemFileRead(std::uint32_t handle, std::uint16_t number, std::vector<std::uint8_t>& out)
{
    // A local is enough: a read that is not waited for never fills it. Its outcome comes from
    // GetTransferResult.
    std::string text;
    return StartRead(handle, out, number, text, true, false);
}

// False means the transfer still runs, and both outputs stay as they were. After the end, the same
// result is given on each call until the next Start.
bool CDEVFileTransfer::GetTransferResult(bool& succeeded, std::string& text)
{
    PollCompletion();
    if (busy_)
        return false;
    succeeded = succeeded_;
    text = succeeded_ ? FileTransferText(kFtpOk) : resultText_;
    return true;
}

// Device 0x12AB with the name "A/B*" gives the folder 000012ab and the file A_B@.
std::string CDEVFileTransfer::MirrorFilePath(std::uint32_t device, const std::string& name) const
{
    char folder[16];
    std::snprintf(folder, sizeof folder, "%08x", device);
    // The name is the user's (configuration names): it stays one file inside the folder.
    std::string file = name;
    std::replace(file.begin(), file.end(), '*', '@');
    std::replace(file.begin(), file.end(), '/', '_');
    // These names would mean the folder itself or its parent, so they get an underscore in front.
    if (file.empty() || file == "." || file == "..")
        file = "_" + file;
    return mirrorPath_ + folder + "/" + file;
}

void CDEVFileTransfer::WriteMirrorCopy(std::uint32_t device, const std::vector<std::uint8_t>& file,
                                       const std::string& name, bool eraseFirst) const
{
    const std::string path = MirrorFilePath(device, name);
    const std::string folder = path.substr(0, path.rfind('/'));
    // Follows the erase on the device: the copies made before go too.
    if (eraseFirst)
        DeleteDirectoryTree(folder);
    ::mkdir(folder.c_str(), 0755);
    platform::MemFile copy(file);
    SaveMemFileAs(path, copy);  // a failure is silent: the copy is a debugging aid
}

void CDEVFileTransfer::SetState(State state)
{
    std::lock_guard lock(stateMutex_);
    state_ = state;
}

// Code and state change under one lock, so whoever sees kFailed also finds the code that belongs
// to it.
void CDEVFileTransfer::Fail(std::uint16_t code)
{
    std::lock_guard lock(stateMutex_);
    resultCode_ = code;
    state_ = kFailed;
}

void CDEVFileTransfer::Run()
{
    std::lock_guard transfer(transferLock_);
    if (mode_ == kReadSystemFile)
        RunRead();
    else
        RunSend();
    // The waiting caller looks again at once; others learn of the end at the next tick.
    WakeDeviceWaits();
}

// The caller sets the state first, because the handlers accept a reply only in the state that
// expects it. True means an answer moved the state on; false means the transfer failed or was
// stopped, and the worker must return.
bool CDEVFileTransfer::Request(std::uint32_t type, std::vector<std::uint8_t> payload)
{
    // Clears a signal left by an earlier request. It comes before the send, or a quick reply could
    // be wiped out and waited for in vain.
    replyEvent_.Reset();
    owner_.SendDeviceMessage(device_, type, payload);
    for (int attempt = 1;; ++attempt) {
        if (stopping_)
            return false;
        if (replyEvent_.Wait(waits_.replyWait) && !stopping_) {
            // An answer wakes the worker even when it is a refusal, so the state tells the two
            // apart.
            if (GetState() == kFailed) {
                owner_.SendDeviceMessage(device_, kFtpAbort, {});
                return false;
            }
            return true;
        }
        if (stopping_)
            return false;
        // Checked before sending again, so each send gets its full wait: with 3 tries the request
        // goes out three times and the third silence ends it.
        if (attempt >= waits_.tries)
            break;
        owner_.SendDeviceMessage(device_, type, payload);
    }
    Fail(kFtpTimedOut);
    owner_.SendDeviceMessage(device_, kFtpAbort, {});
    return false;
}

void CDEVFileTransfer::RunSend()
{
    const std::vector<std::uint8_t>& file = sendData_;
    std::size_t position = 0;
    for (;;) {
        switch (GetState()) {
        case kBegin:
            // An accepted erase reply sets the state back to kBegin and clears eraseFirst_, so the
            // next pass takes one of the branches below.
            if (eraseFirst_) {
                SetState(kEraseSent);
                if (!Request(kFtpErase, {}))
                    return;
            } else if (mode_ == kSendSystemFile) {
                SetState(kReadyToOpen);
            } else if (file.size() > kMaxNamedFile) {
                // Refused before the size is narrowed to the 16 bits that the size request
                // carries.
                Fail(kFtpInsufficientSpace);
                return;
            } else {
                SetState(kSizeSent);
                if (!Request(kFtpSize, Be16(static_cast<std::uint16_t>(file.size()))))
                    return;
            }
            break;
        case kReadyToOpen: {
            SetState(kOpenSent);
            bool ok;
            if (mode_ == kSendSystemFile) {
                ok = Request(kFtpOpenSystemFile, Be16(systemFile_));
            } else {
                // The name field has a fixed length and is padded with zeros. A longer name is
                // cut, and one that fills the field has no zero after it.
                std::vector<std::uint8_t> field(kNameBytes, 0);
                std::copy_n(fileName_.begin(), std::min(fileName_.size(), kNameBytes), field.begin());
                ok = Request(kFtpOpenByName, std::move(field));
            }
            if (!ok)
                return;
            break;
        }
        case kNextPacket: {
            std::uint16_t handle;
            {
                std::lock_guard lock(stateMutex_);
                handle = fileHandle_;
            }
            // The last packet may be shorter. Nothing left means close, so an empty file is opened
            // and closed without any packet.
            const std::size_t n = std::min(kPacketBytes, file.size() - position);
            if (n == 0) {
                SetState(kClosing);
                if (Request(kFtpClose, Be16(handle)))
                    SetState(kDone);
                return;
            }
            // Eight bytes of header (handle, packet number, byte count) come before the data.
            std::vector<std::uint8_t> packet(8 + n);
            wire::PutBe16(packet.data(), handle);
            wire::PutBe16(packet.data() + 2, packetNumber_);
            wire::PutBe32(packet.data() + 4, static_cast<std::uint32_t>(n));
            std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(position), n, packet.begin() + 8);
            // May move on before the answer, because Request repeats its own copy of the packet.
            position += n;
            ++packetNumber_;
            SetState(kPacketSent);
            if (!Request(kFtpData, std::move(packet)))
                return;
            break;
        }
        default:
            // A reply handler leaves only the states above or Failed, which Request reports.
            return;
        }
    }
}

// Reads piece by piece: each data reply moves readOffset_ on and leaves kNextRead, until an empty
// one leaves kEndOfFile.
void CDEVFileTransfer::RunRead()
{
    SetState(kReadOpenSent);
    if (!Request(kFtpOpenRead, Be16(systemFile_)))
        return;
    for (;;) {
        State state;
        std::uint16_t handle;
        std::uint32_t offset;
        {
            // Taken under one lock, so that handle and offset belong to the state acted on.
            std::lock_guard lock(stateMutex_);
            state = state_;
            handle = fileHandle_;
            offset = readOffset_;
        }
        if (state == kNextRead) {
            SetState(kReadSent);
            // Handle, 32-bit offset, then the number of bytes wanted.
            std::vector<std::uint8_t> request(8);
            wire::PutBe16(request.data(), handle);
            wire::PutBe32(request.data() + 2, offset);
            wire::PutBe16(request.data() + 6, static_cast<std::uint16_t>(kPacketBytes));
            if (!Request(kFtpRead, std::move(request)))
                return;
        } else if (state == kEndOfFile) {
            SetState(kClosing);
            if (!Request(alternateClose_ ? kFtpCloseAlternate : kFtpClose, Be16(handle)))
                return;
            // The close reply leaves kReadClosed, which is not a final state; the read counts as
            // ended only from here.
            SetState(kDone);
            return;
        } else {
            if (state == kReadClosed)
                SetState(kDone);
            return;
        }
    }
}

void CDEVFileTransfer::OnReply(std::uint32_t source, std::uint32_t type, std::span<const std::uint8_t> payload)
{
    {
        std::lock_guard lock(stateMutex_);
        // Messages from other devices must not move this transfer on.
        if (source != device_)
            return;
    }
    switch (mode_) {
    case kSendByName:
    case kSendSystemFile:
        OnSendReply(type, payload);
        break;
    case kReadSystemFile:
        OnReadReply(type, payload);
        break;
    default:
        break;
    }
}

// Called with stateMutex_ held, like the other Take methods. True means the reply settled the
// request, even by failing it; false leaves the state alone and the worker waiting.
bool CDEVFileTransfer::TakeCode(std::uint16_t code, State next)
{
    if (code == kFtpOk) {
        state_ = next;
        return true;
    }
    if (!IsError(code))
        return false;  // a code between 1 and 0x7FFF is no answer: the request goes again
    resultCode_ = code;
    state_ = kFailed;
    return true;
}

bool CDEVFileTransfer::TakeOpenReply(std::span<const std::uint8_t> payload, State next)
{
    if (payload.size() < 4)
        return false;
    const std::uint16_t handle = wire::GetBe16(payload.data());
    // The bytes FF FF 80 05 fail the open with code 0x8005. FF FF 00 00 names neither a handle nor
    // an error, so it is no answer.
    if (handle == kRefusedHandle)
        return IsError(wire::GetBe16(payload.data() + 2)) && TakeCode(wire::GetBe16(payload.data() + 2), next);
    fileHandle_ = handle;
    state_ = next;
    return true;
}

bool CDEVFileTransfer::TakeCloseReply(std::uint32_t type, std::span<const std::uint8_t> payload, State next)
{
    // A close is answered by whatever the device sends, but not by a late answer to an earlier
    // request; an error code fails it.
    if (IsAnswerToOtherRequest(type))
        return false;
    // A reply too short to hold a code, or with a word below 0x8000, counts as a successful close.
    if (payload.size() >= 2 && IsError(wire::GetBe16(payload.data())))
        return TakeCode(wire::GetBe16(payload.data()), next);
    state_ = next;
    return true;
}

void CDEVFileTransfer::OnSendReply(std::uint32_t type, std::span<const std::uint8_t> payload)
{
    std::unique_lock lock(stateMutex_);
    const bool hasWord = payload.size() >= 2;
    const std::uint16_t first = hasWord ? wire::GetBe16(payload.data()) : 0;
    bool answered = false;
    // Outside kClosing, a reply of a type the current state does not expect is dropped without
    // waking the worker.
    switch (state_) {
    case kClosing:
        answered = TakeCloseReply(type, payload, kDone);
        break;
    case kSizeSent:
        answered = type == kFtpSizeReply && hasWord;
        if (answered)
            state_ = kReadyToOpen;
        break;
    case kOpenSent:
        answered = type == kFtpOpenReply && TakeOpenReply(payload, kNextPacket);
        break;
    case kPacketSent:
        answered = type == kFtpPacketReply && hasWord && TakeCode(first, kNextPacket);
        break;
    case kEraseSent:
        answered = type == kFtpEraseReply && hasWord && TakeCode(first, kBegin);
        if (answered && state_ == kBegin)
            eraseFirst_ = false;
        break;
    default:
        break;
    }
    // The state is already changed when the event is set, and the lock is free, so the woken
    // worker can read it at once.
    lock.unlock();
    if (answered) {
        // This count is the progress WaitWhileBusy looks for.
        ++answers_;
        replyEvent_.Set();
    }
}

void CDEVFileTransfer::OnReadReply(std::uint32_t type, std::span<const std::uint8_t> payload)
{
    std::unique_lock lock(stateMutex_);
    bool answered = false;
    switch (state_) {
    case kClosing:
        answered = TakeCloseReply(type, payload, kReadClosed);
        break;
    case kReadOpenSent:
        answered = type == kFtpOpenReadReply && TakeOpenReply(payload, kNextRead);
        break;
    case kReadSent:
        answered = type == kFtpData && TakeReadData(payload);
        break;
    default:
        break;
    }
    lock.unlock();
    if (answered) {
        ++answers_;
        replyEvent_.Set();
    }
}

bool CDEVFileTransfer::TakeReadData(std::span<const std::uint8_t> payload)
{
    if (payload.size() < 4)
        return false;
    const std::uint16_t handle = wire::GetBe16(payload.data());
    // The handle is at byte 0, the offset at 4, the count at 8 and the data from 10. The offset
    // must be the one asked for, so a second reply to a repeated read is not appended twice.
    if (payload.size() >= 10 && handle == fileHandle_ && wire::GetBe32(payload.data() + 4) == readOffset_) {
        const std::uint16_t count = wire::GetBe16(payload.data() + 8);
        // The count is the device's word: only the bytes the reply carries, and no more than
        // were asked for, are taken; anything else is not an answer.
        if (count > kPacketBytes || count > payload.size() - 10)
            return false;
        // Only an empty reply ends the file. A short one just moves the offset: 100 bytes received
        // at offset 0 make the next read start at 100.
        if (count == 0) {
            state_ = kEndOfFile;
            return true;
        }
        if (destination_)
            destination_->insert(destination_->end(), payload.begin() + 10, payload.begin() + 10 + count);
        readOffset_ += count;
        state_ = kNextRead;
        return true;
    }
    // TakeOpenReply never stores 0xFFFF as a handle, so in a data reply it can only mean a
    // refusal.
    if (handle != kRefusedHandle)
        return false;
    // A refused read fails with its code, whatever the code.
    resultCode_ = wire::GetBe16(payload.data() + 2);
    state_ = kFailed;
    return true;
}

}  // namespace korvalin
