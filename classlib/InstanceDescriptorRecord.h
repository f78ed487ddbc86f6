#pragma once

#include "classlib/ContainedInstanceRecord.h"
#include "classlib/InstanceConnectionRecord.h"
#include "classlib/PRSRecord.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvalin {

class ClassLibReader;
class ClassLibWriter;

/// @brief Fixed processing objects and fixed wires that every configuration layout of a
/// device type contains.
class InstanceDescriptorRecord : public PRSRecord {
public:
    using PRSRecord::PRSRecord;
    std::unique_ptr<PRSRecord> Clone() const override;
    void Read(ClassLibReader& in);
    void Write(ClassLibWriter& out) const;

    std::vector<std::unique_ptr<ContainedInstanceRecord>> Instances;
    std::vector<std::unique_ptr<InstanceConnectionRecord>> Connections;
};

}  // namespace korvalin
