#pragma once

// Distribution files (".dis"): one firmware image for one unit type. All numbers are
// little-endian; the file is a sequence of chunks, each a 4-character tag and a 32-bit length:
//
//   0   "QMX "  total length (file size - 8)
//   8   "info"  info length (18 as written; a larger one is accepted and the rest skipped)
//   16  info record, 18 bytes:
//         0 unit type u32, 4 format u16 (3 or more: scrambled image),
//         6 product code as four upper-case hexadecimal characters,
//         10 application version * 100 u32, 14 required designer version * 100 u32
//   34  "data"  data length, then the image: binary S-records one after another
//
// A scrambled image has every byte XOR-ed with the info byte at offset 9 (the last product-code
// character). The key travels in the same file: this is an encoding of the format, not a
// protection of any kind.
//
// History: one version of the layout; a longer info chunk is the only variation readers allow.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "loader/DistributionInfo.h"
#include "loader/TemporaryFile.h"
#include "platform/File.h"

namespace korvalin {

inline constexpr std::uint32_t kDistributionInfoLength = 18;
inline constexpr std::uint16_t kScrambledFormat = 3;
inline constexpr std::size_t kProductKeyOffset = 9;

/// Parses a product code as hexadecimal: only the last four digits count, an "x" starts the
/// value again (so "0x1A3" is 0x1A3) and any other character ends it.
std::uint16_t ParseProductCode(std::string_view text);

/// Reads the header of a distribution file. Returns 0 and fills info, else 1 and leaves info as
/// it was; why (when given) then says what was wrong. The chunk after "info" is not examined,
/// but a file whose chunk lengths run past its end is refused.
int ReadDistributionHeader(const std::string& path, DistributionInfo& info, std::string* why = nullptr);
int ReadDistributionHeader(platform::File& in, DistributionInfo& info, std::string* why = nullptr);

/// Writes the image of a distribution file (descrambled) to out, starting at out's position:
/// every byte from the data chunk to the end of the file. Returns 0, else 1 with why set.
int ExtractDataChunk(platform::File& in, platform::File& out, std::string* why = nullptr);
/// The same into the file at recordPath, created or truncated.
int ExtractDataChunk(const std::string& path, const std::string& recordPath, std::string* why = nullptr);

/// The image extracted into a record file of its own in the system's temporary folder, which
/// is removed when the returned object goes; null (with why set) when extraction fails. Both
/// the extraction and the download that follows it use the file this names.
std::unique_ptr<TemporaryFile> ExtractToRecordFile(const std::string& path, std::string* why = nullptr);

}  // namespace korvalin
