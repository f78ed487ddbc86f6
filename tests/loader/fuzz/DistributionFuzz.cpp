// Fuzz target: any bytes, read as a distribution file, must be refused or extracted without a
// read past the end, and an extracted image must scan like any other.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "loader/DistributionFile.h"
#include "loader/SRecord.h"
#include "platform/File.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace korvalin;
    platform::MemFile in(std::vector<std::uint8_t>(data, data + size));
    DistributionInfo info;
    std::string why;
    ReadDistributionHeader(in, info, &why);
    platform::MemFile image;
    if (ExtractDataChunk(in, image, &why) == 0) {
        FlashSectorFlags sectors{};
        MapFlashSectors(image, sectors);
    }
    return 0;
}
