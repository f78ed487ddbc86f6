#pragma once

#include "classlib/DialogBoxDescriptor.h"
#include "classlib/StringIdRecord.h"
#include "classlib/ContainedInstanceRecord.h"
#include "classlib/InstanceDescriptorRecord.h"
#include "classlib/MethodDescriptorRecord.h"
#include "classlib/MethodGroupRecord.h"
#include "classlib/OptionDescriptorRecord.h"
#include "classlib/OptionSettings.h"
#include "classlib/ValuePacket.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace korvalin {

class ClassLibReader;
class ClassLibWriter;
class StringTable;

/// @brief What classes, macros and device types (boxes) have in common: id, name, header
/// value, descriptor flags, options, methods and conditional names. Instances, macros and the
/// compiler query a class through its virtual operations.
class PRSDescriptor {
public:
    PRSDescriptor();
    PRSDescriptor(const PRSDescriptor&) = delete;
    PRSDescriptor& operator=(const PRSDescriptor&) = delete;
    virtual ~PRSDescriptor();

    /// The initial values of the input methods, each with group 0.
    virtual std::vector<std::unique_ptr<CValuePacket>> CollectValuePackets() const;
    virtual std::vector<MethodDescriptorRecord*> GetMethods() const;
    virtual MethodDescriptorRecord* FindMethod(std::int32_t methodCode) const;
    virtual std::vector<MethodDescriptorRecord*> GetMethodsWithCode(std::int32_t methodCode) const;
    virtual std::vector<StringIdRecord*> GetConditionalNames() const;
    /// Settings for the class's own options, then for the options it takes by name from the
    /// device type (when it offers them).
    virtual std::vector<std::unique_ptr<CDEVOptionSetting>> MakeOptionSettings(const PRSDescriptor* deviceType) const;
    virtual std::vector<MethodDescriptorRecord*> GetMethodsWithCondition(std::uint16_t option,
                                                                          std::int16_t value) const;
    virtual std::string GetName() const;
    virtual OptionDescriptorRecord* FindOption(std::uint16_t nameId) const;
    virtual OptionDescriptorRecord* FindKeyedOption(std::uint16_t nameId) const;
    virtual OptionDescriptorRecord* FindOptionByMask(std::uint16_t mask) const;
    virtual bool IsMacro() const { return false; }

    /// The methods of `Methods` with this code, in list order. Every value asks for its method
    /// when it is made and when it is sent, so they are found through an index by code, made
    /// again whenever the list has grown, shrunk or moved since.
    std::span<MethodDescriptorRecord* const> MethodsOfCode(std::int32_t methodCode) const;
    /// The first method of `Methods` with this code that applies under the settings, or null.
    MethodDescriptorRecord* FirstApplicableMethod(std::int32_t methodCode, const OptionSettings& settings) const;

    /// The text of a string number of the library this descriptor was read into.
    std::string Text(std::uint16_t number) const;
    void SetStrings(const StringTable* strings) { strings_ = strings; }

    std::uint32_t Id = 0;
    std::uint16_t NameId = 0;
    std::uint16_t SecondNameId = 0;
    std::uint32_t HeaderValue = 0;
    /// In a class, bit 0 keeps it out of the all-classes configuration and bit 1 gives its
    /// objects no network handle; device types use further bits.
    std::uint16_t DescriptorFlags = 0;
    std::vector<std::unique_ptr<OptionDescriptorRecord>> KeyedOptions;
    std::vector<std::unique_ptr<OptionDescriptorRecord>> Options;
    std::vector<std::uint16_t> OptionNames;
    std::vector<std::unique_ptr<StringIdRecord>> ConditionalNames;
    std::vector<std::unique_ptr<MethodDescriptorRecord>> Methods;
    /// Groups whose values the network makes together (switchable values and their targets).
    std::vector<std::unique_ptr<MethodGroupRecord>> MethodGroups;
    /// Control dialogs, attached by the "DBD" blocks that name this descriptor, in file order.
    std::vector<std::unique_ptr<DialogBoxDescriptorRecord>> Dialogs;

protected:
    /// Reads the records common to classes and boxes (methods, options, conditions, flags,
    /// conditional names); false for a kind the caller must handle.
    bool ReadCommonRecord(std::uint16_t kind, ClassLibReader& in);
    /// Writes the method, option and conditional-name records with their conditions.
    int WriteCommonRecords(ClassLibWriter& out) const;

    const StringTable* strings_ = nullptr;

private:
    struct MethodIndex;
    /// Makes the index of the list as it is now (another thread may just have made it).
    const MethodIndex& IndexMethods() const;

    /// The index of the list as it is now. An index the list has outgrown is kept until the
    /// descriptor goes: a look-up on another thread may still be reading it.
    mutable std::atomic<const MethodIndex*> methodIndex_{nullptr};
    mutable std::mutex methodIndexLock_;
    mutable std::vector<std::unique_ptr<const MethodIndex>> methodIndexes_;
};

/// The most copies one ranged port or connection expands to. The range comes from the file;
/// devices have a few dozen channels, so a larger range is corrupt input and must not make a
/// small file fill the memory.
inline constexpr std::int64_t kMaxRangeCount = 1024;

/// The most records one expansion of a class's ports or connections hands out in all.
inline constexpr std::size_t kMaxExpandedRecords = 65536;

/// Holds an expansion of a stored index range to kMaxRangeCount copies.
inline void LimitIndexRange(std::int32_t first, std::int32_t& last)
{
    if (static_cast<std::int64_t>(last) - first >= kMaxRangeCount)
        last = static_cast<std::int32_t>(first + kMaxRangeCount - 1);
}

}  // namespace korvalin
