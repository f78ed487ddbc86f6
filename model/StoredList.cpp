/*
 * Checks a stored list's count before an entry is read, and words each refusal as a BadFormat
 * archive exception.
 */
#include "model/StoredList.h"

#include <cstdint>
#include <string>

namespace korvalin {

StoredListReader::StoredListReader(platform::Archive& archive, const char* what, std::uint32_t leastBytes)
    : archive_(archive), what_(what)
{
    archive >> count_;
    // The writer's count is a signed 32-bit number.
    if (count_ > static_cast<std::uint32_t>(INT32_MAX))
        throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat,
                                         std::string("a negative count of ") + what + "s");
    // The product is taken in 64 bits because it can pass 32: 2147483647 entries of 8 bytes need
    // 17179869176 bytes, which a 32-bit product would wrap to a small number.
    archive.RequireAvailable(std::uint64_t{count_} * leastBytes);
}

void StoredListReader::RefuseEmpty(const char* what)
{
    throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat,
                                     std::string("an empty ") + what + " entry");
}

void StoredListReader::RefuseClass(const char* what)
{
    throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat, std::string("not a ") + what);
}

}  // namespace korvalin
