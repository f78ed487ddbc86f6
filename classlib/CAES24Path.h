#pragma once

#include "platform/RuntimeClass.h"

#include <string>

namespace korvalin {

/// @brief The name of a device or processing object on the network: network, device and
/// object parts and the full text "//N/D/P" built from them (empty while the device part is).
class CAES24Path : public platform::Object {
public:
    CAES24Path() = default;
    CAES24Path(std::string network, std::string device, std::string object);
    CAES24Path(const CAES24Path& other);
    CAES24Path& operator=(const CAES24Path& other) = default;

    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    /// The three parts as design-file counted strings; the full text is rebuilt on loading.
    void Serialize(platform::Archive& ar) override;

    std::string GetDeviceName() const { return device_; }
    std::string GetObjectName() const { return object_; }
    void SetDeviceName(const std::string& name);
    void SetObjectName(const std::string& name);
    void SetNetworkAndDevice(const CAES24Path& other);
    const std::string& GetText() const { return text_; }
    bool IsSameAs(const CAES24Path& other) const { return text_ == other.text_; }
    char GetSeparator() const { return separator_; }

private:
    void Rebuild();

    std::string network_, device_, object_, text_;
    char separator_ = '/';
};

}  // namespace korvalin
