// Speed of the values of a large design: 10,000 continuous values in 2,500 four-member "Exact
// Copy" links, moving one member of every link, and storing and loading every value through
// the design-file archive.
#include "model/CurrentDocument.h"
#include "model/ObjectRegistry.h"
#include "model/PossessionOwner.h"
#include "platform/File.h"
#include "values/LawTable.h"
#include "values/NetworkObject.h"
#include "values/ValueClasses.h"
#include "values/ValueKinds.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace korvalin {
namespace {

// Every size below follows from this count: 2500 links of four members make 10,000 values in a
// Design.
const int kLinks = bench::SmokeSize(2500, 50);
constexpr int kMembers = 4;

// The network object of the design, offline, keeping the links.
class Network : public Possession, public ValueNetwork, public CDEVLinkDesign {
public:
    // Keeps two owners on the one registry: owner takes the values the design adds, while
    // GetLinkOwner hands out linkOwner for the links, so the two sets stay apart.
    explicit Network(ObjectRegistry& registry)
        : Possession(std::string(kRegisteredName)), owner(&registry), linkOwner(&registry)
    {
    }
    bool IsOnline() const override { return false; }
    void SendValueChange(CCOMManagedAES24Link&, PossessionNotice&) override {}
    ValueDevice* FindDeviceOfObject(const ValueObject*) override { return nullptr; }
    CCOMManagedAES24Link* FindValueByHandle(std::int32_t, std::uint32_t) override { return nullptr; }
    CCOMManagedAES24Link* FindManagedValue(const Possession*, std::uint32_t) override { return nullptr; }
    const PRSInfo* GetLibrary() const override { return nullptr; }
    CDEVLinkDesign* GetLinkDesign() override { return this; }
    PossessionOwner* GetLinkOwner() override { return &linkOwner; }
    // Only a count is kept, not the association, so appends and removals must pair up for
    // GetLinkCount to stay right.
    void AppendLink(CLNKAssociation*) override { ++links; }
    void RemoveLink(CLNKAssociation*) override { --links; }
    std::int32_t GetLinkCount() const override { return links; }
    void PurgePresetStores() override {}

    PossessionOwner owner;
    PossessionOwner linkOwner;
    std::int32_t links = 0;
};

struct Design {
    // Registers the value classes and makes the registry the design's before any object is
    // created. Numbers run on across links from 1: member m of link l gets l * 4 + m + 1, so link
    // 2, member 1 has number 10 and stands at values[9].
    Design()
    {
        RegisterValueClasses();
        SetDesignRegistry(&registry);
        network = new Network(registry);
        registry.AddOwned(network, nullptr);
        laws.BuildLawTable();
        std::uint32_t number = 1;
        for (int l = 0; l < kLinks; ++l) {
            std::vector<CCOMManagedAES24Link*> members;
            for (int m = 0; m < kMembers; ++m) {
                Identity identity;
                identity.SetNameAndNumber(number, std::to_string(number));
                ++number;
                auto* value = new CCOMManagedContinuous(identity);
                // Members of a link share the address and differ by method code: link 2, member 1
                // gets method 2 at address 1026. No two values of the design have the same pair.
                value->methodCode = static_cast<std::uint32_t>(m + 1);
                value->parameterAddress = 1024 + l;
                value->law.SetValueRange(-10.0, 10.0);
                registry.AddOwned(value, &network->owner);
                values.push_back(value);
                members.push_back(value);
            }
            // The first law that applies makes the link, so the list must not be empty here.
            std::vector<LawDefinition*> applicable = laws.FindApplicable(members, false);
            Identity name;
            applicable.front()->CreateLinkFromLaw(name, members, true, &registry);
        }
    }
    ~Design()
    {
        // This body runs before the members are destroyed, so the law table still stands while the
        // registry is emptied. The registry stays the design's until that is done.
        registry.BeginShutdown();
        registry.DeleteAll();
        SetDesignRegistry(nullptr);
    }

    ObjectRegistry registry;
    Network* network = nullptr;
    LawTable laws;
    // Handed to the registry as they were made, so these pointers are not deleted here. The order
    // matters: each run of four entries is one link.
    std::vector<CCOMManagedContinuous*> values;
};

// Moves the first member of every link by setting its law and then sending the notice, so the time
// covers whatever the notice sets off in the link.
void BM_MoveOneMemberOfEveryLink(benchmark::State& state)
{
    Design design;
    double v = -5.0;
    for (auto _ : state) {
        for (int l = 0; l < kLinks; ++l) {
            // The index steps by whole links: l = 3 picks values[12], the first member of the
            // fourth link.
            CCOMManagedContinuous* moved = design.values[static_cast<std::size_t>(l * kMembers)];
            moved->law.SetValue(v);
            PossessionValueNotice changed(kNoticeValueChanged, 0);
            moved->Notify(changed, nullptr, true);
        }
        // Passes alternate between -5 and 5, both inside the range of -10 to 10, so no pass sets
        // the value that the one before it left.
        v = -v;
    }
    benchmark::DoNotOptimize(design.values.back()->law.GetValue());
    state.SetItemsProcessed(state.iterations() * kLinks);
    // Rate and invert together give seconds per link: 2500 links in 5 ms come out as 0.000002.
    state.counters["us_per_link"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kLinks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MoveOneMemberOfEveryLink)->Unit(benchmark::kMillisecond);

// Writes the values in the vector's order and no count, so a reader has to be told how many there
// are. The archive is closed before the file gives up its bytes.
std::vector<std::uint8_t> StoreValues(const Design& design)
{
    platform::MemFile file;
    platform::Archive out(file, platform::Archive::Mode::Store);
    for (CCOMManagedContinuous* value : design.values)
        out.WriteObject(value);
    out.Close();
    return file.Detach();
}

// Takes the bytes by value: a caller that keeps its stream pays for a copy, one that passes a
// temporary does not. The loaded objects belong to the vector and are deleted on return, so that
// time is measured too.
std::size_t LoadValues(std::vector<std::uint8_t> bytes, std::size_t count)
{
    platform::MemFile file(std::move(bytes));
    platform::Archive in(file, platform::Archive::Mode::Load);
    std::vector<std::unique_ptr<platform::Object>> loaded;
    loaded.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        loaded.emplace_back(in.ReadObject(&CCOMManagedContinuous::Class()));
    return loaded.size();
}

void BM_StoreEveryValue(benchmark::State& state)
{
    Design design;
    for (auto _ : state)
        benchmark::DoNotOptimize(StoreValues(design).size());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(design.values.size()));
}
BENCHMARK(BM_StoreEveryValue)->Unit(benchmark::kMillisecond);

void BM_LoadEveryValue(benchmark::State& state)
{
    Design design;
    // Stored once outside the loop; each pass loads from a fresh copy of this stream.
    const std::vector<std::uint8_t> bytes = StoreValues(design);
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadValues(bytes, design.values.size()));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(design.values.size()));
}
BENCHMARK(BM_LoadEveryValue)->Unit(benchmark::kMillisecond);

// The stream moves straight from storing to loading, so unlike the load benchmark this one copies
// no bytes between the two.
void BM_StoreAndLoadEveryValue(benchmark::State& state)
{
    Design design;
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadValues(StoreValues(design), design.values.size()));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(design.values.size()));
}
BENCHMARK(BM_StoreAndLoadEveryValue)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvalin
