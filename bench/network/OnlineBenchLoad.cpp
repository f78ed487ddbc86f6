#include "OnlineBenchLoad.h"

#include "network/NetworkServices.h"

namespace korvalin::bench {

bool LoadDevicesForBench(CDEVNetworkServices& services, const std::vector<CDEVDeviceInstance*>& devices,
                         std::string& error)
{
    // The designer's own road: out-of-date devices compiled, then each device loaded in full
    // (handle, name, sections, end of load and its acknowledgement).
    return services.LoadDevices(devices, error);
}

const char* LoadDescription()
{
    return "compile and full device load";
}

}  // namespace korvalin::bench
