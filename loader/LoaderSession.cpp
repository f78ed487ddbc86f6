/*
 * Loads the chosen distribution file into a list of devices, acting as the host through which
 * DownloadProgram sends frames, reads replies and reports progress. Transfer takes the devices in
 * turn; for each, Send passes frames to the hub, StoreReply queues what comes back, and Receive
 * hands it to the download. frame_ is the frame last sent and owed_ the number of its deliveries
 * not yet answered, which together keep a late reply from being taken for the answer to a newer
 * frame.
 */
#include "loader/LoaderSession.h"

#include "loader/DistributionFile.h"
#include "loader/serial/LoaderBoxes.h"
#include "platform/Profile.h"
#include "platform/Text.h"
#include "platform/WireBytes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace korvalin {

namespace {
constexpr std::uint32_t kTypeLoaderFrame = 12;
constexpr std::uint32_t kTypeClearMemory = 256;
constexpr std::uint8_t kClearMemoryCode = 15;
constexpr int kSendTries = 10;
constexpr std::uint8_t kFrameEnd = 0xF7;

}  // namespace

LoaderSession::LoaderSession(LoaderHub& hub, platform::Profile& loaderSettings) : hub_(hub), loaderSettings_(loaderSettings)
{
    // The hub holds a plain pointer to this session and is used again by the destructor, so it
    // must outlive the session.
    hub_.SetLoaderWindow(this);
}

LoaderSession::~LoaderSession()
{
    hub_.SetLoaderWindow(nullptr);
}

void LoaderSession::Open()
{
    // Every value other than exactly "No" turns clearing on, even "no"; a missing entry reads as
    // "No".
    clearMemory_ = loaderSettings_.GetString("Misc", "Clear mem", "No").substr(0, 19) != "No";
    Refresh();
}

void LoaderSession::Refresh()
{
    // A Refresh called from within the hub calls below returns here instead of starting them
    // again.
    if (refreshing_)
        return;
    refreshing_ = true;
    hub_.OpenConnection();
    hub_.RequestIds();
    refreshing_ = false;
}

void LoaderSession::Close()
{
    hub_.SetLoaderWindow(nullptr);
    hub_.EndConnection();
}

bool LoaderSession::ChooseFile(const std::string& path)
{
    // The header is read into a local, so a failed read leaves the earlier choice in place.
    DistributionInfo info;
    if (ReadDistributionHeader(path, info) != 0) {
        TitledMessageBox("Error reading info from distribution file", "Loader Error");
        return false;
    }
    info_ = info;
    fileChosen_ = true;
    return true;
}

std::string LoaderSession::FileVersionText() const
{
    const int version = static_cast<int>(info_.applicationVersion);
    // The digits are split by integer division: 105 gives 1, 0 and 5, shown as "1.05".
    return Format("%d.%1d%1d", version / 100, version % 100 / 10, version % 10);
}

std::string LoaderSession::FileUnitText() const
{
    return std::to_string(info_.unitType);
}

std::vector<std::string> LoaderSession::DeviceLines(bool details) const
{
    std::vector<std::string> lines;
    const auto* found = hub_.FoundDevices();
    if (!found)
        return lines;
    for (const auto& record : *found) {
        lines.push_back(record->Name());
        if (!details)
            continue;
        lines.push_back(Format("Type: %d", record->boxType, 0, 0));
        lines.push_back(Format("S/W ver: %d.%d%d", record->version / 100, record->version % 100 / 10, record->version % 10));
        std::string id = "ID: ";
        // Only serial bytes 2 to 7 are shown, two hexadecimal digits each, high half first.
        for (int i = 2; i < 8; ++i) {
            char digits[3];
            std::snprintf(digits, sizeof digits, "%X%X", record->serial[static_cast<std::size_t>(i)] >> 4,
                          record->serial[static_cast<std::size_t>(i)] & 0xF);
            id += digits;
        }
        lines.push_back(id);
    }
    return lines;
}

void LoaderSession::ResetProgress()
{
    // 255 lies outside the percent range and marks that no progress has come yet; Progress starts
    // its clock on seeing it.
    lastPercent_ = 255;
    timeLeftText_ = "0:00";
    percentText_.assign(1, '0');
}

// The first failure or an abort ends the whole run, leaving the remaining devices untouched. True
// means that every listed device was loaded and the list was not empty.
bool LoaderSession::Transfer(const std::vector<std::uint16_t>& deviceNumbers)
{
    if (!fileChosen_) {
        TitledMessageBox("Please select a distribution file first", "Loader message");
        return false;
    }
    transferring_ = true;
    statusLines_.clear();
    loaded_ = 0;
    bool failed = false;
    hub_.NumberDevices();

    for (std::uint16_t device : deviceNumbers) {
        if (abort_ || failed)
            break;
        currentDevice_ = device;
        // Replies left over from the device before must not be read as answers from this one.
        ForgetReplies();
        Status("Processing program data");
        ResetProgress();
        if (clearMemory_) {
            Status("Clearing device memory");
            const std::uint8_t clear = kClearMemoryCode;
            if (!hub_.SendToDevice(device, kTypeClearMemory, &clear, 1)) {
                failed = true;
                break;
            }
        }
        std::string why;
        // records owns the extracted file and must live until DownloadProgram returns, since
        // recordPath_ only names it.
        auto records = ExtractToRecordFile(info_.path, &why);
        if (!records) {
            TitledMessageBox("Error producing temp file\n", "Loader message");
            failed = true;
            break;
        }
        recordPath_ = records->Path();
        if (DownloadProgram(*this) == 0) {
            TitledMessageBox("Device load FAILED\n", "Loader message");
            failed = true;
        } else {
            ++loaded_;
        }
        recordPath_.clear();
    }
    if (!failed && !abort_) {
        if (loaded_ > 0)
            TitledMessageBox("Device load has finished\nRESTART all devices now", "RESTART DEVICES");
        else
            TitledMessageBox("Select a device to load\n", "Loader message");
    }
    const bool allLoaded = !failed && !abort_ && loaded_ > 0;
    // A finished load reads as finished until the next one starts.
    ResetProgress();
    if (allLoaded)
        percentText_ = "100";
    // With device number 0, Send transmits nothing.
    currentDevice_ = 0;
    ForgetReplies();
    abort_ = false;
    transferring_ = false;
    return allLoaded;
}

// Queue, held replies, frame and count are dropped together, because owed_ has meaning only for
// the deliveries of frame_. An empty frame_ makes the next frame count as new.
void LoaderSession::ForgetReplies()
{
    replies_.clear();
    hub_.ForgetHeldReplies();
    frame_.clear();
    owed_ = 0;
}

// If a frame was delivered three times and one reply was read, two more may still arrive. They are
// thrown away here, before a different frame goes out.
void LoaderSession::DrainOwedReplies()
{
    // Each reply removed frees a place in the queue, so the hub is asked to offer those it holds.
    // True ends the wait: nothing is owed, or the user's abort is set.
    const auto discardCome = [this] {
        while (owed_ > 0 && !replies_.empty()) {
            replies_.pop_front();
            --owed_;
            hub_.OfferHeldReplies();
        }
        return owed_ == 0 || abort_;
    };
    cSerial* serial = hub_.Connection();
    if (!discardCome() && serial)
        serial->PumpUntil(cSerial::Clock::now() + receiveWait, discardCome);
    // A reply that has not come in a whole wait is taken as lost with the frame it would have
    // answered. Nothing held now can answer the frame about to go.
    ForgetReplies();
}

void LoaderSession::Send(const std::uint8_t* bytes, std::size_t count)
{
    // The payload is the frame's length as a 32-bit little-endian word, then the frame: three
    // bytes travel as seven, beginning 03 00 00 00.
    std::vector<std::uint8_t> payload(4 + count);
    wire::PutLe32(payload.data(), static_cast<std::uint32_t>(count));
    if (count > 0)
        std::memcpy(payload.data() + 4, bytes, count);
    if (currentDevice_ == 0)
        return;
    // A repeat of the same frame keeps its outstanding replies, since a late answer to the first
    // try serves the second as well.
    if (!std::equal(frame_.begin(), frame_.end(), bytes, bytes + count)) {
        DrainOwedReplies();
        frame_.assign(bytes, bytes + count);
    }
    // A frame the link could not deliver is a failed try: it goes again.
    for (int attempt = 0; attempt < kSendTries; ++attempt)
        if (hub_.SendToDevice(currentDevice_, kTypeLoaderFrame, payload.data(), payload.size())) {
            ++owed_;
            return;
        }
    TitledMessageBox("Could not send a message to device", "Comms Error");
}

// Cuts off what follows the last end byte: F0 06 F7 00 00 has length 3. Searching from the back
// keeps an 0xF7 inside the data from ending the frame early. Without an end byte the full count
// stands.
std::size_t LoaderSession::FrameLength(const std::uint8_t* bytes, std::size_t count)
{
    for (std::size_t i = count; i > 1; --i)
        if (bytes[i - 1] == kFrameEnd)
            return i;
    return count;
}

std::size_t LoaderSession::Receive(std::uint8_t* buffer, std::size_t capacity)
{
    cSerial* serial = hub_.Connection();
    // The wait pumps the connection, which lets replies arrive meanwhile, and ends early on a
    // reply or an abort.
    if (replies_.empty() && serial)
        serial->PumpUntil(cSerial::Clock::now() + receiveWait, [this] { return !replies_.empty() || abort_; });
    if (replies_.empty())
        return 0;
    std::vector<std::uint8_t> reply = std::move(replies_.front());
    replies_.pop_front();
    // A reply nobody was owed must not push the count below zero.
    owed_ = std::max(0, owed_ - 1);
    hub_.OfferHeldReplies();
    if (abort_ || reply.size() <= 4)
        return 0;
    // The count word says how many frame bytes follow; never more than came or fit.
    std::size_t count = std::min<std::size_t>(wire::GetLe32(reply.data()), reply.size() - 4);
    // A count word of 8 in a 9-byte reply gives 5, and a capacity of 3 cuts that to 3.
    count = std::min(count, capacity);
    std::memcpy(buffer, reply.data() + 4, count);
    return FrameLength(buffer, count);
}

void LoaderSession::Progress(int percent)
{
    if (percent == lastPercent_)
        return;
    auto now = clock();
    if (lastPercent_ == 255) {
        progressStart_ = now;
        lastPercent_ = percent;
        return;
    }
    // Zero must not reach the division below.
    if (percent <= 0)
        return;
    const long long elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - progressStart_).count();
    // At 20 percent after 10000 ms, one percent took 500 ms, so the remaining 80 need 40 seconds,
    // shown as "0:40".
    const long long perPercent = elapsed / percent;
    const long long secondsLeft = (100 - percent) * perPercent / 1000;
    const int minutes = static_cast<int>(secondsLeft / 60);
    const int seconds = static_cast<int>(secondsLeft % 60);
    timeLeftText_ = Format("%d:%1d%1d", minutes, seconds / 10, seconds % 10);
    percentText_ = std::to_string(percent);
    lastPercent_ = percent;
}

void LoaderSession::Status(const std::string& text)
{
    statusLines_.push_back(text);
}

bool LoaderSession::StoreReply(std::vector<std::uint8_t> reply)
{
    // Outside a transfer nobody waits for a reply: it is freed.
    if (!transferring_)
        return true;
    // False means the queue is full and the reply was not kept; Receive and DrainOwedReplies call
    // OfferHeldReplies once they have made room.
    if (replies_.size() >= kHeldReplies)
        return false;
    replies_.push_back(std::move(reply));
    return true;
}

}  // namespace korvalin
