#include "model/String.h"

#include "model/ArchiveText.h"
#include "platform/Archive.h"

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
    // The same bytes as a counted string: a length, then text up to its NUL.
    SerializeCountedString(archive, text_);
}

}  // namespace korvalin
