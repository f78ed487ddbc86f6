#pragma once

// The pipe protocol between a program and its communications process.
//
// Both pipes carry frames and nothing else:
//   u16 L (little-endian)  number of bytes that follow
//   u32 word 1 (LE)        to the process: 0; from it: the endpoint to receive the frame
//                          (0 device messages, 1 status, 0xFFFFFFFF every endpoint but the link)
//   u32 word 2 (LE)        to the process: 0 device message, 1 raw message; to the status
//                          endpoint: 0 error report, 1 status code
//   L - 8 bytes            a device message's wire form, an error text, or a u32 LE status code
// Frames from the process carry at most 256 bytes after the length; frames to it at most 285
// (the designer's largest is 275; the loader's record packet of 261 bytes, behind its byte count
// word and a device message header, is the longest).
// A frame with L = 0 ends the reader. The only raw message is the stop message, four zero bytes.
//
// Four named manual-reset events pace the two directions one write at a time:
//   KVtoCOMMSDataToRead  set by the program after writing; reset by the process after reading
//   KVtoCOMMSDataRead    set by the process when ready and after reading; reset by the program
//                        just before writing (the program waits for it before each write)
//   COMMStoKVDataToRead  set by the process after writing; reset by the program's reader
//   COMMStoKVDataRead    set by the program at start and after reading; reset by the process
//                        before writing (the process writes only while it is set)
// Their names are the base names below behind a prefix unique to the link, which the process
// finds in the environment variable KORVALIN_LINK_EVENTS (no prefix when it is not set).
// A write towards the process is one frame, or several whole frames together (at most
// kLinkWriteBytes; a run of messages to one device): the process signals KVtoCOMMSDataRead
// once it has read every frame waiting, before it handles them, so that the program's wait
// before its next write covers the reading only. The bytes are the same as frame by frame. A
// write the process has not made room for within the program's wait is not made, and its
// sender is told.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace korvalin {

inline constexpr std::size_t kFrameLengthBytes = 2;
inline constexpr std::size_t kFrameWordsBytes = 8;
/// Largest body (after the length) accepted from the communications process.
inline constexpr std::size_t kMaxIncomingFrameBody = 256;
/// Largest body sent to the communications process: 8 + a device message of 12 header bytes and
/// the loader's largest payload, a 4-byte count and a 261-byte record packet.
inline constexpr std::size_t kMaxOutgoingFrameBody = 285;
/// Most bytes of frames written to the process together in one write: a device's values in a
/// preset recall, and a quarter of what a pipe holds, so that a write made once the process has
/// read the one before goes in at once. Each write costs both sides several system calls and a
/// wake-up; the process reads on while bytes are waiting, so it may see a write in parts.
inline constexpr std::size_t kLinkWriteBytes = 16384;

inline constexpr std::uint32_t kFrameDeviceMessage = 0;  // word 2 towards the process
inline constexpr std::uint32_t kFrameRawMessage = 1;
inline constexpr std::uint32_t kFrameErrorReport = 0;  // word 2 towards the status endpoint
inline constexpr std::uint32_t kFrameStatusCode = 1;
inline constexpr std::uint32_t kStatusReady = 2;
inline constexpr std::uint32_t kStatusBusy = 3;
inline constexpr std::uint32_t kEveryEndpoint = 0xFFFFFFFFu;

inline constexpr const char* kEventKVtoCommsDataToRead = "m_pKVtoCOMMSDataToRead";
inline constexpr const char* kEventKVtoCommsDataRead = "m_pKVtoCOMMSDataRead";
inline constexpr const char* kEventCommsToKVDataToRead = "m_pCOMMStoKVDataToRead";
inline constexpr const char* kEventCommsToKVDataRead = "m_pCOMMStoKVDataRead";
inline constexpr const char* kEventRunning = "m_pRunning";
/// Environment variable that hands the link's event-name prefix to the process.
inline constexpr const char* kLinkEventsVariable = "KORVALIN_LINK_EVENTS";

/// @brief One encoded frame, ready to be written in a single piece.
struct EncodedFrame {
    std::array<std::uint8_t, kFrameLengthBytes + kMaxOutgoingFrameBody> bytes{};
    std::size_t size = 0;
};

/// Encodes a frame; an empty frame (size 0) when the payload does not fit.
EncodedFrame EncodeFrame(std::uint32_t word1, std::uint32_t word2, std::span<const std::uint8_t> payload);
/// Writes a frame's length and two words (10 bytes) for a payload of `payloadLength` bytes.
void PutFrameHead(std::uint8_t* out, std::uint32_t word1, std::uint32_t word2, std::size_t payloadLength);

/// @brief Reads whole frames from a pipe, never storing more than the largest body allowed.
///
/// Reads poll every 100 ms so that a stop flag is noticed; bytes read beyond a frame are kept
/// for the next one (a whole write of gathered frames fits).
class FrameReader {
public:
    enum class Result { Frame, ZeroLength, Oversize, Failed, Stopped };

    FrameReader(int fd, std::size_t maxBody, const std::atomic<bool>* stop);

    /// Reads the next frame's body (the L bytes after the length) into `body`, which holds at
    /// least `maxBody` bytes. A length above `maxBody` gives Oversize and reads nothing more.
    Result Read(std::uint8_t* body, std::size_t& length);
    /// Whether bytes already read are waiting for the next Read (more of the same write).
    bool HoldsBytes() const { return end_ > start_; }

private:
    Result Fill(std::size_t needed);

    int fd_;
    std::size_t maxBody_;
    const std::atomic<bool>* stop_;
    std::array<std::uint8_t, kLinkWriteBytes> buffer_{};
    std::size_t start_ = 0;
    std::size_t end_ = 0;
};

}  // namespace korvalin
