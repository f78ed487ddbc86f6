#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvalin {

/// @brief What a flash download needs of its host: the files, and four operations through
/// which alone it reaches the device and the user.
class DownloadHost {
public:
    virtual ~DownloadHost() = default;

    /// The distribution file chosen (its header is read again by the download).
    virtual std::string DistributionPath() const = 0;
    /// The binary record file extracted from it just before.
    virtual std::string RecordFilePath() const = 0;

    virtual void Send(const std::uint8_t* bytes, std::size_t count) = 0;
    /// Places one reply of at most `capacity` bytes; its length, 0 when no reply came.
    virtual std::size_t Receive(std::uint8_t* buffer, std::size_t capacity) = 0;
    virtual void Progress(int percent) = 0;
    virtual void Status(const std::string& text) = 0;
};

/// How many times a device may ask for the whole image again within one download.
inline constexpr int kMaxDownloadRestarts = 3;

/// Loads the image of the record file into the flash of one device: checks the image, finds
/// the device and checks its unit type, shows its serial number, erases the sectors the image
/// touches (4 to 11; the boot sectors 0 to 3 are never written: "Error 37.") and sends every
/// record in its own packet with acknowledges and retries. Returns 1 when the whole image was
/// sent and the last packet was accepted with code 0, else 0; a download that did not end so
/// never reports "Loading complete. No errors".
int DownloadProgram(DownloadHost& host);

}  // namespace korvalin
