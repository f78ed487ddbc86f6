// Feeds arbitrary bytes as the payload of a found-device announcement: the record is built
// from what is there, never from beyond it, whatever the type and version gates say.
#include "online/FoundDeviceRecord.h"

#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace korvalin;
    if (auto record = ParseAnnouncement(std::span<const std::uint8_t>(data, size)))
        (void)record->NameText();
    return 0;
}
