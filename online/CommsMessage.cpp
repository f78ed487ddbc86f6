/*
 * Copies a raw message into the object's own buffer, so the caller's bytes may go once the
 * constructor returns.
 */
#include "online/CommsMessage.h"

#include <cstring>

namespace korvalin {

CommsMessage::CommsMessage(const std::uint8_t* bytes, std::size_t count)
{
    if (count <= kMaxRawBytes) {
        if (count > 0)
            std::memcpy(bytes_.data(), bytes, count);
        length_ = count;
    }
}

std::span<const std::uint8_t> CommsMessage::Bytes() const
{
    return {bytes_.data(), length_};
}

}  // namespace korvalin
