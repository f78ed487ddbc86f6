/*
 * Searches a borrowed pair array from the front, so the array must outlive its use here; a null
 * array yields the default.
 */
#include "online/CCodeMap.h"

namespace korvalin {

CCodeMap& CCodeMap::Init(std::int32_t count, std::int32_t defaultValue, const Pair* pairs)
{
    count_ = count;
    default_ = defaultValue;
    pairs_ = pairs;
    return *this;
}

std::int32_t CCodeMap::Lookup(std::int32_t code) const
{
    for (std::int32_t i = 0; i < count_ && pairs_; ++i)
        if (pairs_[i].code == code)
            return pairs_[i].value;
    return default_;
}

}  // namespace korvalin
