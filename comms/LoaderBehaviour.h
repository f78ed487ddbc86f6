#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvalin::comms {

/// @brief How a simulated device behaves towards the program loader: its flash, its answers to
/// test-script messages, and the faults it shows on request. Read from the network description
/// (keys in `ApplyLoaderKey`).
struct LoaderBehaviour {
    /// One scripted answer: a message of `requestType` is answered with `replyType` and `payload`.
    struct Answer {
        std::uint32_t requestType = 0;
        std::uint32_t replyType = 0;
        std::vector<std::uint8_t> payload;
    };

    /// Unit type in the search reply; 0 means the device's type code.
    std::uint16_t unitType = 0;
    /// Answers no loader frame and no script message (it still answers ID requests and handles).
    bool silent = false;
    /// Length of the ID reply; 0 keeps the whole announcement.
    std::uint16_t idBytes = 0;
    /// Code of the acknowledge of the programming request and of every erase request.
    std::uint8_t programmingCode = 0;
    std::uint8_t eraseCode = 0;
    /// Record packets `faultAt` to `faultAt + faultTimes - 1` (counted from 1 since the
    /// programming request, retries included) are answered with `nakCode` instead of being
    /// programmed (code 5: programmed, then answered 5), and/or answered after `delayMs`.
    std::uint8_t nakCode = 0;
    std::uint32_t delayMs = 0;
    std::uint32_t faultAt = 1;
    std::uint32_t faultTimes = 1;
    /// Where the device writes its whole flash (1 MiB) when an end record has been programmed.
    std::string imagePath;
    /// Test-script answers, used in turn per request type (the last one repeats).
    std::vector<Answer> answers;
    /// Value reports (handle, method, value) sent unasked before every scripted answer.
    std::vector<std::vector<std::uint8_t>> unsolicited;
};

/// Applies one "key = value" of a device's description that belongs to the loader's side:
/// unit, silent, idbytes, progerror, eraseerror, nak, delay, at, times, image, answer
/// ("<request type> <reply type> <bytes...>"), unsolicited ("<handle> <method> <16-bit value>").
/// False when the key is not one of these or its value is not understood.
bool ApplyLoaderKey(LoaderBehaviour& behaviour, const std::string& key, const std::string& value);

}  // namespace korvalin::comms
