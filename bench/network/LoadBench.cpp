// Speed of loading a design into the simulated devices: 20 devices of the 4760II, each with
// 16 processing objects and a compiled image of 8 KB, loaded one after the other (handle,
// configuration image, configuration names, presets, event filter, end of load and its
// acknowledgement) with the designer's real waits.
#include "classlib/LoadClassLibrary.h"
#include "model/ModelClasses.h"
#include "model/ObjectRegistry.h"
#include "network/DeviceData.h"
#include "network/LoadDevice.h"
#include "network/NetworkClasses.h"
#include "network/NetworkInfo.h"
#include "tests/network/SimulatedDevices.h"
#include "values/ValueClasses.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace korvalin {
namespace {

const int kDevices = bench::SmokeSize(20, 2);
const int kObjects = bench::SmokeSize(16, 2);
constexpr std::uint32_t kType = 773;
constexpr std::uint32_t kClasses[] = {300, 310, 302, 360};

// Each id is twelve fixed hex digits and the device's index in four, sixteen in all, so eight
// bytes: index 10 ends in 000a. The names D0, D1 and so on match those given to the design's
// devices.
std::string NetworkText()
{
    std::string text;
    for (int i = 0; i < kDevices; ++i) {
        char id[21];  // room for any int, though the devices number only four hex digits
        std::snprintf(id, sizeof id, "0a0b0c0d0e0f%04x", static_cast<unsigned>(i));
        text += test::DeviceText("4780", "D" + std::to_string(i), id);
    }
    return text;
}

void BM_LoadTwentyDevices(benchmark::State& state)
{
    test::PumpingUi ui;
    platform::SetUi(&ui);
    RegisterModelClasses();
    RegisterValueClasses();
    RegisterNetworkClasses();
    PRSInfo library;
    LoadClassLibrary(library, {KORVALIN_BINARY_DIR "/bin", {}, {}});
    library.CompleteLoad();
    ObjectRegistry registry;
    SetDesignRegistry(&registry);
    auto* network = new CDEVInfo(registry, &library);
    registry.AddOwned(network, nullptr);
    std::vector<CDEVDeviceInstance*> designed;
    for (int d = 0; d < kDevices; ++d) {
        CDEVDeviceInstance* device = network->CreateDevice(kType, CAES24Path("Net", "D" + std::to_string(d), ""));
        auto* configuration = device->Configurations.front().get();
        // The classes are taken in turn, so sixteen objects make four of each class, while the two
        // of a smoke run use only 300 and 310.
        for (int o = 0; o < kObjects; ++o)
            network->AddProcessingObject(kClasses[o % 4], configuration, device);
        configuration->CompiledImage.assign(8192, static_cast<std::uint8_t>(d));
        designed.push_back(device);
    }

    std::size_t bytes = 0;
    int loaded = 0;
    for (auto _ : state) {
        // The simulated devices, transfer and loader are made anew in each pass, inside the timed
        // loop, so a pass never meets files left by the one before. The design is built once and
        // shared by the passes.
        test::SimulatedDevices devices(NetworkText());
        CDEVFileTransfer transfer(devices, nullptr);
        CDEVDeviceLoader loader(*network, devices, transfer);
        // Set only now because the loader is itself built from `devices`. The lambda keeps a
        // reference to the loader, so nothing may be dispatched once the loader is gone.
        devices.dispatch = [&](const DeviceMessage& m) { loader.Dispatch(m.Source(), m.Type(), m.Payload()); };
        // Cleared in every pass, so the counters show the last pass and not the sum of three.
        loaded = 0;
        bytes = 0;
        for (int d = 0; d < kDevices; ++d) {
            int cancelled = 0;
            // Designed and simulated devices are paired by index alone, so both sets must be made
            // in the same order.
            loaded += loader.LoadDevice(*designed[static_cast<std::size_t>(d)], devices.Device(static_cast<std::size_t>(d)).Settings().id, cancelled);
            for (const auto& [name, file] : devices.Device(static_cast<std::size_t>(d)).Files().Files())
                bytes += file.size();
        }
    }
    state.counters["devices_loaded"] = loaded;
    state.counters["bytes_per_load"] = static_cast<double>(bytes);
    state.counters["device_loads/s"] =
        benchmark::Counter(static_cast<double>(kDevices) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);

    registry.BeginShutdown();
    registry.DeleteAll();
    SetDesignRegistry(nullptr);
    // `ui` is a local, so the platform must let go of its address before the function returns.
    platform::SetUi(nullptr);
}
BENCHMARK(BM_LoadTwentyDevices)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace korvalin
