#pragma once

#include "loader/DistributionInfo.h"
#include "loader/SRecord.h"
#include "loader/TemporaryFile.h"
#include "platform/File.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace korvalin {

/// @brief Steps through a distribution file's image for the designer's software loader: one
/// packet per step, first an erase packet for each flash sector the image uses (ascending,
/// each once), then a data packet for every record from the header record on.
///
/// Packets: erase 0xF0 0x18 sector 0xF7 (kind 0); data 0xF0 0x1A, the binary record ("S", type
/// digit, count, address, data, checksum), 0xF7 (kind 1). The image is extracted into a file
/// of its own in the temporary folder, removed when the load ends. Boot sectors are never
/// written: an image that touches them ends in "Error, cannot write to boot sectors.".
class FirmwareLoaderCore {
public:
    enum class State { Prepare = 0, EraseSectors = 1, SendRecords = 2, Finished = 3, Idle = 4 };
    enum PacketKind { kErasePacket = 0, kDataPacket = 1 };
    /// One packet to go out, with the share of the file sent so far (0 to 100).
    using SendCallback = std::function<void(int kind, std::span<const std::uint8_t> packet, int percent)>;
    using StatusCallback = std::function<void(const std::string& text)>;

    /// The file's header, or nothing when it is not a readable distribution file.
    static std::optional<DistributionInfo> GetDistributionFileInfo(const std::string& path);

    /// Extracts the image and takes the first step; false when the load ended at once (the
    /// status said why).
    bool LoaderStart(const std::string& path, SendCallback send, StatusCallback status);
    /// One step; false once there is nothing more to do.
    bool LoaderStep();
    void LoaderAbort();

    State GetState() const { return state_; }
    /// True once the records ran to their end record or the end of the image, every one read:
    /// only then was the whole image sent.
    bool Completed() const { return completed_; }
    int RecordsDone() const { return recordsDone_; }

private:
    /// One step of the state machine; false when the load has ended.
    bool Step();
    bool PrepareImage();
    bool EraseNextSector();
    bool SendNextRecord();
    void Close();
    void Status(const std::string& text) const
    {
        if (status_)
            status_(text);
    }

    SendCallback send_;
    StatusCallback status_;
    State state_ = State::Prepare;
    std::unique_ptr<TemporaryFile> recordFile_;
    platform::DiskFile file_;
    bool open_ = false;
    std::uint64_t fileSize_ = 0;
    FlashSectorFlags sectors_{};
    int nextSector_ = 0;
    std::uint64_t bytesDone_ = 0;
    int recordsDone_ = 0;
    bool completed_ = false;
};

}  // namespace korvalin
