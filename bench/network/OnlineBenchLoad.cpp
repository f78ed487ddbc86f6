#include "OnlineBenchLoad.h"

#include "network/NetworkInfo.h"
#include "network/NetworkServices.h"
#include "online/CommsEndpoint.h"
#include "online/DeviceMessageTypes.h"
#include "platform/WireBytes.h"

namespace korvalin::bench {

bool LoadDevicesForBench(CDEVNetworkServices& services, const std::vector<CDEVDeviceInstance*>& devices,
                         std::string& error)
{
    for (CDEVDeviceInstance* device : devices) {
        const auto& id = device->NetworkInformation.deviceId;
        std::uint8_t payload[12];
        std::copy(id.begin(), id.end(), payload);
        wire::PutBe32(payload + 8, device->BaseHandle);
        services.ExpectAck(CDEVNetworkServices::AckKind::Handle, device->BaseHandle);
        CommsEndpoint::Route(CommsEndpoint::kLinkId, DeviceMessage(kBroadcastHandle, services.Network().GetPcHandle(),
                                                                   kMsgSetHandle, payload, sizeof payload));
        if (!services.WaitForAck(CDEVNetworkServices::AckKind::Handle, std::chrono::seconds(5))) {
            error = "device " + device->Path.GetText() + " did not take its handle";
            return false;
        }
    }
    services.Network().RecomputeValueHandles();
    return true;
}

const char* LoadDescription()
{
    return "handles only: the device load replaces this";
}

}  // namespace korvalin::bench
