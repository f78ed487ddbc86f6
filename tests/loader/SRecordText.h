#pragma once

// Test and benchmark helper: S-records written from their parts, as text lines and as the
// binary records of a distribution file, with a correct checksum unless told otherwise.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace korvalin::testing {

struct RecordSpec {
    char type;
    std::uint32_t address;
    std::vector<std::uint8_t> data;
    int checksumDelta = 0;  ///< added to the correct checksum to break it
};

inline int AddressBytesFor(char type)
{
    switch (type) {
    case '2':
    case '8':
        return 3;
    case '3':
    case '7':
        return 4;
    case '5':
        return 0;
    default:
        return 2;
    }
}

/// The counted bytes of a record: address, data and checksum.
inline std::vector<std::uint8_t> CountedBytes(const RecordSpec& r)
{
    std::vector<std::uint8_t> bytes;
    const int addressBytes = AddressBytesFor(r.type);
    for (int i = addressBytes - 1; i >= 0; --i)
        bytes.push_back(static_cast<std::uint8_t>(r.address >> (8 * i)));
    bytes.insert(bytes.end(), r.data.begin(), r.data.end());
    unsigned sum = static_cast<unsigned>(bytes.size() + 1);
    for (std::uint8_t b : bytes)
        sum += b;
    bytes.push_back(static_cast<std::uint8_t>(255 - (sum & 0xFF) + r.checksumDelta));
    return bytes;
}

inline std::string TextLine(const RecordSpec& r)
{
    std::vector<std::uint8_t> bytes = CountedBytes(r);
    std::string line = {'S', r.type};
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned>(bytes.size()));
    line += pair;
    for (std::uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", b);
        line += pair;
    }
    return line;
}

inline std::vector<std::uint8_t> BinaryRecord(const RecordSpec& r)
{
    std::vector<std::uint8_t> bytes = CountedBytes(r);
    std::vector<std::uint8_t> record = {'S', static_cast<std::uint8_t>(r.type),
                                        static_cast<std::uint8_t>(bytes.size())};
    record.insert(record.end(), bytes.begin(), bytes.end());
    return record;
}

inline std::string TextImage(const std::vector<RecordSpec>& records, const char* lineEnd = "\n")
{
    std::string text;
    for (const RecordSpec& r : records)
        text += TextLine(r) + lineEnd;
    return text;
}

inline std::vector<std::uint8_t> BinaryImage(const std::vector<RecordSpec>& records)
{
    std::vector<std::uint8_t> image;
    for (const RecordSpec& r : records) {
        std::vector<std::uint8_t> record = BinaryRecord(r);
        image.insert(image.end(), record.begin(), record.end());
    }
    return image;
}

/// A header record, data records of blockSize bytes of the image at base, and an end record.
inline std::vector<RecordSpec> ImageRecords(const std::vector<std::uint8_t>& image, std::uint32_t base,
                                            std::size_t blockSize, char dataType)
{
    std::vector<RecordSpec> records = {{'0', 0, {'t', 'e', 's', 't'}}};
    for (std::size_t at = 0; at < image.size(); at += blockSize) {
        std::size_t n = std::min(blockSize, image.size() - at);
        records.push_back({dataType, static_cast<std::uint32_t>(base + at),
                           std::vector<std::uint8_t>(image.begin() + at, image.begin() + at + n)});
    }
    records.push_back({dataType == '2' ? '8' : '9', base, {}});
    return records;
}

}  // namespace korvalin::testing
