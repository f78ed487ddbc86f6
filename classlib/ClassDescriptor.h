#pragma once

#include "classlib/ClassImplementation.h"
#include "classlib/ImplementationConnectionRecord.h"
#include "classlib/ConnectionDescriptorRecord.h"
#include "classlib/InstanceConnectionRecord.h"
#include "classlib/LinkDescriptorRecord.h"
#include "classlib/ParameterBindingRecord.h"
#include "classlib/PRSDescriptor.h"
#include "classlib/PortDescriptorRecord.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace korvalin {

class ClassLibReader;
class ClassLibWriter;
class OptionSettings;

/// @brief An option of an object inside a macro as the macro shows it: the macro's name for it,
/// the contained object's code base and the inner option's name.
struct OptionExportRecord {
    /// The body of the macro's kind-25 record.
    void WriteBody(ClassLibWriter& out) const;

    std::uint16_t NameId = 0;
    std::uint16_t Value = 0;
    std::uint32_t Code = 0;
    std::uint16_t InnerNameId = 0;
    std::uint16_t Exported = 0;
};

/// @brief A processing-object class of the library ("CLS" block): methods, options, ports,
/// conditional names, parameter bindings and its implementations. Macros derive from it and
/// answer the same operations for the objects they contain; an object key's bits 16 to 23
/// number a contained object (0 for a plain class).
class ClassDescriptor : public PRSDescriptor {
public:
    virtual std::uint32_t GetObjectCount() const { return 1; }
    virtual std::uint32_t GetOptionCount() const
    {
        return static_cast<std::uint32_t>(Options.size() + OptionNames.size());
    }
    virtual bool ExportsOption(std::uint16_t optionId) const
    {
        (void)optionId;
        return false;
    }
    virtual void MapOptionId(std::uint16_t& optionId, std::uint32_t key) const { (void)optionId, (void)key; }
    virtual std::uint32_t GetObjectIndex(std::uint32_t key) const
    {
        (void)key;
        return 0;
    }
    virtual std::vector<std::unique_ptr<PortFeedRecord>> GetConnectionsTo(std::uint16_t implementationId,
                                                                          std::uint16_t portName) const;
    virtual std::vector<std::unique_ptr<ImplementationConnectionRecord>>
    GetExpandedConnections(std::uint16_t implementationId) const;
    virtual std::vector<PrimitiveUseRecord*> GetPrimitiveEntries(std::uint16_t implementationId) const;
    virtual std::vector<ClassImplementation*> GetImplementations() const;
    /// Every port repeated over its index range (without an instance), names shifted.
    virtual std::vector<std::unique_ptr<PortDescriptorRecord>> GetPorts() const;
    virtual std::vector<OptionDescriptorRecord*> GetOptions() const;
    virtual ClassImplementation* FindImplementation(std::uint16_t id) const;
    virtual std::uint32_t GetObjectClassId(std::uint32_t key) const
    {
        (void)key;
        return Id;
    }
    virtual std::uint16_t GetObjectCount16() const { return 1; }
    /// The option export named `optionId` whose code is `key` (any code for -1); a plain
    /// class has none.
    virtual const OptionExportRecord* FindOptionExportByName(std::uint16_t optionId, std::int64_t key) const
    {
        (void)optionId, (void)key;
        return nullptr;
    }
    virtual void GetMethodDefaultAsShort(std::int32_t methodCode, std::uint16_t& out, bool skip) const;
    virtual void GetMethodDefaultAsDouble(std::int32_t methodCode, double& out, bool skip) const;
    virtual std::uint16_t MapOptionIdFor(std::uint16_t optionId, std::uint32_t key) const
    {
        (void)key;
        return optionId;
    }
    /// The last applicable binding of that variable and use index replaces `value`.
    virtual void GetParameterValue(std::int32_t& value, std::uint16_t variable, const OptionSettings* instance,
                                   std::uint32_t key, std::uint32_t useIndex) const;
    /// Reads a "CLS" body: header, then the records.
    virtual void ReadHeader(ClassLibReader& in);
    virtual std::int32_t GetCoefficientCount(const OptionSettings* instance, std::uint32_t key) const;
    virtual void GetCoefficientBase(const OptionSettings* instance, std::uint32_t key, std::uint16_t useIndex,
                                    std::int32_t& base, std::int32_t& length) const;
    virtual void ReadRecord(ClassLibReader& in);

    /// Writes a "CLS" body that ReadHeader reads back.
    void Write(ClassLibWriter& out) const;
    /// True when the class has an option of that name or names it among the device type's.
    bool HasOption(std::uint16_t nameId) const;
    /// True when one of the implementations uses only primitives of the list.
    bool HasImplementationFitting(const std::vector<std::uint16_t>& primitives) const;

    std::uint32_t ExtraValue = 0xFFFFFF;
    std::vector<std::unique_ptr<PortDescriptorRecord>> Ports;
    std::uint16_t GroupId = 0;
    std::vector<std::unique_ptr<ClassImplementation>> Implementations;
    std::vector<std::unique_ptr<ParameterBindingRecord>> ParameterBindings;
    /// Links among the class's parameters and its tables of parameter values.
    std::vector<std::unique_ptr<LinkDescriptorRecord>> LinkDescriptors;
    std::vector<std::unique_ptr<ValueTableSet>> ValueTableSets;
};

}  // namespace korvalin
