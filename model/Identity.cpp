#include "model/Identity.h"

#include "model/ArchiveText.h"

#include <utility>

namespace korvalin {

Identity::Identity(std::string name) : name_(std::move(name)), flags_(kNameValid) {}

Identity Identity::WithFields(std::int32_t kind, std::uint32_t flags, std::uint32_t number, std::string name)
{
    Identity identity;
    identity.kind_ = kind;
    identity.flags_ = flags;
    identity.number_ = number;
    identity.name_ = std::move(name);
    return identity;
}

const platform::RuntimeClass& Identity::Class()
{
    static const platform::RuntimeClass c = platform::MakeRuntimeClass<Identity>("Identity", 1);
    return c;
}

void Identity::Serialize(platform::Archive& archive)
{
    SerializeCountedString(archive, name_);
    if (archive.IsStoring()) {
        archive << flags_ << kind_ << number_;
    } else {
        archive >> flags_ >> kind_ >> number_;
    }
}

bool Identity::IsEqual(const Identity& other) const
{
    if (kind_ != other.kind_)
        return false;
    if (HasNumber() && other.HasNumber())
        return number_ == other.number_;
    if (HasName() && other.HasName())
        return name_ == other.name_;
    return false;
}

void Identity::SetNumber(std::uint32_t number, bool force)
{
    if (HasNumber() && !force)
        return;
    flags_ = kNumberValid;
    number_ = number;
}

void Identity::SetName(const std::string& name, bool force)
{
    if (HasName() && !force)
        return;
    std::string old = std::exchange(name_, name);
    const bool wasNameOnly = IsNameOnly();
    flags_ = kNameValid;
    if (wasNameOnly && old != name_)
        OnNameChanged(old);
}

void Identity::SetNameAndNumber(std::uint32_t number, const std::string& name)
{
    std::string old = std::exchange(name_, name);
    const bool wasNameOnly = IsNameOnly();
    flags_ = kNumberValid | kNameValid;
    number_ = number;
    if (wasNameOnly && old != name_)
        OnNameChanged(old);
}

void Identity::ClearName()
{
    std::string old = std::exchange(name_, {});
    const bool wasNameOnly = IsNameOnly();
    flags_ = 0;
    if (wasNameOnly && !old.empty())
        OnNameChanged(old);
}

}  // namespace korvalin
