#pragma once

// The design the offline benchmarks start from: the shipped library read, the registry and an
// empty network made; torn down in the reverse order.

#include "classlib/LoadClassLibrary.h"
#include "classlib/PRSInfo.h"
#include "model/ModelClasses.h"
#include "model/ObjectRegistry.h"
#include "network/NetworkClasses.h"
#include "network/NetworkInfo.h"
#include "platform/RecordingUiServices.h"
#include "values/ValueClasses.h"

namespace korvalin::bench {

struct OfflineDesign {
    /// `registerMore` registers the classes of the folders the benchmark needs besides the
    /// network's, before the library is read.
    explicit OfflineDesign(void (*registerMore)() = nullptr)
    {
        platform::SetUi(&ui);
        RegisterModelClasses();
        RegisterValueClasses();
        RegisterNetworkClasses();
        if (registerMore)
            registerMore();
        LoadClassLibrary(library, {KORVALIN_BINARY_DIR "/bin", {}, {}});
        library.CompleteLoad();
        SetDesignRegistry(&registry);
        network = new CDEVInfo(registry, &library);
        registry.AddOwned(network, nullptr);
    }
    ~OfflineDesign()
    {
        registry.BeginShutdown();
        registry.DeleteAll();
        SetDesignRegistry(nullptr);
        platform::SetUi(nullptr);
    }
    OfflineDesign(const OfflineDesign&) = delete;
    OfflineDesign& operator=(const OfflineDesign&) = delete;

    platform::RecordingUiServices ui;
    PRSInfo library;
    ObjectRegistry registry;
    CDEVInfo* network = nullptr;
};

}  // namespace korvalin::bench
