#pragma once

// A fuzz input taken as part of a design file: the first byte chooses the file version the
// readers see (so old and new forms are both reached), the rest is what the archive holds.
#include "platform/Archive.h"
#include "platform/File.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvalin::fuzz {

class DesignFileInput : public platform::ArchiveDocument {
public:
    DesignFileInput(const std::uint8_t* data, std::size_t size)
        : version_(size > 0 ? data[0] % 64 : 0),
          file_(std::vector<std::uint8_t>(size > 0 ? data + 1 : data, data + size))
    {
    }
    int GetFileVersion() const override { return version_; }
    platform::File& File() { return file_; }

private:
    int version_;
    platform::MemFile file_;
};

}  // namespace korvalin::fuzz
