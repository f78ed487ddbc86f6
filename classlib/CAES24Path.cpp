#include "classlib/CAES24Path.h"

#include "model/ArchiveText.h"

namespace korvalin {

const platform::RuntimeClass& CAES24Path::Class()
{
    static const platform::RuntimeClass c = platform::MakeRuntimeClass<CAES24Path>("CAES24Path", 1);
    return c;
}

CAES24Path::CAES24Path(std::string network, std::string device, std::string object)
    : network_(std::move(network)), device_(std::move(device)), object_(std::move(object))
{
    Rebuild();
}

CAES24Path::CAES24Path(const CAES24Path& other)
    : platform::Object(), network_(other.network_), device_(other.device_), object_(other.object_),
      separator_(other.separator_)
{
    Rebuild();
}

void CAES24Path::Rebuild()
{
    text_.clear();
    if (device_.empty())
        return;
    if (!network_.empty())
        text_ = std::string(2, separator_) + network_ + separator_;
    text_ += device_;
    if (!object_.empty())
        text_ += separator_ + object_;
}

void CAES24Path::SetDeviceName(const std::string& name)
{
    device_ = name;
    Rebuild();
}

void CAES24Path::SetObjectName(const std::string& name)
{
    object_ = name;
    Rebuild();
}

void CAES24Path::SetNetworkAndDevice(const CAES24Path& other)
{
    network_ = other.network_;
    device_ = other.device_;
    Rebuild();
}

void CAES24Path::Serialize(platform::Archive& ar)
{
    SerializeCountedString(ar, network_);
    SerializeCountedString(ar, device_);
    SerializeCountedString(ar, object_);
    if (ar.IsLoading())
        Rebuild();
}

}  // namespace korvalin
