#pragma once

#include "config/CompileGraph.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvalin {

class ByteOrderArchive;
class ClassDescriptor;
class OptionSettings;

/// @brief One memory word the device sets when it loads a configuration.
struct MemorySet {
    std::int32_t Processor = 0;
    /// 0 the two layout pointers, 1 X memory, 2 Y memory, 8 the banked channel routing.
    std::int32_t Space = 0;
    std::int32_t Address = 0;
    std::int32_t Value = 0;
};

/// @brief A run of output addresses of the output table: start, start + step, ... (count words).
struct OutputRun {
    std::int32_t Start = 0;
    std::int32_t Count = 1;
    std::int32_t Step = 1;
};

/// The packed run word holds counts up to 255 and steps from 1 to 16; longer runs and larger
/// steps stay separate runs.
inline constexpr std::int32_t kMaxRunCount = 255;
inline constexpr std::int32_t kMaxRunStep = 16;

/// Merges consecutive runs that continue one arithmetic sequence, never beyond what the run
/// word holds.
std::vector<OutputRun> MergeOutputRuns(const std::vector<OutputRun>& runs);
/// The run word: count + start x 4096 + (step - 1) x 256.
std::uint32_t PackOutputRun(const OutputRun& run);
/// The "MS" section: the sets sorted by processor, space and address, grouped, with runs of
/// consecutive addresses.
void WriteMemorySection(ByteOrderArchive& ar, std::vector<MemorySet> sets);
/// The configuration name of the "DV" section: bit 7 cleared, a 0 byte, padded to even length,
/// after its 16-bit length.
void WriteImageName(ByteOrderArchive& ar, const std::string& name);

/// The option values a "DV" pair carries: those of the object's settings that reach the object
/// at `objectKey`, in the object's order. A plain class has one object: every setting reaches
/// it; a macro's setting reaches only the contained object its option export names.
std::vector<std::uint16_t> OptionValuesForKey(const ClassDescriptor* cls, const OptionSettings& settings,
                                              std::uint32_t objectKey);

/// @brief The last compile stage: orders each processor's instances into its frame, lays out
/// Y, X and DRAM memory, numbers banked channels and writes the compiled image.
///
/// The compiled image, as `CompiledImage` returns it and the configuration keeps it, is three
/// big-endian sections, each a 2-byte tag and a 32-bit body length:
///   "DV"  format 8; the name; the object-implementation pairs (class id, handle, instances,
///         option values); the instance records (primitive, processor, coefficient base);
///         delay counts; the output tables of both processors; without banked channels the
///         analog output and input tables; the metering input addresses.
///   "D0"  format 8, then per processor a "D1" sub-section: its coefficient group list.
///   "MS"  every memory word to set at load, grouped by processor and memory space.
class CodeGenerator : public virtual CompileContext {
public:
    /// The end of the DRAM window delay pools and transfer blocks are laid out in.
    static constexpr std::int64_t kDramWindowStart = 0x800000;
    static constexpr std::int64_t kDramWindowEnd = 0x800000 + 0x100000;

    /// Schedules, lays out and writes both image buffers; false with FailureText when the
    /// delay memory leaves the DRAM window or a table cannot hold what the graph needs.
    bool Generate(std::uint32_t flags);
    /// The image: "DV", then "D0" and "MS"; empty before a successful Generate.
    std::vector<std::uint8_t> CompiledImage() const;
    void AddMemorySet(std::int32_t processor, std::int32_t space, std::int32_t address, std::int32_t value);
    /// Empties the schedules, memory sets and image buffers.
    void ResetGenerator();

    /// The position of each primitive id in the configuration type's primitive list (-1 when
    /// it has none), as the allocation's tables hold it; the driver fills it before Generate.
    std::vector<std::int32_t> PrimitiveOrder;

    PrimitiveInstance* MeteringInstance[2] = {nullptr, nullptr};
    std::uint32_t GeneratorFlags = 0;
    /// Set when Generate failed because the delay pools or transfer blocks leave the DRAM window.
    bool DramExhausted = false;
    std::vector<PrimitiveInstance*> Schedule[2];
    std::vector<MemorySet> MemorySets;
    /// "D0" and "MS".
    std::vector<std::uint8_t> ProgramImage;
    /// "DV".
    std::vector<std::uint8_t> DeviceImage;

private:
    struct Pair {
        GraphObject* Object = nullptr;
        std::uint32_t Key = 0;
        std::int32_t Position = 0;
        std::int32_t Handle = 0;
        std::vector<PrimitiveInstance*> Instances;
    };

    bool ScheduleInstances();
    bool NumberBankedInputs();
    void NumberBankedOutputs();
    void SwapUpstreamSequences(int p);
    bool WriteProgramSections(ByteOrderArchive& ar);
    void LayoutY(int p);
    void LayoutX(ByteOrderArchive& ar, int p);
    void WriteDeviceSection(ByteOrderArchive& ar);
    void NumberPairs();
    void WriteOutputTable(ByteOrderArchive& ar, int p);
    void WriteAnalogTables(ByteOrderArchive& ar);
    std::int32_t OrderOf(std::int32_t primitiveId) const;
    /// The primitive ids in the order of the configuration's primitive list.
    std::vector<std::int32_t> ConfigurationOrderIds() const;
    std::int32_t SharedAmount(std::int32_t primitiveId, const char* name) const;

    std::vector<Pair> pairs_;
};

}  // namespace korvalin
