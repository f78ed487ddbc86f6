#pragma once

// The design the benchmarks that go online start from: devices D1.. of one type over the
// shipped library, the comms network simulating them and the link's host.

#include "CommsBenchNetwork.h"

#include "classlib/LoadClassLibrary.h"
#include "classlib/NameCounter.h"
#include "model/ModelClasses.h"
#include "model/ObjectRegistry.h"
#include "model/PossessionOwner.h"
#include "online/CommsEndpoint.h"
#include "network/NetworkClasses.h"
#include "network/NetworkDeviceEntry.h"
#include "network/NetworkInfo.h"
#include "values/LawTable.h"
#include "values/ValueClasses.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace korvalin::bench {

/// `Link` is the link's host: a LinkHost, or one that also answers what a benchmark needs.
template <class Link = LinkHost>
struct BenchDesign {
    /// `settings` are each simulated device's lines (see MakeCommsNetwork). Devices made
    /// `loaded` need no program load and carry the data check the simulated devices announce.
    BenchDesign(const char* prefix, int deviceCount, std::uint32_t deviceType, const std::string& settings,
                bool loaded)
        : folder(MakeCommsNetwork(prefix, deviceCount, settings))
    {
        // A link's endpoint lingers before it leaves, for messages still on their way; a smoke
        // run measures nothing and need not wait for each.
        if (IsSmokeRun())
            CommsEndpoint::SetRetirePause(std::chrono::milliseconds(0));
        platform::SetUi(&ui);
        RegisterModelClasses();
        RegisterValueClasses();
        RegisterNetworkClasses();
        laws.BuildLawTable();
        LoadClassLibrary(library, {KORVALIN_BINARY_DIR "/bin", {}, {}});
        library.CompleteLoad();
        DeviceNameCounter().Reset();
        SetDesignRegistry(&registry);
        network = new CDEVInfo(registry, &library);
        registry.AddOwned(network, &document);
        // The few objects the document keeps listed by class id, as it does.
        registry.KeepListed(kClassIdLocalPresetStore);
        registry.KeepListed(kClassIdPresetList);
        for (int i = 1; i <= deviceCount; ++i) {
            CDEVDeviceInstance* d = network->CreateDevice(deviceType, CAES24Path("", "D" + std::to_string(i), ""));
            if (loaded) {
                d->NeedsLoad = 0;
                d->DataCheckWord = 0x55;
            }
            devices.push_back(d);
        }
    }
    /// The online side that the derived benchmark built has gone by now (its members go first).
    ~BenchDesign()
    {
        registry.BeginShutdown();
        registry.DeleteAll();
        SetDesignRegistry(nullptr);
        library.RemoveAll();
        laws.Clear();
        platform::SetUi(nullptr);
        RemoveCommsNetwork(folder);
    }
    BenchDesign(const BenchDesign&) = delete;
    BenchDesign& operator=(const BenchDesign&) = delete;

    std::string folder;  // before the link's host, which keeps its profile there
    QuietUi ui;
    LawTable laws;
    PRSInfo library;
    ObjectRegistry registry;
    PossessionOwner document{&registry};
    CDEVInfo* network = nullptr;
    std::vector<CDEVDeviceInstance*> devices;
    Link linkHost{folder};
};

}  // namespace korvalin::bench
