#include "model/String.h"

#include "platform/Archive.h"

#include <cstring>

namespace korvalin {

const platform::RuntimeClass& String::Class()
{
    static const platform::RuntimeClass c = platform::MakeRuntimeClass<String>("String", 1);
    return c;
}

void String::Serialize(platform::Archive& archive)
{
    if (archive.IsStoring()) {
        archive << static_cast<std::int32_t>(text_.size());
        archive.Write(text_.data(), text_.size());
        return;
    }
    text_.clear();
    std::int32_t length = 0;
    archive >> length;
    if (length <= 0)
        return;
    archive.RequireAvailable(static_cast<std::uint32_t>(length));
    text_.resize(static_cast<std::size_t>(length));
    archive.ReadExact(text_.data(), text_.size());
    text_.resize(strnlen(text_.data(), text_.size()));
}

}  // namespace korvalin
