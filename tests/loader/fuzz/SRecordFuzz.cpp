// Fuzz target: any bytes, read as a binary S-record image and as S-record text, must give a
// result code and never a read outside the input.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "loader/SRecord.h"
#include "platform/File.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace korvalin;
    std::vector<std::uint8_t> bytes(data, data + size);

    platform::MemFile binary(bytes);
    FlashSectorFlags sectors{};
    MapFlashSectors(binary, sectors);
    std::uint8_t record[kMaxBinaryRecord];
    int length = 0;
    while (binary.GetPosition() < binary.GetLength() && ReadSRecord(binary, record, length) == kSRecordGood) {
    }

    platform::MemFile text(bytes);
    sectors = {};
    ValidateSRecordFile(text, sectors);
    std::string_view all(reinterpret_cast<const char*>(data), size);
    while (!all.empty()) {
        std::size_t end = all.find('\n');
        ValidateSRecordLine(all.substr(0, end), length);
        all = end == std::string_view::npos ? std::string_view() : all.substr(end + 1);
    }
    return 0;
}
