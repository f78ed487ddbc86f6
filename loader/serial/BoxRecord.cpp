/*
 * Decodes the fixed layout of an ID reply into a record, after one length check that covers all
 * the offsets read below.
 */
#include "loader/serial/BoxRecord.h"

#include "platform/WireBytes.h"

#include <algorithm>

namespace korvalin {

std::optional<BoxRecord> BoxRecord::FromIdReply(std::span<const std::uint8_t> reply)
{
    if (reply.size() < kIdReplyBytes)
        return std::nullopt;
    BoxRecord record;
    const std::uint8_t* p = reply.data();
    record.version = wire::GetBe16(p);
    record.boxType = wire::GetBe16(p + 2);
    std::copy(p + 4, p + 4 + kNameBytes, record.name.begin());
    // A name that fills all 22 bytes brings no terminator of its own, and Name() relies on one.
    record.name[kNameBytes] = '\0';
    std::copy(p + 26, p + 34, record.serial.begin());
    record.board1 = wire::GetBe16(p + 38);
    record.board2 = wire::GetBe16(p + 40);
    record.jumpers = wire::GetBe16(p + 42);
    return record;
}

}  // namespace korvalin
