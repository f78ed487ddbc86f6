/*
 * Plays the device's side of the file transfers, with one file open at a time. Receive applies the
 * leave fault, then passes each message to its handler, and the answers go out through Send, which
 * may drop them. Written data gathers in open_ and reaches files_ or systemFiles_ when the file is
 * closed, so an abort, an erase or another open before that loses it. As answers can be lost, a
 * repeated open, packet or close is recognised and answered again without being done twice.
 * Closing a parameter file and ending a load also update the shared DeviceSettings.
 */
#include "comms/DeviceFiles.h"

#include "comms/DeviceSettings.h"
#include "platform/WireBytes.h"

#include <algorithm>
#include <cstdlib>

namespace korvalin::comms {

namespace {
// The designer's file-transfer messages and the device's replies.
enum : std::uint32_t {
    kSize = 34,
    kSizeReply = 35,
    kOpenReply = 36,
    kPacketReply = 37,
    kOpenByName = 38,
    kClose = 39,
    kAbort = 40,
    // Used both ways: it brings a packet to be written, and it carries the answer to a read.
    kData = 41,
    kErase = 43,
    kEraseReply = 44,
    kOpenRead = 46,
    kOpenReadReply = 47,
    kRead = 48,
    kCloseReply = 51,
    kOpenSystemFile = 52,
    kCloseAlternate = 53,
    kEndOfLoad = 64,
    kLoadAck = 5,
};

enum : std::uint16_t {
    kOk = 0,
    // Stands where an open reply would hold the handle, with the reason in the next word, so it
    // must never be given out as a handle.
    kRefused = 0xFFFF,
    kInsufficientSpace = 0x8000,
    kInvalidHandle = 0x8002,
    kWrongPacket = 0x8003,
    kUnknownSystemFile = 0x8005,
    kFileIsOpen = 0x8006,
};

constexpr std::size_t kNameBytes = 22;
constexpr std::size_t kMaxPacket = 120;
// With the 10-byte header that OnRead puts in front, a read reply is at most 255 bytes.
constexpr std::size_t kMaxReadData = 245;

std::vector<std::uint8_t> Words(std::initializer_list<std::uint16_t> words)
{
    std::vector<std::uint8_t> out(words.size() * 2);
    std::size_t at = 0;
    for (std::uint16_t w : words) {
        wire::PutBe16(out.data() + at, w);
        at += 2;
    }
    return out;
}

// Base 0 lets the text choose the notation: "16", "0x10" and "020" all give 16. Trailing
// characters make it fail, and out may have been written even then, so callers use it only on
// true.
bool ParseInt(const std::string& text, long low, long high, long& out)
{
    char* end = nullptr;
    out = std::strtol(text.c_str(), &end, 0);
    return !text.empty() && *end == '\0' && out >= low && out <= high;
}
}  // namespace

bool ApplyFileKey(DeviceFileBehaviour& behaviour, const std::string& key, const std::string& value)
{
    long n = 0;
    if (key == "ftplost" && ParseInt(value, 0, 1000, n))
        behaviour.lostReplies = static_cast<int>(n);
    else if (key == "ftplostat" && ParseInt(value, 0, 1000000, n))
        behaviour.lostFrom = static_cast<int>(n);
    else if (key == "ftpbadpacket" && ParseInt(value, -1, 1000000, n))
        behaviour.badPacket = static_cast<int>(n);
    else if (key == "ftpbusy" && ParseInt(value, 0, 1, n))
        behaviour.busy = n != 0;
    else if (key == "ftpleave" && ParseInt(value, -1, 1000000, n))
        behaviour.leaveAfter = static_cast<int>(n);
    else if (key == "capacity" && ParseInt(value, 0, 0x7FFFFFFF, n))
        behaviour.capacity = static_cast<std::uint32_t>(n);
    else if (key == "eventcapacity" && ParseInt(value, 0, 0x7FFFFFFF, n))
        behaviour.eventCapacity = static_cast<std::uint32_t>(n);
    else
        return false;
    return true;
}

// The event log is given a reference to the capacity inside the settings, not a copy, so the
// settings must outlive this object and a later change of the capacity applies at once.
DeviceFiles::DeviceFiles(DeviceSettings& settings) : settings_(settings), events_(settings.files.eventCapacity) {}

bool DeviceFiles::Handles(std::uint32_t type)
{
    switch (type) {
    case kSize: case kOpenByName: case kClose: case kAbort: case kData: case kErase: case kOpenRead: case kRead:
    case kOpenSystemFile: case kCloseAlternate: case kEndOfLoad:
        return true;
    default:
        return false;
    }
}

const std::vector<std::uint8_t>* DeviceFiles::File(const std::string& name) const
{
    auto found = files_.find(name);
    return found == files_.end() ? nullptr : &found->second;
}

const std::vector<std::uint8_t>* DeviceFiles::SystemFile(std::uint16_t number) const
{
    auto found = systemFiles_.find(number);
    return found == systemFiles_.end() ? nullptr : &found->second;
}

std::uint16_t DeviceFiles::FileCrc(const std::string& name) const
{
    const std::vector<std::uint8_t>* file = File(name);
    return file ? wire::Crc16Arc(file->data(), file->size()) : 0;
}

void DeviceFiles::Send(const ReplyFn& reply, std::uint32_t type, std::vector<std::uint8_t> payload)
{
    const DeviceFileBehaviour& b = settings_.files;
    // Dropped replies are counted too. With lostFrom 2 and lostReplies 3, replies 2, 3 and 4
    // vanish and reply 5 goes out, so a sender that keeps asking gets through in the end.
    const int index = replies_++;
    if (index >= b.lostFrom && index < b.lostFrom + b.lostReplies)
        return;
    reply(type, payload);
}

void DeviceFiles::Receive(const DeviceMessage& message, const ReplyFn& reply)
{
    if (left_)
        return;
    const int leaveAfter = settings_.files.leaveAfter;
    // With leaveAfter 5, requests 0 to 4 are handled and the sixth makes the device leave
    // unanswered. Requests are counted only while this fault is set. A message too short for its
    // handler still counts, though it gets no reply.
    if (leaveAfter >= 0 && requests_++ >= leaveAfter) {
        left_ = true;
        return;
    }
    auto p = message.Payload();
    switch (message.Type()) {
    case kErase:
        // The filter is not one of the files a load replaces: the device goes on logging by
        // the one it has until the load's own filter is whole.
        files_.clear();
        // A file still open is dropped with the erase, so a later packet or close for it finds no
        // open file. System files stay.
        isOpen_ = false;
        Send(reply, kEraseReply, Words({kOk}));
        break;
    case kSize:
        if (p.size() < 2)
            return;
        // Kept until the next size message, and compared with the capacity when a named file is
        // opened.
        announcedSize_ = wire::GetBe16(p.data());
        Send(reply, kSizeReply, Words({kOk}));
        break;
    case kOpenByName: {
        if (p.size() < kNameBytes)
            return;
        OpenFile file;
        auto name = p.first(kNameBytes);
        // The name ends at the first zero byte, or fills all 22 bytes when there is none.
        file.name.assign(name.begin(), std::find(name.begin(), name.end(), std::uint8_t{0}));
        OpenForWrite(reply, std::move(file));
        break;
    }
    case kOpenSystemFile: {
        if (p.size() < 2)
            return;
        OpenFile file;
        file.system = true;
        file.systemFile = wire::GetBe16(p.data());
        // The parameter file is the one system file that can be written. The event log can only be
        // opened for reading.
        if (file.systemFile != kParameterFile) {
            Send(reply, kOpenReply, Words({kRefused, kUnknownSystemFile}));
            return;
        }
        OpenForWrite(reply, std::move(file));
        break;
    }
    case kData:
        OnData(p, reply);
        break;
    case kClose:
    case kCloseAlternate:
        OnClose(p, reply, message.Type() == kCloseAlternate);
        break;
    case kAbort:
        // No reply is sent, and what was written so far is never stored.
        isOpen_ = false;
        break;
    case kOpenRead:
        OnOpenRead(p, reply);
        break;
    case kRead:
        OnRead(p, reply);
        break;
    case kEndOfLoad:
        OnEndOfLoad(reply);
        break;
    default:
        break;
    }
}

void DeviceFiles::OpenForWrite(const ReplyFn& reply, OpenFile file)
{
    const DeviceFileBehaviour& b = settings_.files;
    if (b.busy) {
        Send(reply, kOpenReply, Words({kRefused, kFileIsOpen}));
        return;
    }
    // This trusts the announced size so that a load can fail early. OnData checks the bytes that
    // really arrive, for system files as well.
    if (!file.system && announcedSize_ > b.capacity) {
        Send(reply, kOpenReply, Words({kRefused, kInsufficientSpace}));
        return;
    }
    // An open that is asked again (its answer was lost) gets the same file back.
    if (!(isOpen_ && open_.forWrite && open_.data.empty() && open_.nextPacket == 0 && open_.name == file.name &&
          open_.system == file.system && open_.systemFile == file.systemFile)) {
        file.forWrite = true;
        Open(std::move(file));
    }
    Send(reply, kOpenReply, Words({open_.handle, kOk}));
}

void DeviceFiles::Open(OpenFile file)
{
    file.handle = nextHandle_++;
    // Handles run from 1 to 0xFFFE and then start again at 1, which keeps the refusal mark out of
    // use.
    if (nextHandle_ == kRefused)
        nextHandle_ = 1;
    open_ = std::move(file);
    isOpen_ = true;
}

void DeviceFiles::OnData(std::span<const std::uint8_t> p, const ReplyFn& reply)
{
    if (p.size() < 8)
        return;
    const std::uint16_t handle = wire::GetBe16(p.data());
    const std::uint16_t packet = wire::GetBe16(p.data() + 2);
    const std::uint32_t count = wire::GetBe32(p.data() + 4);
    if (!isOpen_ || !open_.forWrite || handle != open_.handle) {
        Send(reply, kPacketReply, Words({kInvalidHandle}));
        return;
    }
    // If packet 5 is expected and 4 comes again, it is acknowledged but not appended, otherwise
    // its bytes would be stored twice. The test against 0 keeps packet 0xFFFF from passing as a
    // repeat on a new file.
    if (packet == static_cast<std::uint16_t>(open_.nextPacket - 1) && open_.nextPacket != 0) {
        Send(reply, kPacketReply, Words({kOk}));  // a packet sent again: its answer was lost
        return;
    }
    // Counts packets over all files, refused ones included but repeats not. With badPacket 3, the
    // fourth is refused, and when it is sent again it has index 4 and can pass.
    const int index = packets_++;
    // The subtraction cannot go below zero, because shorter messages were turned away above. Bytes
    // after the stated count are ignored.
    if (packet != open_.nextPacket || count > kMaxPacket || count > p.size() - 8 || index == settings_.files.badPacket) {
        Send(reply, kPacketReply, Words({kWrongPacket}));
        return;
    }
    if (open_.data.size() + count > settings_.files.capacity) {
        Send(reply, kPacketReply, Words({kInsufficientSpace}));
        return;
    }
    open_.data.insert(open_.data.end(), p.begin() + 8, p.begin() + 8 + count);
    ++open_.nextPacket;
    Send(reply, kPacketReply, Words({kOk}));
}

void DeviceFiles::OnClose(std::span<const std::uint8_t> p, const ReplyFn& reply, bool alternate)
{
    if (p.size() < 2)
        return;
    const std::uint16_t handle = wire::GetBe16(p.data());
    if (!isOpen_ || handle != open_.handle) {
        // A close asked again (its answer was lost) is answered again.
        Send(reply, kCloseReply, Words({handle == lastClosed_ ? kOk : kInvalidHandle}));
        return;
    }
    if (open_.forWrite) {
        if (open_.system) {
            if (open_.systemFile == kParameterFile)
                settings_.parameterChecksum = wire::Crc16Arc(open_.data.data(), open_.data.size());
            // The move empties the open file's data, so the checksum has to be taken before it.
            systemFiles_[open_.systemFile] = std::move(open_.data);
        } else {
            // The device logs by the filter it was loaded with; one that is not whole leaves
            // the filter it had.
            if (open_.name == kEventFilterFile)
                events_.SetFilter(open_.data);
            files_[open_.name] = std::move(open_.data);
        }
    } else if (alternate && open_.systemFile == DeviceEventLog::kFile) {
        // The records the designer has read leave the log; those logged since stay.
        events_.Collected(open_.records);
    }
    // Remembered so that the same close, sent again, is answered with success although nothing is
    // open.
    lastClosed_ = handle;
    isOpen_ = false;
    Send(reply, kCloseReply, Words({kOk}));
}

void DeviceFiles::OnOpenRead(std::span<const std::uint8_t> p, const ReplyFn& reply)
{
    if (p.size() < 2)
        return;
    const std::uint16_t number = wire::GetBe16(p.data());
    if (settings_.files.busy) {
        Send(reply, kOpenReadReply, Words({kRefused, kFileIsOpen}));
        return;
    }
    // The event log is not kept in systemFiles_ but built when it is opened, so finding nothing
    // stored under its number is no error.
    const std::vector<std::uint8_t>* stored = SystemFile(number);
    if (!stored && number != DeviceEventLog::kFile) {
        Send(reply, kOpenReadReply, Words({kRefused, kUnknownSystemFile}));
        return;
    }
    // An open asked again (its answer was lost) keeps the file as it was first opened.
    if (!(isOpen_ && !open_.forWrite && open_.systemFile == number)) {
        OpenFile file;
        file.system = true;
        file.systemFile = number;
        // Reads work on this copy. Events raised meanwhile do not shift the offsets, and
        // file.records tells OnClose how many records the copy holds.
        file.data = number == DeviceEventLog::kFile ? events_.File(file.records) : *stored;
        Open(std::move(file));
    }
    Send(reply, kOpenReadReply, Words({open_.handle, kOk}));
}

void DeviceFiles::OnRead(std::span<const std::uint8_t> p, const ReplyFn& reply)
{
    if (p.size() < 8)
        return;
    const std::uint16_t handle = wire::GetBe16(p.data());
    const std::uint32_t offset = wire::GetBe32(p.data() + 2);
    const std::uint16_t asked = wire::GetBe16(p.data() + 6);
    const std::vector<std::uint8_t>* file = isOpen_ && !open_.forWrite ? &open_.data : nullptr;
    if (!file || handle != open_.handle) {
        // Five words, laid out like the header of a good answer: handle, result, a two-word offset
        // and a count of 0.
        std::vector<std::uint8_t> refused = Words({kRefused, kInvalidHandle, 0, 0, 0});
        Send(reply, kData, std::move(refused));
        return;
    }
    // In a 600-byte file, asking for 245 bytes at offset 490 returns 110. An offset at or past the
    // end returns a count of 0 with success, not an error.
    const std::size_t start = std::min<std::size_t>(offset, file->size());
    const std::size_t count = std::min<std::size_t>({asked, kMaxReadData, file->size() - start});
    std::vector<std::uint8_t> out(10 + count);
    wire::PutBe16(out.data(), handle);
    wire::PutBe16(out.data() + 2, kOk);
    wire::PutBe32(out.data() + 4, offset);
    wire::PutBe16(out.data() + 8, static_cast<std::uint16_t>(count));
    std::copy_n(file->begin() + static_cast<std::ptrdiff_t>(start), count, out.begin() + 10);
    Send(reply, kData, std::move(out));
}

void DeviceFiles::OnEndOfLoad(const ReplyFn& reply)
{
    // The data check word stands for everything loaded; 0 would read as "needs loading".
    std::uint16_t check = 0;
    // The map goes by name, so the order in which files arrived does not matter. The rotation
    // makes each file's place count; with XOR alone, two files with equal checksums would cancel
    // out. One file with checksum 0x8001 gives 0x0003. System files are not included.
    for (const auto& [name, data] : files_) {
        check = static_cast<std::uint16_t>(check ^ wire::Crc16Arc(data.data(), data.size()));
        check = static_cast<std::uint16_t>((check << 1) | (check >> 15));
    }
    if (check == 0)
        check = 1;
    settings_.dataCheckWord = check;
    ++settings_.loadCounter;
    ++loads_;
    Send(reply, kLoadAck, Words({check}));
}

}  // namespace korvalin::comms
