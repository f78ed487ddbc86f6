#pragma once

// Motorola S-records as the loader handles them: the text lines an encoder reads, the binary
// records stored in distribution files and sent to a device, and the flash sectors an image
// touches.
//
// Binary record: "S", the type character, the count byte, then count bytes (address, data,
// checksum); count + 3 bytes in all. Types: 0 header (2 address bytes, first record), 1 data
// (16-bit address), 2 data (24-bit address), 5 record count, 8 end (24-bit start address),
// 9 end (16-bit start address). Types 3, 4, 6 and 7 are refused as malformed. The checksum is
// 255 minus the low byte of the sum of count, address and data bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/File.h"

namespace korvalin {

/// Results shared by the record readers and the image scans.
enum SRecordResult : int {
    kSRecordGood = 0,
    kSRecordUnexpectedType = 1,  ///< a second header record inside an image
    kSRecordMalformed = 2,
    kSRecordChecksumError = 3,
};

/// Number of flash sectors of a device: 16 KB, 8 KB, 8 KB, 32 KB, then 64 KB up to 1 MB.
inline constexpr int kFlashSectorCount = 19;
/// One flag per flash sector, 1 when an image touches it; the caller clears it first.
using FlashSectorFlags = std::array<std::uint8_t, kFlashSectorCount>;

/// The boot sectors (0 to 3) hold the devices' own loader: no download writes them.
inline constexpr int kBootSectorCount = 4;
/// The last sector a download erases; data beyond it would meet flash that was never erased.
inline constexpr int kLastErasableSector = 11;
/// The longest binary record: "S", type, count 255 and 255 counted bytes.
inline constexpr std::size_t kMaxBinaryRecord = 258;
/// The longest text line the text scans and the encoder read at once.
inline constexpr std::size_t kMaxSRecordLine = 519;

/// Exclusive upper address bound of a flash sector (0x4000, 0x6000, 0x8000, 0x10000, then
/// (sector - 2) * 0x10000).
std::uint32_t FlashSectorUpperBound(int sector);
/// The sector a record starting at the address belongs to, or -1 from 0x100000 up.
int FlashSectorOf(std::uint32_t address);

/// Address bytes of a record type character, or -1 for a type that is refused.
int SRecordAddressBytes(char type);

/// Reads one binary record from the current position into buffer (at least kMaxBinaryRecord
/// bytes). length is set to count + 3 as soon as the count byte is read. A record cut short
/// by the end of the file is malformed. Results 0, 2, 3.
int ReadSRecord(platform::File& in, std::uint8_t* buffer, int& length);

/// Checks one text line (a line end after the record is ignored) and sets length to
/// count * 2 + 4 characters. A record-count line (S5) is accepted as soon as its count is read.
/// Results 0, 2, 3.
int ValidateSRecordLine(std::string_view line, int& length);

/// Checks a whole image of binary records and marks the sectors its data records start in.
/// An image that does not start with a header record is accepted with nothing marked. Leaves
/// the file at its start. Results 0 to 3.
int MapFlashSectors(platform::File& in, FlashSectorFlags& sectors);

/// The same for a text S-record file: stops at the first end line or at the first line that
/// does not begin with "S" (a blank last line included). Leaves the file at its start.
int ValidateSRecordFile(platform::File& in, FlashSectorFlags& sectors);

/// Marks every sector the data of the image's records reaches, not only the one each record
/// starts in; false when some data lies where no erase reaches (beyond kLastErasableSector,
/// or beyond the flash), where it would be written into flash that still holds the old
/// program. An image without its header record marks nothing. Leaves the file at its start.
bool MarkReachedSectors(platform::File& in, FlashSectorFlags& sectors);

}  // namespace korvalin
