// Speed of the object registry: registering and finding numbered objects (the number index's
// hash table, and its list in number order), and telling a value's holders of a change.
#include "model/ObjectRegistry.h"
#include "model/Possessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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
    const std::int64_t n = bench::SmokeArg(state.range(0), 1000);
    std::vector<Possession*> made(static_cast<std::size_t>(n));
    for (auto _ : state) {
        // Made before the clock runs: the objects are the caller's, their registration the
        // registry's cost.
        state.PauseTiming();
        ObjectRegistry registry;
        for (std::int64_t i = 0; i < n; ++i)
            made[static_cast<std::size_t>(i)] = MakeNumbered(i);
        state.ResumeTiming();
        for (Possession* object : made)
            benchmark::DoNotOptimize(registry.Register(object, nullptr));
        // The first walk in number order sorts the newcomers in: counted with them.
        registry.GetNumberIndex().ForEachInOrder([](Possession* object) { benchmark::DoNotOptimize(object); });
        state.PauseTiming();
        registry.DeleteAll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RegisterNumbered)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

/// The reference beside the registrations, for a machine whose speed drifts: sorting as many
/// numbers, plain work of the same size that no change to the registry moves.
void BM_SortNumbers(benchmark::State& state)
{
    const std::int64_t n = bench::SmokeArg(state.range(0), 1000);
    std::vector<std::uint32_t> numbers(static_cast<std::size_t>(n));
    for (auto _ : state) {
        for (std::int64_t i = 0; i < n; ++i)
            numbers[static_cast<std::size_t>(i)] = NumberFor(i);
        std::sort(numbers.begin(), numbers.end());
        benchmark::DoNotOptimize(numbers.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SortNumbers)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_FindNumbered(benchmark::State& state)
{
    const std::int64_t n = bench::SmokeArg(state.range(0), 1000);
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
    const std::int64_t n = bench::SmokeArg(state.range(0), 1000);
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
