#pragma once
// What the parts of the resource allocator share: the program-wide tables and counters of the
// compile in progress, and the small helpers on the graph they all use.

#include "config/CompileGraph.h"
#include "config/ResourceVector.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace korvalin::detail {

// Everything below is program-wide and used only by the holder of the compile mutex.
extern ResourceVector g_limits;
struct PrimitiveTables {
    std::vector<std::int32_t> sequence, order, latency, counts;
};
extern PrimitiveTables g_tables;
// Counts of ids outside the tables (a primitive id above the library's largest).
extern std::int32_t g_strayCounts[2];
struct IoCounters {
    std::int32_t inputFetches[2], channelOutputs[2], analogInputs[2], analogOutputs[2];
    std::int32_t transfersOut[2], transfersIn[2], shortDelays[2], longDelays[2];
    bool fetched[2][kBankedChannels];
};
extern IoCounters g_io;

inline bool IsDelayPool(std::int32_t id) { return id >= 3 && id <= 6; }

inline std::int32_t Channel(const GraphTerminal* t) { return std::clamp(t->Number, 0, kBankedChannels - 1); }

inline std::int32_t OwnerProcessor(const GraphTerminal* t, std::int32_t otherwise)
{
    return t->Owner ? t->Owner->Processor : otherwise;
}

/// The samples a signal takes along the connection between processors s and d (0 without the
/// per-id tables).
std::int32_t EdgeDelayBetween(const GraphConnection& c, std::int32_t s, std::int32_t d);

/// Makes `source` the start of the connection.
void MoveStart(GraphConnection& c, GraphTerminal* source);

}  // namespace korvalin::detail
