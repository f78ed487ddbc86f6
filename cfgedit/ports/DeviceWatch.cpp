/*
 * Turns the registry's notices about one device into three plain callbacks. The constructor
 * registers a Holder on the device and looks up "DEVICE INFO" with the same holder; OnNotify then
 * picks out the notices that concern this device and runs `gone`, `renamed` or
 * `configurationsChanged`. A device without a registry gets no holder, so none of the callbacks
 * run.
 */
#include "cfgedit/ports/DeviceWatch.h"

#include "model/ObjectRegistry.h"
#include "model/Possessor.h"
#include "model/PossessionNotice.h"
#include "network/DeviceInstance.h"

namespace korvalin::ports {

/// The watch as a holder of the device and of the network, which tells of the device's
/// deletion, renaming and configurations.
class DeviceWatch::Holder : public Possessor {
public:
    Holder(DeviceWatch& watch, ObjectRegistry* registry) : Possessor(registry), watch_(watch) {}

    bool OnNotify(Possession* possession, PossessionNotice& notice) override
    {
        // Once the device has gone, notices are still answered but reach no callback, so `gone`
        // runs at most once.
        if (watch_.gone_)
            return true;
        void* device = &watch_.device_;
        switch (notice.kind) {
        case kNoticeGoingAway:
            // Another held object going away is ignored. The cast compares like with like, since a
            // base may lie at another address than the whole device.
            if (possession == static_cast<Possession*>(&watch_.device_))
                watch_.Gone();
            return true;
        case kNoticeDeviceDeleting:
            if (static_cast<PossessionPointerNotice&>(notice).pointer == device) {
                // The hold is given up first, so it is already released when `gone` runs.
                GetRegistry()->Release(&watch_.device_, this);
                watch_.Gone();
            }
            return true;
        case kNoticeDeviceRenamed:
            if (static_cast<PossessionPointerNotice&>(notice).pointer == device && watch_.renamed)
                watch_.renamed();
            return true;
        case kNoticeConfigurationDeleted:
        case kNoticeNameSelected:
            if (static_cast<PossessionTextNotice&>(notice).pointer == device && watch_.configurationsChanged)
                watch_.configurationsChanged();
            return true;
        default:
            return Possessor::OnNotify(possession, notice);
        }
    }

private:
    DeviceWatch& watch_;
};

DeviceWatch::DeviceWatch(CDEVDeviceInstance& device) : device_(device)
{
    ObjectRegistry* registry = device.GetRegistry();
    if (!registry)
        return;
    holder_ = std::make_unique<Holder>(*this, registry);
    registry->Register(&device, holder_.get());
    // Held to hear of the device's deletion and configurations.
    (void)registry->Lookup(Identity("DEVICE INFO"), holder_.get());
}

// Defined here because deleting the unique_ptr's Holder needs the complete class.
DeviceWatch::~DeviceWatch() = default;

void DeviceWatch::Gone()
{
    // Set before the callback, so DeviceGone() is already true inside it.
    gone_ = true;
    if (gone)
        gone();
}

}  // namespace korvalin::ports
