/*
 * Drives a load one step at a time, at the pace of a caller who repeats LoaderStep until it
 * returns false. LoaderStart extracts the image and runs the preparing step, which checks the
 * records and flags the sectors to erase; later steps hand erase packets and then data packets to
 * the send callback. The open file, the sector cursor and the counters carry the load from step to
 * step, and Close releases the file however the load ends.
 */
#include "loader/FirmwareLoaderCore.h"

#include "loader/DistributionFile.h"

#include <cmath>

namespace korvalin {

namespace {
constexpr std::uint8_t kSectorFrameStart = 0xF0;
constexpr std::uint8_t kSectorFrameEnd = 0xF7;
constexpr std::uint8_t kErase = 0x18;
constexpr std::uint8_t kData = 0x1A;
/// The sectors the designer's loader knows: the boot sectors and the erasable ones.
constexpr int kSectors = kLastErasableSector + 1;
constexpr const char* kInvalid = "Input file data is invalid";
}  // namespace

std::optional<DistributionInfo> FirmwareLoaderCore::GetDistributionFileInfo(const std::string& path)
{
    DistributionInfo info;
    if (path.empty() || ReadDistributionHeader(path, info) != 0)
        return std::nullopt;
    return info;
}

bool FirmwareLoaderCore::LoaderStart(const std::string& path, SendCallback send, StatusCallback status)
{
    send_ = std::move(send);
    status_ = std::move(status);
    // The previous load's file is let go before its successor is extracted.
    Close();
    Status("Building temporary file");
    recordFile_ = ExtractToRecordFile(path);
    if (!recordFile_)
        return false;
    state_ = State::Prepare;
    nextSector_ = 0;
    bytesDone_ = 0;
    recordsDone_ = 0;
    completed_ = false;
    Status("Doing load");
    return LoaderStep();
}

bool FirmwareLoaderCore::LoaderStep()
{
    if (Step())
        return true;
    // completed_ is left alone here, so the caller can still ask Completed() after the step that
    // returned false.
    Close();
    state_ = State::Prepare;
    return false;
}

void FirmwareLoaderCore::LoaderAbort()
{
    Close();
    state_ = State::Prepare;
}

void FirmwareLoaderCore::Close()
{
    // The file is closed before the temporary file's owner is released, so it is not held open
    // when it is removed.
    if (open_)
        file_.Close();
    open_ = false;
    recordFile_.reset();
}

bool FirmwareLoaderCore::Step()
{
    switch (state_) {
    case State::Prepare:
        return PrepareImage();
    case State::EraseSectors:
        // With no sector left, the same step goes on to the first record, so no step passes
        // without a packet between the two phases.
        if (EraseNextSector())
            return true;
        state_ = State::SendRecords;
        [[fallthrough]];
    case State::SendRecords:
        return SendNextRecord();
    case State::Finished:
        state_ = State::Idle;
        return false;
    case State::Idle:
        return false;
    }
    return false;
}

bool FirmwareLoaderCore::PrepareImage()
{
    Status("Initialising");
    sectors_.fill(0);
    if (!recordFile_ || !file_.TryOpen(recordFile_->Path(), platform::DiskFile::Mode::Read)) {
        Status("File not found");
        return false;
    }
    open_ = true;
    fileSize_ = file_.GetLength();
    // The image must start with its header record: without one nothing would be erased.
    std::uint8_t record[kMaxBinaryRecord];
    int length = 0;
    // In a binary record byte 0 is the "S" and byte 1 the type digit.
    const bool header = ReadSRecord(file_, record, length) == kSRecordGood && record[1] == '0';
    if (!header || MapFlashSectors(file_, sectors_) != kSRecordGood) {
        Status(kInvalid);
        return false;
    }
    for (int s = 0; s < kBootSectorCount; ++s)
        if (sectors_[static_cast<std::size_t>(s)]) {
            Status("Error, cannot write to boot sectors.");
            return false;
        }
    // Every sector a record's data reaches is erased, and no data may lie beyond the last
    // sector this loader erases.
    if (!MarkReachedSectors(file_, sectors_)) {
        Status(kInvalid);
        return false;
    }
    state_ = State::EraseSectors;
    return true;
}

bool FirmwareLoaderCore::EraseNextSector()
{
    // nextSector_ survives between calls. With sectors 4 and 6 flagged, the first call sends 4 and
    // stops at 5, the second sends 6, and the third finds none and returns false.
    for (; nextSector_ < kSectors; ++nextSector_) {
        if (!sectors_[static_cast<std::size_t>(nextSector_)])
            continue;
        const std::uint8_t packet[] = {kSectorFrameStart, kErase, static_cast<std::uint8_t>(nextSector_), kSectorFrameEnd};
        ++nextSector_;
        if (send_)
            send_(kErasePacket, packet, 0);
        return true;
    }
    return false;
}

bool FirmwareLoaderCore::SendNextRecord()
{
    // An image without an end record is complete when its last byte has been read; no packet goes
    // out for this step.
    if (file_.GetPosition() >= fileSize_) {
        completed_ = true;
        state_ = State::Finished;
        return false;
    }
    // The record is read in at offset 2, leaving room for the two leading bytes; the third extra
    // byte holds the frame end. The type digit is therefore at packet[3].
    std::uint8_t packet[kMaxBinaryRecord + 3];
    int length = 0;
    if (ReadSRecord(file_, packet + 2, length) != kSRecordGood) {
        // A record that cannot be read ends the load short of its end: never a whole image.
        Status(kInvalid);
        state_ = State::Finished;
        return false;
    }
    packet[0] = kSectorFrameStart;
    packet[1] = kData;
    packet[2 + length] = kSectorFrameEnd;
    const char type = static_cast<char>(packet[3]);
    // The end record is itself sent, so this step still returns true and the next one ends the
    // load.
    if (type == '8' || type == '9') {
        completed_ = true;
        state_ = State::Finished;
    }
    bytesDone_ += static_cast<std::uint64_t>(length);
    ++recordsDone_;
    // Rounded to the nearest percent, this record included: 150 of 400 bytes is 37.5 and gives 38.
    const int percent =
        fileSize_ ? static_cast<int>(std::floor(double(bytesDone_) / double(fileSize_) * 100.0 + 0.5)) : 100;
    // The span points into this call's local buffer, so a receiver that needs the bytes later must
    // copy them.
    if (send_)
        send_(kDataPacket, std::span<const std::uint8_t>(packet, static_cast<std::size_t>(length) + 3),
              percent);
    return true;
}

}  // namespace korvalin
