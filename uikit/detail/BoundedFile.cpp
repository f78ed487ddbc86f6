/*
 * Loads a file into memory in one read, checking its length against the limit before the buffer is
 * allocated.
 */
#include "uikit/detail/BoundedFile.h"

#include "platform/File.h"

#include <stdexcept>

namespace korvalin::uikit::detail {

std::optional<std::vector<std::uint8_t>> ReadBoundedFile(const std::string& path, std::uint64_t limit)
{
    platform::DiskFile file;
    if (!file.TryOpen(path, platform::DiskFile::Mode::Read))
        return std::nullopt;
    std::uint64_t length = file.GetLength();
    if (length > limit)
        throw std::runtime_error(path + " is larger than " + std::to_string(limit) + " bytes");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    // A short read, for instance when the file shrank after its length was taken, yields none
    // instead of a partly filled buffer.
    if (file.Read(bytes.data(), bytes.size()) != bytes.size())
        return std::nullopt;
    return bytes;
}

}  // namespace korvalin::uikit::detail
