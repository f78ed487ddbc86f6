#pragma once

#include "config/CompileGraph.h"
#include "config/ResourceVector.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace korvalin {

class BoxDescriptorRecord;

/// The capacities of a device of that type: its DRAM and, per processor record, the processor
/// type's capacities with the record's cycle count when it has one. `processors` receives the
/// number of processor records.
ResourceVector DeviceCapacity(const BoxDescriptorRecord& box, const PRSInfo& library, std::uint16_t& processors);

/// The limits every fit test of the compile in progress is taken against. Only tests call it.
const ResourceVector& CompileLimits();

/// @brief Counts DSP resources of placements and places the primitive instances on the
/// device's processors.
class ResourceAllocator : public virtual CompileContext {
public:
    ResourceAllocator();
    ~ResourceAllocator() override;

    /// Whether the placement search keeps its usage up to date move by move (the default) or
    /// counts the whole placement at every trial; both give the same placements. Only tests call it.
    static void SetIncrementalUsage(bool on);
    // The resource model.
    /// Makes the per-id tables, evaluates the fixed costs and sets the compile limits; false,
    /// with FailureText, when the device type cannot be read.
    bool PreparePrimitiveTables();
    /// The first half: reads what the tables need from the device, configuration and
    /// library into this stage (a copy a worker thread may use after they are gone).
    bool CapturePreparation();
    /// The second half: the program-wide tables and limits from that copy.
    void ApplyPreparation();
    void ReleasePrimitiveTables();
    /// The position of each primitive id in the configuration type's primitive list, as
    /// captured for the tables (-1 for an id it lacks).
    const std::vector<std::int32_t>& PreparedOrder() const { return prepared_.order; }
    void AttachCounts();
    /// 0 or 1 places the instance there, -1 moves it to the other processor, above 1 removes it.
    void MoveInstance(PrimitiveInstance& instance, std::int32_t processor);
    /// The usage of the current placement. Inside Allocate only what the last moves changed
    /// is counted again.
    void ComputeUsage(ResourceVector& out);
    void AssignConnectionProcessors(GraphConnection& connection);

    // The allocation.
    bool Allocate(std::uint32_t flags);
    void BuildInstanceTable();
    void BuildConnectionTables();
    void PlaceInstances(int strategy);
    bool ImprovePlacement();
    bool IsBetterThan(const ResourceVector& candidate, const ResourceVector& best) const;
    /// Make the placement explicit; each visits every connection, also those it adds.
    void InsertInputPrimitives();
    void InsertOutputPrimitives();
    void InsertTransferPrimitives();

    // Delay compensation.
    /// The samples a signal takes along the connection (0 without the per-id tables).
    std::int32_t EdgeDelay(const GraphConnection& connection) const;
    void ComputeArrivalDelays();
    void CountCompensationDelays();
    /// Inserts the delay primitive the connection's compensation delay asks for.
    void InsertDelayPrimitives(GraphConnection& connection);
    /// For every connection of the list, also those it adds.
    void InsertDelayPrimitives();

    ResourceVector BestUsage;
    std::vector<PrimitiveInstance*> InstanceTable;
    std::vector<GraphConnection*> ConnectionTable;
    std::vector<GraphConnection*> CompensatedConnections;
    std::vector<std::vector<GraphConnection*>> JoinGroups;
    std::vector<GraphTerminal*> FanOutTerminals;
    std::int32_t GroupCount = 0;
    std::uint32_t AllocationFlags = 0;
    ResourceVector RunningUsage;
    std::int32_t UsagePercent = 0;

private:
    struct Incremental;

    /// The usage the connections add: inputs, outputs, transfers and compensation delays.
    void AddConnectionCosts(ResourceVector& out);
    /// What `counts` (per processor) instances of a fixed-cost primitive add.
    void AddCounterCost(ResourceVector& out, const std::int32_t* counts, int cost) const;
    void BeginIncremental();
    void EndIncremental();
    /// After a move: the connections of the instance and the transfers they cause.
    void UpdateAdjacent(PrimitiveInstance& instance);
    void ComputeUsageIncremental(ResourceVector& out);
    /// The connections' part of a trial that needs no arrival delays.
    void UpdatePinConnections();
    /// The rest of a trial's usage once the pin connections are assigned.
    void CompleteUsage(ResourceVector& out);
    void TransferTotals(std::int32_t* out, std::int32_t* in) const;
    /// What the inputs and outputs of the last pin assignment cost.
    void AddPinCost(ResourceVector& out) const;
    /// The usage of a trial move into `u`; false, leaving `u` alone, when the usage without
    /// compensation delays already shows that the move neither fits nor beats `best`.
    bool TrialUsage(const ResourceVector& best, ResourceVector& u);
    bool CannotImprove(const ResourceVector& lowerBound, const ResourceVector& best) const;
    /// The same for moving the instance to the other processor, decided without the move
    /// where the move touches no pin connection; false when the move must be tried.
    bool MoveCannotImprove(const PrimitiveInstance& instance, const ResourceVector& best);
    void ComputeArrivalDelaysIncremental();

    std::unique_ptr<Incremental> incremental_;

    struct Preparation {
        std::vector<std::int32_t> order, latency;
        ResourceVector capacity;
        std::uint16_t processors = 0;
    } prepared_;

    /// A compiler-made instance of that primitive on that processor; null when the library
    /// lacks it or has it without an input or output.
    PrimitiveInstance* MakeFixedInstance(std::int32_t primitiveId, std::int32_t processor, bool needsInput,
                                         bool needsOutput);
    void InsertInputPrimitive(GraphConnection& c);
    void InsertOutputPrimitive(GraphConnection& c);
    void InsertTransferPrimitive(GraphConnection& c);
    void SortUpstreamFirst();
};

}  // namespace korvalin
