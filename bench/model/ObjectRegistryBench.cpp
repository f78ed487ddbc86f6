// Speed of the object registry: registering and finding numbered objects (binary search over
// the number index), and telling a value's holders of a change.
#include "model/ObjectRegistry.h"
#include "model/Possessor.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace korvalin {
namespace {

std::uint32_t NumberFor(std::int64_t i)
{
    return static_cast<std::uint32_t>(i) * 2654435761u;  // scrambled, distinct
}

Possession* MakeNumbered(std::int64_t i)
{
    auto* p = new Possession;
    p->SetNumber(NumberFor(i), true);
    return p;
}

void BM_RegisterNumbered(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    for (auto _ : state) {
        ObjectRegistry registry;
        for (std::int64_t i = 0; i < n; ++i)
            benchmark::DoNotOptimize(registry.Register(MakeNumbered(i), nullptr));
        state.PauseTiming();
        registry.DeleteAll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RegisterNumbered)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_FindNumbered(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    ObjectRegistry registry;
    for (std::int64_t i = 0; i < n; ++i)
        registry.Register(MakeNumbered(i), nullptr);
    Identity key;
    std::int64_t i = 0;
    for (auto _ : state) {
        key.SetNumber(NumberFor(i), true);
        benchmark::DoNotOptimize(registry.Find(key));
        if (++i == n)
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindNumbered)->Arg(1000)->Arg(10000)->Arg(100000);

/// A holder that accepts every notice, as a window would after redrawing.
class AcceptingHolder : public Possessor {
public:
    using Possessor::Possessor;
    bool OnNotify(Possession*, PossessionNotice&) override { return true; }
};

void BM_NotifyHolders(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    ObjectRegistry registry;
    Possession* value = registry.Register(MakeNumbered(1), nullptr);
    std::vector<std::unique_ptr<AcceptingHolder>> holders;
    for (std::int64_t i = 0; i < n; ++i) {
        holders.push_back(std::make_unique<AcceptingHolder>(&registry));
        registry.Register(value, holders.back().get());
    }
    for (auto _ : state) {
        PossessionNotice changed(kNoticeValueChanged);
        benchmark::DoNotOptimize(value->Notify(changed, nullptr, true));
    }
    state.SetItemsProcessed(state.iterations() * n);
    holders.clear();  // the last holder to let go deletes the value
}
BENCHMARK(BM_NotifyHolders)->Arg(1000);

}  // namespace
}  // namespace korvalin
