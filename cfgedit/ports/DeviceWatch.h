#pragma once

// A window's hold on the device it edits, so that it hears what happens to the device elsewhere.

#include <functional>
#include <memory>

namespace korvalin {
class CDEVDeviceInstance;
}

namespace korvalin::ports {

/// @brief Holds one device and tells its window when the device leaves the design (while the
/// device and its pages still exist), when it is renamed, and when one of its configurations
/// is deleted, renamed or made current elsewhere (while a deleted one still exists).
class DeviceWatch {
public:
    explicit DeviceWatch(CDEVDeviceInstance& device);
    ~DeviceWatch();
    DeviceWatch(const DeviceWatch&) = delete;
    DeviceWatch& operator=(const DeviceWatch&) = delete;

    CDEVDeviceInstance& Device() const { return device_; }
    /// Whether the device has left the design; nothing of it may be reached any more.
    bool DeviceGone() const { return gone_; }

    std::function<void()> gone;
    std::function<void()> renamed;
    std::function<void()> configurationsChanged;

private:
    class Holder;
    void Gone();

    CDEVDeviceInstance& device_;
    std::unique_ptr<Holder> holder_;
    bool gone_ = false;
};

}  // namespace korvalin::ports
