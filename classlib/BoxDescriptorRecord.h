#pragma once

#include "classlib/ConfigurationDescriptorRecord.h"
#include "classlib/StringIdRecord.h"
#include "classlib/ContainedInstanceRecord.h"
#include "classlib/InstanceDescriptorRecord.h"
#include "classlib/PRSDescriptor.h"
#include "classlib/PortDescriptorRecord.h"
#include "classlib/NamedValueRecord.h"
#include "classlib/ProcessorDescriptorRecord.h"
#include "classlib/ResourceDescriptorRecord.h"
#include "classlib/BoxImplementationEntry.h"

#include <memory>
#include <string>
#include <vector>

namespace korvalin {

class ClassDescriptor;
class ClassLibReader;
class ClassLibWriter;
class MacroDescriptor;

/// @brief A device type of the product family ("BOX" block, completed by "BOXI"): what a
/// device of that type offers and the configurations it can run.
class BoxDescriptorRecord : public PRSDescriptor {
public:
    BoxDescriptorRecord() { DescriptorFlags = 13; }

    /// Reads a "BOX" body: header, then the records.
    void ReadHeader(ClassLibReader& in);
    void ReadRecord(ClassLibReader& in);
    /// Reads a "BOXI" body after its box id.
    void ReadImplementation(ClassLibReader& in);
    /// Writes a "BOX" body that ReadHeader reads back.
    void Write(ClassLibWriter& out) const;
    /// Writes a "BOXI" body (without the box id).
    void WriteImplementation(ClassLibWriter& out) const;

    std::vector<ConfigurationDescriptorRecord*> GetConfigurations() const;
    ConfigurationDescriptorRecord* GetConfiguration(std::size_t index) const
    {
        return index < Configurations.size() ? Configurations[index].get() : nullptr;
    }
    std::vector<DevicePortDescriptorRecord*> GetDevicePorts() const;
    std::vector<BoxImplementationEntry*> GetImplementationEntries() const;
    /// The value of the first named value with that name (exact); 0 when none.
    std::int32_t GetNamedValue(const std::string& name) const { return FindNamedValue(NamedValues, strings_, name); }
    InstanceDescriptorRecord* GetFirstInstanceDescriptor() const
    {
        return InstanceDescriptors.empty() ? nullptr : InstanceDescriptors.front().get();
    }

    /// Offers every plain class, in library order, to each configuration in turn.
    void AddLibraryClassesToConfigurations(const std::vector<const ClassDescriptor*>& classes);
    void AddMacroToConfigurations(const MacroDescriptor& macro);

    std::uint32_t ExtraValue = 0xFFFFFF;
    std::vector<std::unique_ptr<InstanceDescriptorRecord>> InstanceDescriptors;
    std::vector<std::unique_ptr<DevicePortDescriptorRecord>> DevicePorts;
    /// In file order; the position is the configuration index used throughout the design.
    std::vector<std::unique_ptr<ConfigurationDescriptorRecord>> Configurations;
    std::vector<std::unique_ptr<BoxImplementationEntry>> ImplementationEntries;
    std::vector<std::unique_ptr<NamedValueRecord>> NamedValues;
};

}  // namespace korvalin
