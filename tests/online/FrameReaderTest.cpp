// Guards the frame reader against what a peer may write: frames split or run together, a
// length beyond the limit (never stored), a zero length, and a writer that goes away.
#include "online/LinkFrame.h"

#include <array>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

using namespace korvalin;

namespace {
struct Pipe {
    Pipe() { EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0); }
    ~Pipe()
    {
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }
    void Write(const std::vector<std::uint8_t>& bytes) { ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    void CloseWriter()
    {
        ::close(fds[1]);
        fds[1] = -1;
    }
    int fds[2] = {-1, -1};
};
}  // namespace

TEST(FrameReader, FramesRunTogetherThenZeroLengthThenOversize)
{
    Pipe pipe;
    pipe.Write({3, 0, 'a', 'b', 'c', 1, 0, 'd', 0, 0});
    std::vector<std::uint8_t> oversize = {0x01, 0x01};  // L = 257
    oversize.resize(2 + 257, 0xEE);
    pipe.Write(oversize);

    std::atomic<bool> stop{false};
    FrameReader reader(pipe.fds[0], kMaxIncomingFrameBody, &stop);
    // Guard bytes after the body show that nothing is written past the limit.
    std::array<std::uint8_t, kMaxIncomingFrameBody + 16> body{};
    body.fill(0x11);
    std::size_t length = 0;
    ASSERT_EQ(reader.Read(body.data(), length), FrameReader::Result::Frame);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(body[2], 'c');
    ASSERT_EQ(reader.Read(body.data(), length), FrameReader::Result::Frame);
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(reader.Read(body.data(), length), FrameReader::Result::ZeroLength);
    EXPECT_EQ(reader.Read(body.data(), length), FrameReader::Result::Oversize);
    for (std::size_t i = kMaxIncomingFrameBody; i < body.size(); ++i)
        EXPECT_EQ(body[i], 0x11);
}

TEST(FrameReader, WriterGoneMidFrameFailsAndStopFlagStops)
{
    Pipe pipe;
    pipe.Write({10, 0, 1, 2});
    pipe.CloseWriter();
    std::atomic<bool> stop{false};
    std::array<std::uint8_t, kMaxIncomingFrameBody> body{};
    std::size_t length = 0;
    FrameReader reader(pipe.fds[0], kMaxIncomingFrameBody, &stop);
    EXPECT_EQ(reader.Read(body.data(), length), FrameReader::Result::Failed);

    Pipe quiet;
    stop = true;
    FrameReader stopped(quiet.fds[0], kMaxIncomingFrameBody, &stop);
    EXPECT_EQ(stopped.Read(body.data(), length), FrameReader::Result::Stopped);
}

TEST(FrameReader, ManyKilobytesOfFramesUpToTheLimitThroughOneReader)
{
    // Far more than the reader's buffer holds, with frames of every size up to exactly the
    // limit: the buffer must be reused as frames are taken out, and the limit is allowed.
    Pipe pipe;
    std::vector<std::size_t> sizes;
    for (std::size_t i = 0; i < 120; ++i)
        sizes.push_back(i % 3 == 0 ? kMaxIncomingFrameBody : 1 + (i * 37) % kMaxIncomingFrameBody);
    std::vector<std::uint8_t> stream;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        stream.push_back(static_cast<std::uint8_t>(sizes[i] & 0xFF));
        stream.push_back(static_cast<std::uint8_t>(sizes[i] >> 8));
        for (std::size_t k = 0; k < sizes[i]; ++k)
            stream.push_back(static_cast<std::uint8_t>(i + k));
    }
    ASSERT_GT(stream.size(), 16u * 1024);
    pipe.Write(stream);
    pipe.CloseWriter();

    std::atomic<bool> stop{false};
    FrameReader reader(pipe.fds[0], kMaxIncomingFrameBody, &stop);
    std::array<std::uint8_t, kMaxIncomingFrameBody> body{};
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        std::size_t length = 0;
        ASSERT_EQ(reader.Read(body.data(), length), FrameReader::Result::Frame) << "frame " << i;
        ASSERT_EQ(length, sizes[i]) << "frame " << i;
        EXPECT_EQ(body[0], static_cast<std::uint8_t>(i)) << "frame " << i;
        EXPECT_EQ(body[length - 1], static_cast<std::uint8_t>(i + length - 1)) << "frame " << i;
    }
    std::size_t length = 0;
    EXPECT_EQ(reader.Read(body.data(), length), FrameReader::Result::Failed);  // the writer has gone
}
