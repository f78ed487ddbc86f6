#include "loader/DistributionWriter.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "loader/DistributionFile.h"
#include "loader/SRecord.h"
#include "loader/detail/Hex.h"
#include "platform/Text.h"
#include "platform/WireBytes.h"
#include "loader/detail/TextLineReader.h"
#include "platform/File.h"

namespace korvalin {

namespace {


constexpr std::int64_t kTotalLengthOffset = 4;
constexpr std::int64_t kDataLengthOffset = 38;
constexpr std::uint32_t kHeaderAfterTotal = 34;

void WriteChunkHeader(platform::File& out, const char* tag, std::uint32_t length)
{
    std::uint8_t head[8];
    std::copy(tag, tag + 4, head);
    wire::PutLe32(head + 4, length);
    out.Write(head, sizeof head);
}

void WriteInfoRecord(platform::File& out, const EncoderOptions& options)
{
    static const char digits[] = "0123456789ABCDEF";
    std::uint8_t info[kDistributionInfoLength] = {};
    wire::PutLe32(info, options.unitType);
    wire::PutLe16(info + 4, 0);
    for (int i = 0; i < 4; ++i)
        info[6 + i] = static_cast<std::uint8_t>(digits[(options.productCode >> (12 - 4 * i)) & 0xF]);
    wire::PutLe32(info + 10, options.applicationVersion);
    wire::PutLe32(info + 14, options.designerVersion);
    out.Write(info, sizeof info);
}

/// The binary form of a checked text line: "S", the type, then each hexadecimal pair as a byte.
/// False for a record-count line whose contents, never checked, are not hexadecimal pairs.
bool EncodeLine(std::string_view line, int length, std::vector<std::uint8_t>& record)
{
    record.assign({static_cast<std::uint8_t>(line[0]), static_cast<std::uint8_t>(line[1])});
    for (int pos = 2; pos < length; pos += 2) {
        std::uint8_t byte = 0;
        if (!detail::ReadHexPair(line, static_cast<std::size_t>(pos), byte))
            return false;
        record.push_back(byte);
    }
    return true;
}

/// Converts the lines of the input into binary records until a line that is not one. Returns
/// false when that line cut the image short: records follow it and no end record came before.
bool ConvertRecords(platform::File& in, platform::File& out, std::uint32_t& dataLength)
{
    detail::TextLineReader lines(in, kMaxSRecordLine);
    std::vector<std::uint8_t> record;
    record.reserve(kMaxBinaryRecord);
    bool ended = false;
    std::string_view line;
    while (lines.Next(line)) {
        int length = 0;
        if (ValidateSRecordLine(line, length) != kSRecordGood || !EncodeLine(line, length, record))
            return ended || lines.RestIsBlank();
        out.Write(record.data(), record.size());
        dataLength += static_cast<std::uint32_t>(record.size());
        if (line[1] == '9' || line[1] == '8')
            ended = true;
    }
    return true;
}

}  // namespace

int WriteDistributionFile(const EncoderOptions& options, std::ostream& out)
{
    // The input is opened first, so that a missing input leaves an older output file alone.
    platform::DiskFile input;
    if (!input.TryOpen(options.inputName, platform::DiskFile::Mode::Read)) {
        out << Format("Could not open Input File \"%s\"\n", options.inputName.c_str());
        return 3;
    }
    // Opening the input as the output would empty it before it is read: the image would be lost
    // and an empty distribution file reported as made.
    std::error_code sameError;
    const bool sameFile = std::filesystem::equivalent(options.inputName, options.outputName, sameError);
    platform::DiskFile output;
    if (sameFile || !output.TryOpen(options.outputName, platform::DiskFile::Mode::Write)) {
        out << Format("Could not open Output File \"%s\"\n", options.outputName.c_str());
        return 4;
    }
    try {
        WriteChunkHeader(output, "QMX ", 0);
        WriteChunkHeader(output, "info", kDistributionInfoLength);
        WriteInfoRecord(output, options);
        WriteChunkHeader(output, "data", 0);

        FlashSectorFlags sectors{};
        if (ValidateSRecordFile(input, sectors) != kSRecordGood) {
            out << "Input File Error: unrecognised SRecord format\n";
            return 3;
        }
        std::uint32_t dataLength = 0;
        if (!ConvertRecords(input, output, dataLength)) {
            out << "Input File Error: a line that is not an S-Record stands before the end of the records\n";
            return 3;
        }
        std::uint8_t length[4];
        output.Seek(kTotalLengthOffset, platform::File::SeekFrom::Begin);
        wire::PutLe32(length, dataLength + kHeaderAfterTotal);
        output.Write(length, sizeof length);
        output.Seek(kDataLengthOffset, platform::File::SeekFrom::Begin);
        wire::PutLe32(length, dataLength);
        output.Write(length, sizeof length);
        output.Close();
    } catch (const platform::FileException&) {
        out << Format("Could not write Output File \"%s\"\n", options.outputName.c_str());
        return 4;
    }
    return 0;
}

}  // namespace korvalin
