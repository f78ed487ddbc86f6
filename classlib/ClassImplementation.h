#pragma once

#include "classlib/ImplementationConnectionRecord.h"
#include "classlib/ConnectionDescriptorRecord.h"
#include "classlib/InstanceConnectionRecord.h"
#include "classlib/ParameterBindingRecord.h"
#include "classlib/PRSRecord.h"
#include "classlib/PrimitiveRecord.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace korvalin {

class ClassDescriptor;
class ClassLibReader;
class ClassLibWriter;
class OptionSettings;
class PRSInfo;

/// @brief Where a class port is fed from inside an implementation: the element's use index and
/// port, under the condition of the connection it comes from.
struct PortFeedRecord : public PRSRecord {
    using PRSRecord::PRSRecord;
    std::uint16_t ElementIndex = 0;
    std::uint16_t ElementPort = 0;
    std::int32_t Compensate = 0;
};

/// @brief One way of realising a class from DSP primitives ("CLSI" block): the primitive
/// uses and the connections among them and to the class's ports, named by processor type.
class ClassImplementation {
public:
    /// Reads the body after the class id; the current condition is unconditional afterwards.
    void Read(ClassLibReader& in);
    void Write(ClassLibWriter& out) const;

    /// True when every used primitive other than 0 is in the list, whatever the conditions.
    bool FitsConfiguration(const std::vector<std::uint16_t>& primitives) const;
    std::vector<PrimitiveUseRecord*> GetPrimitiveEntries() const;
    /// Every connection repeated over its index range with the port names shifted.
    std::vector<std::unique_ptr<ImplementationConnectionRecord>> GetExpandedConnections(const ClassDescriptor* cls) const;
    /// The element ends that feed class port `classPort`.
    std::vector<std::unique_ptr<PortFeedRecord>> GetConnectionsTo(std::uint16_t classPort,
                                                                  const ClassDescriptor* cls) const;
    std::int32_t GetCoefficientCount(const OptionSettings* instance, const ClassDescriptor* cls) const;
    void GetCoefficientBase(const OptionSettings* instance, std::uint16_t useIndex, std::int32_t& base,
                            std::int32_t& length, const ClassDescriptor* cls) const;

    std::uint16_t Id = 0;
    std::vector<std::unique_ptr<PrimitiveUseRecord>> PrimitiveUses;
    std::vector<std::unique_ptr<ImplementationConnectionRecord>> Connections;

private:
    std::int32_t UseSize(const PrimitiveUseRecord& use, const OptionSettings* instance,
                         const ClassDescriptor* cls) const;
    const PRSInfo* library_ = nullptr;
};

}  // namespace korvalin
