/*
 * Encodes frames for the link's pipe and cuts the incoming byte stream back into frames. The
 * reader gathers input in one buffer, where the bytes from `start_` to `end_` are read but not yet
 * handed out. Read asks Fill for the length first and then for the whole frame, and moves `start_`
 * on once a frame is complete.
 */
#include "online/LinkFrame.h"

#include "platform/WireBytes.h"
#include "platform/ChildProcess.h"

#include <cstring>

namespace korvalin {

EncodedFrame EncodeFrame(std::uint32_t word1, std::uint32_t word2, std::span<const std::uint8_t> payload)
{
    EncodedFrame frame;
    // The limit is 285 - 8 = 277 payload bytes; 278 returns the frame with size 0.
    if (payload.size() > kMaxOutgoingFrameBody - kFrameWordsBytes)
        return frame;
    std::uint8_t* out = frame.bytes.data();
    PutFrameHead(out, word1, word2, payload.size());
    if (!payload.empty())
        std::memcpy(out + 10, payload.data(), payload.size());
    frame.size = kFrameLengthBytes + kFrameWordsBytes + payload.size();
    return frame;
}

void PutFrameHead(std::uint8_t* out, std::uint32_t word1, std::uint32_t word2, std::size_t payloadLength)
{
    wire::PutLe16(out, static_cast<std::uint16_t>(kFrameWordsBytes + payloadLength));
    wire::PutLe32(out + 2, word1);
    wire::PutLe32(out + 6, word2);
}

FrameReader::FrameReader(int fd, std::size_t maxBody, const std::atomic<bool>* stop)
    : fd_(fd), maxBody_(maxBody), stop_(stop)
{
}

FrameReader::Result FrameReader::Fill(std::size_t needed)
{
    while (end_ - start_ < needed) {
        // Bytes move to the front only when the request cannot fit behind `start_`. With `start_`
        // 16380 and `end_` 16384, a request for 10 moves the 4 held bytes down and reads on at
        // offset 4. `needed` must not exceed the buffer's size.
        if (buffer_.size() - start_ < needed) {
            std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
            end_ -= start_;
            start_ = 0;
        }
        long count = platform::ReadPipe(fd_, buffer_.data() + end_, buffer_.size() - end_, stop_);
        if (count == -2)
            return Result::Stopped;
        if (count <= 0)
            return Result::Failed;
        end_ += static_cast<std::size_t>(count);
    }
    return Result::Frame;
}

FrameReader::Result FrameReader::Read(std::uint8_t* body, std::size_t& length)
{
    length = 0;
    if (Result result = Fill(kFrameLengthBytes); result != Result::Frame)
        return result;
    std::size_t frameLength = wire::GetLe16(buffer_.data() + start_);
    if (frameLength == 0) {
        start_ += kFrameLengthBytes;
        return Result::ZeroLength;
    }
    // The length is not consumed here, so another Read would meet the same one again.
    if (frameLength > maxBody_)
        return Result::Oversize;
    if (Result result = Fill(kFrameLengthBytes + frameLength); result != Result::Frame)
        return result;
    std::memcpy(body, buffer_.data() + start_ + kFrameLengthBytes, frameLength);
    start_ += kFrameLengthBytes + frameLength;
    length = frameLength;
    return Result::Frame;
}

}  // namespace korvalin
