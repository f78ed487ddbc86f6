// Compiling a panel device's pages as its load does (every page twice: once to fill the
// parameter table and option list, once for the image sent): 64 pages of six keys each, the
// encoder and list keys on values of eight processors (aim: under 50 ms).
#include "bench/network/OfflineDesign.h"
#include "classlib/BoxDescriptorRecord.h"
#include "network/DeviceInstance.h"
#include "panel/pages/PanelDeviceData.h"
#include "values/ManagedValue.h"

#include <benchmark/benchmark.h>

namespace korvalin
{
namespace
{

constexpr int kPages = 64;
constexpr int kProcessors = 8;
constexpr std::uint32_t kProcessorType = 773;
constexpr std::uint32_t kPanelType = 772;

/// Six keys: a page change, two values on the encoder, a list, a momentary key and a preset.
void FillPage(CDEVPage& page, int index, const std::vector<CCOMManagedAES24Link*>& values)
{
    page.Title = "Zone " + std::to_string(index);
    page.TitleRect = {0, 40, 170, 90};
    page.ValueRect = {170, 40, 255, 90};
    const std::array<std::int32_t, 4> rects[6] = {{0, 0, 84, 36},   {85, 0, 169, 36},   {170, 0, 255, 36},
                                                  {0, 92, 84, 128}, {85, 92, 169, 128}, {170, 92, 255, 128}};
    for (std::size_t k = 0; k < 6; ++k)
        page.Keys[k].Rect = rects[k];
    page.Keys[0].Kind = kPageKeyPage;
    page.Keys[0].TargetPage = "Page " + std::to_string((index + 1) % kPages);
    page.Keys[0].Label = "Next";
    for (std::size_t k = 1; k < 5; ++k) {
        CDEVPageKey& key = page.Keys[k];
        CCOMManagedAES24Link* value = values[(static_cast<std::size_t>(index) * 4 + k) % values.size()];
        key.Kind = k < 3 ? kPageKeyEncoder : kPageKeyDiscrete;
        key.DirectAction = k == 4 ? 1 : 0;
        key.HasList = k == 3 ? 1 : 0;
        key.Label = "Key " + std::to_string(k);
        key.TargetLink = value->GetIdentity();
        CDEVParameterRef reference;
        value->FillParameterRef(reference);
        std::copy(std::begin(reference.words), std::end(reference.words), key.ParameterRef.begin());
        if (k >= 3) {
            // Lists keep their own range so that a value listed twice is described alike.
            key.ParameterRef[4] = 0, key.ParameterRef[5] = 3, key.ParameterRef[6] = 1,
            key.ParameterRef[7] = 17;
            for (std::int32_t s = 0; s < 4; ++s)
                AppendPanelOption(key.OptionList, s, "State " + std::to_string(s));
        }
    }
    page.Keys[5].Kind = kPageKeyPreset;
    page.Keys[5].PresetName = "Show";
    page.Keys[5].Label = "Show";
}

void BM_CompileSixtyFourPages(benchmark::State& state)
{
    bench::OfflineDesign design;
    CDEVInfo* network = design.network;
    const PRSInfo& library = design.library;

    std::vector<CCOMManagedAES24Link*> values;
    for (int p = 0; p < kProcessors; ++p) {
        CDEVDeviceInstance* device =
            network->CreateDevice(kProcessorType, CAES24Path("Net", "U" + std::to_string(p), ""));
        for (const auto& method : library.FindBox(kProcessorType)->Methods)
            if (CCOMManagedAES24Link* value = network->FindManagedValue(device, method->MethodCode))
                values.push_back(value);
    }
    network->SetPresetIndexSource([](const std::string& name) { return name == "Show" ? 0 : -1; });
    CDEVDeviceInstance* panel = network->CreateDevice(kPanelType, CAES24Path("Net", "Panel", ""));
    panel->Pages.clear();
    for (int p = 0; p < kPages; ++p)
        FillPage(*panel->AddPage("Page " + std::to_string(p), ""), p, values);

    PanelPagesData data;
    std::string error;
    bool compiled = false;
    for (auto _ : state) {
        compiled = CompileDevicePages(*network, *panel, data, error);
        benchmark::DoNotOptimize(data.pages.data());
    }
    std::size_t bytes = data.parameters.size() + data.options.size();
    for (const auto& page : data.pages)
        bytes += page.size();
    state.counters["compiled"] = compiled ? 1 : 0;
    state.counters["pages"] = static_cast<double>(data.pages.size());
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["parameter_bytes"] = static_cast<double>(data.parameters.size());
}
BENCHMARK(BM_CompileSixtyFourPages)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace korvalin
