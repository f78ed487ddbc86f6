#pragma once

#include "comms/LoaderBehaviour.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <vector>

namespace korvalin::comms {

/// @brief A device's side of the program loader: it answers the flash download frames (search,
/// serial number, programming request, erase, record packets), keeps its flash memory so that
/// what was programmed can be compared with the image, and answers test-script messages from
/// its table of answers.
///
/// Flash holds 1 MiB in 19 sectors; before any erase it holds zeros (old firmware), an erased
/// sector holds 0xFF, and programming can only clear bits, as real flash does, so data written
/// into a sector that was not erased comes out wrong. The flash takes its memory at its first
/// erase or write: most simulated devices are never loaded, and a mebibyte filled for each
/// device was much of what starting comms cost.
class LoaderResponder {
public:
    static constexpr std::uint32_t kFlashBytes = 0x100000;
    /// Sends one message from the device to the loader: type and payload.
    using Send = std::function<void(std::uint32_t type, const std::vector<std::uint8_t>& payload)>;

    LoaderResponder(LoaderBehaviour behaviour, std::uint16_t typeCode, std::array<std::uint8_t, 8> serial);

    /// A loader frame (type 12): a little-endian byte count, then the frame.
    void OnLoaderFrame(std::span<const std::uint8_t> payload, const Send& send);
    /// A message of any other type: answered when the table holds an answer for its type;
    /// false when it does not (the device's own handlers then take it).
    bool OnScriptMessage(std::uint32_t type, const Send& send);

    /// Erases one sector (0xFF throughout).
    void EraseSector(int sector);
    /// Programs one binary record ("S", type, count, address, data, checksum); 0 or the
    /// acknowledge code of what was wrong with it. An end record writes the image out.
    std::uint8_t ProgramRecord(std::span<const std::uint8_t> record);

    const LoaderBehaviour& Behaviour() const { return behaviour_; }
    /// The whole flash, zeros throughout while nothing was erased or written.
    std::span<const std::uint8_t> Flash() const;
    bool SectorErased(int sector) const;
    /// Data bytes programmed into sectors that had not been erased.
    std::uint32_t UnerasedWrites() const { return unerasedWrites_; }

private:
    void Acknowledge(std::uint8_t code, const Send& send) const;
    void Reply(const std::vector<std::uint8_t>& frame, const Send& send) const;
    void WriteImage() const;
    /// The flash's bytes, made (zeros) at the first call.
    std::vector<std::uint8_t>& Written();

    LoaderBehaviour behaviour_;
    std::uint16_t unitType_;
    std::array<std::uint8_t, 8> serial_;
    std::vector<std::uint8_t> flash_;  ///< empty until the first erase or write
    std::array<bool, 19> erased_{};
    std::uint32_t packets_ = 0;
    std::uint32_t unerasedWrites_ = 0;
    std::map<std::uint32_t, std::size_t> answerTurn_;
};

}  // namespace korvalin::comms
