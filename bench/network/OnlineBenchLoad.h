#pragma once

// How the online benchmark brings its design to the devices: the network services' load.

#include <string>
#include <vector>

namespace korvalin {
class CDEVDeviceInstance;
class CDEVNetworkServices;
}  // namespace korvalin

namespace korvalin::bench {

/// Loads every device (found and matched already); false with `error` when one fails.
bool LoadDevicesForBench(CDEVNetworkServices& services, const std::vector<CDEVDeviceInstance*>& devices,
                         std::string& error);
/// What the load time measures.
const char* LoadDescription();

}  // namespace korvalin::bench
