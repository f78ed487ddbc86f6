#pragma once

// Distribution files written directly, byte by byte, for the software loader's tests: a header
// record, data records of `recordBytes` (24-bit addresses) from `base`, and the end record.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace korvalin::testing {

/// A binary S-record: "S", the type digit, count, address, data, checksum.
inline std::vector<std::uint8_t> BinaryRecord(char type, std::uint32_t address, int addressBytes,
                                              const std::vector<std::uint8_t>& data)
{
    std::vector<std::uint8_t> record{'S', static_cast<std::uint8_t>(type),
                                     static_cast<std::uint8_t>(addressBytes + data.size() + 1)};
    for (int i = addressBytes - 1; i >= 0; --i)
        record.push_back(static_cast<std::uint8_t>(address >> (8 * i)));
    record.insert(record.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (std::size_t i = 2; i < record.size(); ++i)
        sum += record[i];
    record.push_back(static_cast<std::uint8_t>(255 - (sum & 0xFF)));
    return record;
}

/// @brief A firmware image and the distribution file that carries it.
struct FirmwareImage {
    std::uint32_t base = 0;
    std::vector<std::uint8_t> bytes;
    /// The records in file order.
    std::vector<std::vector<std::uint8_t>> records;
};

inline FirmwareImage MakeFirmware(std::uint32_t base, std::size_t size, std::size_t recordBytes = 32)
{
    FirmwareImage image;
    image.base = base;
    for (std::size_t i = 0; i < size; ++i)
        image.bytes.push_back(static_cast<std::uint8_t>(i * 7 + 3));
    image.records.push_back(BinaryRecord('0', 0, 2, {'K', 'V'}));
    for (std::size_t at = 0; at < size; at += recordBytes) {
        std::vector<std::uint8_t> data(image.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                       image.bytes.begin() +
                                           static_cast<std::ptrdiff_t>(std::min(size, at + recordBytes)));
        image.records.push_back(BinaryRecord('2', base + static_cast<std::uint32_t>(at), 3, data));
    }
    image.records.push_back(BinaryRecord('8', base, 3, {}));
    return image;
}

/// Writes `image` as a distribution file of `unitType` and application version `version`.
inline void WriteDistribution(const std::string& path, const FirmwareImage& image, std::uint32_t unitType,
                              std::uint32_t version)
{
    auto le = [](std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    std::vector<std::uint8_t> data;
    for (const auto& record : image.records)
        data.insert(data.end(), record.begin(), record.end());
    std::vector<std::uint8_t> file{'Q', 'M', 'X', ' '};
    le(file, static_cast<std::uint32_t>(8 + 18 + 8 + data.size()), 4);
    file.insert(file.end(), {'i', 'n', 'f', 'o'});
    le(file, 18, 4);
    le(file, unitType, 4);
    le(file, 0, 2);
    file.insert(file.end(), {'0', '1', 'A', '3'});
    le(file, version, 4);
    le(file, 100, 4);
    file.insert(file.end(), {'d', 'a', 't', 'a'});
    le(file, static_cast<std::uint32_t>(data.size()), 4);
    file.insert(file.end(), data.begin(), data.end());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

}  // namespace korvalin::testing
