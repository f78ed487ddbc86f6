#pragma once

// A fuzz input offered as a pipe, the way the link's readers meet their bytes.
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace korvalin::fuzz {

/// The read end of a pipe holding the bytes, its write end closed; -1 when the bytes do not
/// fit (a pipe holds 64 KiB, and nothing reads while they are written) or no pipe can be had.
inline int PipeWithBytes(const std::uint8_t* data, std::size_t size)
{
    if (size > 60000)
        return -1;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    const bool written = size == 0 || ::write(fds[1], data, size) == static_cast<ssize_t>(size);
    ::close(fds[1]);
    if (!written) {
        ::close(fds[0]);
        return -1;
    }
    return fds[0];
}

}  // namespace korvalin::fuzz
