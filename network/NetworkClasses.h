#pragma once

namespace korvalin {

/// Registers the run-time classes of the network, its devices, configurations and objects.
void RegisterNetworkClasses();

}  // namespace korvalin
