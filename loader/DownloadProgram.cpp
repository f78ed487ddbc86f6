/*
 * Drives a firmware download from the first file checks to the last packet, talking to the device
 * only through DownloadHost. The distribution file supplies the expected unit type, and the record
 * file supplies the sectors to erase and the records to send. Everything that can be checked in
 * the files comes before the first message, and the device's identity is checked before anything
 * is erased. Each request then waits for its reply in a shared buffer, and records go out one per
 * packet, with limited retries and restarts.
 */
#include "loader/DownloadProgram.h"

#include "loader/DistributionFile.h"
#include "loader/SRecord.h"
#include "platform/File.h"

#include <cmath>
#include <cstdio>

namespace korvalin {

namespace {
constexpr std::uint8_t kPacketStart = 0xF0;
constexpr std::uint8_t kPacketEnd = 0xF7;
constexpr std::uint8_t kSearchRequest[] = {0xF0, 0x06, 0x01, 0xF7};
constexpr std::uint8_t kSerialRequest[] = {0xF0, 0x06, 0x40, 0xF7};
constexpr std::uint8_t kProgrammingRequest[] = {0xF0, 0x1B, 0xF7};
constexpr std::uint8_t kRecordPacket = 0x1A;
constexpr std::uint8_t kEraseRequest = 0x18;
constexpr std::size_t kReplyCapacity = 50;
constexpr std::size_t kEraseReplyCapacity = 20;
constexpr int kTriesPerPacket = 3;
/// Sectors a download erases: 4 to 11. Below are the boot sectors; above, nothing is erased.
constexpr int kFirstErasable = kBootSectorCount;
constexpr int kLastErasable = kLastErasableSector;
constexpr int kBootSectors = kBootSectorCount;

// Gives null for a code without a text; SendImage then uses up an attempt without a status
// message. Codes 0 and 1 are handled before this is called.
const char* CodeText(std::uint8_t code)
{
    switch (code) {
    case 2:
        return "Device received incomplete data. Trying packet again";
    case 3:
        return "Device received a bad checksum. Trying packet again";
    case 4:
        return "Device found error in programming flash memory. Trying data packet again";
    case 5:
        return "Device received first packet after programming started. Continuing";
    default:
        return nullptr;
    }
}

// Holds the state of one download: the open record file, the packet being sent and the latest
// reply. It keeps a reference to the host, which must outlive it.
class Download {
public:
    explicit Download(DownloadHost& host) : host_(host) {}

    int Run();

private:
    // Each exchange reuses reply_, so callers test the returned count before they index it; bytes
    // beyond that count may belong to an earlier reply. The capacity must not exceed
    // kReplyCapacity.
    std::size_t Exchange(const std::uint8_t* bytes, std::size_t count, std::size_t capacity)
    {
        host_.Send(bytes, count);
        return host_.Receive(reply_, capacity);
    }
    /// Reads the next record into the packet; the record's result.
    int NextPacket();
    bool SendImage();

    DownloadHost& host_;
    platform::DiskFile file_;
    std::uint64_t fileSize_ = 0;
    // Room for the longest binary record plus the start, command and end bytes.
    std::uint8_t packet_[kMaxBinaryRecord + 3] = {};
    std::size_t packetLength_ = 0;
    char recordType_ = 0;
    std::uint8_t reply_[kReplyCapacity] = {};
    std::uint64_t bytesSent_ = 0;
    // True when the latest four-byte reply to a record packet carried code 0; Run takes its final
    // verdict from it.
    bool resultFlag_ = false;
};

int Download::NextPacket()
{
    int length = 0;
    // The record is read straight into its place behind the two leading bytes. A 20-byte record
    // fills 2 to 21, the end byte goes to 22 and the packet is 23 bytes long. The record's own
    // first byte is at 2, so its type character is at 3.
    int result = ReadSRecord(file_, packet_ + 2, length);
    if (result != kSRecordGood)
        return result;
    packet_[0] = kPacketStart;
    packet_[1] = kRecordPacket;
    packet_[2 + length] = kPacketEnd;
    packetLength_ = static_cast<std::size_t>(length) + 3;
    recordType_ = static_cast<char>(packet_[3]);
    return kSRecordGood;
}

// Returns 1 only when the whole image went out and the last reply was plain acceptance; every
// other way out returns 0.
int Download::Run()
{
    host_.Status("Initialising");
    DistributionInfo info;
    if (ReadDistributionHeader(host_.DistributionPath(), info) != 0)
        return 0;

    FlashSectorFlags sectors{};
    if (!file_.TryOpen(host_.RecordFilePath(), platform::DiskFile::Mode::Read)) {
        host_.Status("File not found");
        return 0;
    }
    fileSize_ = file_.GetLength();
    file_.SeekToBegin();
    if (MapFlashSectors(file_, sectors) != kSRecordGood) {
        host_.Status("Input file data is invalid");
        return 0;
    }
    // An image with records in a boot sector is turned down here, before the device is contacted.
    for (int s = 0; s < kBootSectors; ++s) {
        if (sectors[static_cast<std::size_t>(s)]) {
            host_.Status("Error 37.");
            return 0;
        }
    }
    if (!MarkReachedSectors(file_, sectors)) {
        host_.Status("Input file data is invalid");
        return 0;
    }
    // The first packet is prepared now, so an unreadable first record ends the download before any
    // flash is erased. There is no seek here: reading starts where MarkReachedSectors left the
    // file.
    if (NextPacket() != kSRecordGood) {
        host_.Status("Input file data is invalid");
        return 0;
    }
    // Counts record bytes without the three framing bytes, to match fileSize_ in the progress
    // figure.
    bytesSent_ = packetLength_ - 3;

    host_.Status("Searching for device");
    std::size_t got = Exchange(kSearchRequest, sizeof kSearchRequest, kReplyCapacity);
    if (got != 7) {
        host_.Status("Device not responding, check connections, then try again");
        return 0;
    }
    if (reply_[2] != 2) {
        host_.Status("Received Invalid Message!");
        return 0;
    }
    // The reply carries the unit type in two bytes: 12 and 5 make 1205, which must equal the value
    // in the distribution header.
    if (static_cast<std::uint32_t>(reply_[3]) * 100 + reply_[4] != info.unitType) {
        host_.Status("Device not recognised!");
        return 0;
    }

    host_.Status("Found Device");
    got = Exchange(kSerialRequest, sizeof kSerialRequest, kReplyCapacity);
    // The serial number is only shown. A reply of another length or kind is passed over and the
    // download goes on.
    if (got == 10 && reply_[2] == 0x41) {
        char line[64];
        std::snprintf(line, sizeof line, "Serial Number: %02X%02X%02X%02X%02X%02X", reply_[3], reply_[4], reply_[5],
                      reply_[6], reply_[7], reply_[8]);
        host_.Status(line);
    }

    // This reply is not examined; the programming request that follows reuses the buffer.
    Exchange(kSearchRequest, sizeof kSearchRequest, kReplyCapacity);
    got = Exchange(kProgrammingRequest, sizeof kProgrammingRequest, kReplyCapacity);
    if (got != 4) {
        host_.Status("Error in returned message");
        return 0;
    }
    if (reply_[2] != 0) {
        host_.Status("Received Error");
        return 0;
    }

    host_.Status("Erasing flash");
    bool erased = false;
    bool refused = false;
    for (int s = 0; s <= kLastErasable && !refused; ++s) {
        // Boot sectors are tested again because MarkReachedSectors has run since the earlier
        // check; one flagged by now is skipped, not erased.
        if (!sectors[static_cast<std::size_t>(s)] || s < kFirstErasable)
            continue;
        const std::uint8_t erase[] = {kPacketStart, kEraseRequest, static_cast<std::uint8_t>(s), kPacketEnd};
        got = Exchange(erase, sizeof erase, kEraseReplyCapacity);
        if (got != 4) {
            host_.Status("Error in returned message");
            return 0;
        }
        if (reply_[2] != 0)
            refused = true;
        else
            erased = true;
    }
    // Also stops when no erasable sector was flagged, since erased is then still false. After a
    // refusal, sectors handled earlier in the loop are already erased.
    if (!erased || refused) {
        host_.Status("Device not Erased, restart");
        return 0;
    }
    host_.Status("Flash Erased");
    host_.Status("Sending new program");
    if (!SendImage())
        return 0;
    if (resultFlag_) {
        host_.Status("Loading complete. No errors");
        return 1;
    }
    // The device did not accept the last packet plainly (it asked to start again, or said it
    // had only now started): the image may not be whole.
    host_.Status("Loading not complete");
    return 0;
}

// Sends the packet already prepared, then reads the next, until an end record has gone out or the
// file is used up. The caller must therefore have called NextPacket once.
bool Download::SendImage()
{
    // Counts over the whole download and is not reset when a packet succeeds.
    int restarts = 0;
    bool done = false;
    for (;;) {
        bool packetDone = recordType_ == '5';  // a record count is never sent
        if (recordType_ == '8' || recordType_ == '9')
            done = true;
        // Silence, a reply of the wrong length and an error code each cost one of the three
        // attempts.
        for (int attempt = 0; attempt < kTriesPerPacket && !packetDone; ++attempt) {
            std::size_t got = Exchange(packet_, packetLength_, kReplyCapacity);
            if (got == 4) {
                const std::uint8_t code = reply_[2];
                resultFlag_ = code == 0;
                if (code == 0) {
                    packetDone = true;
                } else if (code == 1) {
                    // Start again from the first record, but not for ever.
                    if (++restarts > kMaxDownloadRestarts) {
                        host_.Status("Device keeps asking to restart the download");
                        return false;
                    }
                    // Marking the packet as done leaves the retry loop, and the NextPacket call
                    // below then reads the first record again. Clearing done matters when the end
                    // record drew this reply, as the function would otherwise return true there.
                    file_.SeekToBegin();
                    bytesSent_ = 0;
                    done = false;
                    packetDone = true;
                } else if (const char* text = CodeText(code)) {
                    host_.Status(text);
                    // Code 5 counts as delivered, but resultFlag_ stays false until a later packet
                    // is answered with 0.
                    packetDone = code == 5;
                }
            } else if (got == 0) {
                host_.Status("No response. Trying packet again");
            } else {
                host_.Status("Error in returned message. Trying packet again");
            }
        }
        if (!packetDone)
            return false;

        // fileSize_ cannot be zero here, as a record has been read from the file. Adding 0.5
        // rounds to the nearest percent: 336 of 1000 bytes gives 34.
        host_.Progress(static_cast<int>(std::floor(double(bytesSent_) / double(fileSize_) * 100.0 + 0.5)));
        // The position is that of the next record, so reaching the end means the packet just
        // handled was the last, even without an end record.
        if (done || file_.GetPosition() >= fileSize_)
            return true;
        if (NextPacket() != kSRecordGood) {
            host_.Status("Input file is invalid");
            return false;
        }
        // End records are left out of the count: with a 10-byte one in a 1000-byte file, the last
        // figure reported is 99.
        if (recordType_ != '8' && recordType_ != '9')
            bytesSent_ += packetLength_ - 3;
    }
}
}  // namespace

// A new Download for each call, so no count, packet or open file carries over from an earlier one.
int DownloadProgram(DownloadHost& host)
{
    return Download(host).Run();
}

}  // namespace korvalin
