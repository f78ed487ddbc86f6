#include "model/Identity.h"

#include "model/ArchiveText.h"

namespace korvalin {

Identity::Identity(std::string name) : name_(std::move(name)), flags_(kNameValid) {}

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
    flags_ = kNameValid;
    name_ = name;
}

void Identity::SetNameAndNumber(std::uint32_t number, const std::string& name)
{
    flags_ = kNumberValid | kNameValid;
    number_ = number;
    name_ = name;
}

void Identity::ClearName()
{
    name_.clear();
    flags_ = 0;
}

}  // namespace korvalin
