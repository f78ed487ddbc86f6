#include "model/ArchiveText.h"

#include <cstring>

namespace korvalin {

void SerializeCountedString(platform::Archive& archive, std::string& text)
{
    if (archive.IsStoring()) {
        // A text that holds a NUL is stored up to it: the reader could not give back more.
        std::size_t length = std::strlen(text.c_str());
        if (length == 0) {
            archive << std::int32_t{0};
            return;
        }
        archive << static_cast<std::int32_t>(length + 1);
        archive.Write(text.c_str(), length + 1);
        return;
    }
    text.clear();
    std::int32_t length = 0;
    archive >> length;
    if (length <= 0)
        return;
    archive.RequireAvailable(static_cast<std::uint32_t>(length));
    text.resize(static_cast<std::size_t>(length));
    archive.ReadExact(text.data(), text.size());
    text.resize(strnlen(text.data(), text.size()));
}

}  // namespace korvalin
