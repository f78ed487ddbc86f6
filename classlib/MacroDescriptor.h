#pragma once

#include "classlib/ClassDescriptor.h"
#include "classlib/ContainedInstanceRecord.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvalin {

class PRSInfo;

/// @brief A value a contained object had when the macro was made, by full method code.
struct StoredValueRecord {
    static constexpr std::uint16_t kKind = 11;

    /// `value` with its 16-bit form: clamped to the 16-bit range, then truncated toward zero.
    static StoredValueRecord Make(std::uint32_t code, float value);

    float Value = 0;
    std::int16_t ClampedValue = 0;
    std::uint32_t Code = 0;
};

/// The deepest nesting of macros within macros that a library may hold.
inline constexpr int kMaxMacroNesting = 8;

/// @brief A macro class ("MACR"): a saved group of processing objects that is placed like one
/// class. It answers what is asked of a class by asking the classes of the objects it contains
/// and translating their answers: method codes move by the object's code base, conditions on
/// inner options become conditions on the macro's exported options, defaults become the
/// stored values.
///
/// The answers that hand out records the macro must own are built once by Complete, which the
/// library runs after every file is read and every macro that contains itself is refused.
class MacroDescriptor : public ClassDescriptor {
public:
    bool IsMacro() const override { return true; }

    // What is asked of a class, answered for the contained objects.
    std::vector<std::unique_ptr<CValuePacket>> CollectValuePackets() const override;
    std::vector<MethodDescriptorRecord*> GetMethods() const override;
    MethodDescriptorRecord* FindMethod(std::int32_t methodCode) const override;
    std::vector<MethodDescriptorRecord*> GetMethodsWithCode(std::int32_t methodCode) const override;
    std::vector<OptionDescriptorRecord*> GetOptions() const override;
    /// The macro's own settings, then one per export whose object's class still has the
    /// option: named by the export, with its value and its exported flag.
    std::vector<std::unique_ptr<CDEVOptionSetting>> MakeOptionSettings(const PRSDescriptor* deviceType) const override;
    /// The contained methods conditional on the export named `option` having `value`.
    std::vector<MethodDescriptorRecord*> GetMethodsWithCondition(std::uint16_t option,
                                                                  std::int16_t value) const override;
    /// Each contained class's primitive uses of that implementation, keyed by the object's
    /// code base, conditions carried over.
    std::vector<PrimitiveUseRecord*> GetPrimitiveEntries(std::uint16_t implementationId) const override;
    /// The contained objects' inner connections (keyed by their code bases), then the macro's
    /// wires made of the element ends that feed the ports they join.
    std::vector<std::unique_ptr<ImplementationConnectionRecord>>
    GetExpandedConnections(std::uint16_t implementationId) const override;
    std::uint32_t GetObjectCount() const override { return static_cast<std::uint32_t>(ContainedInstances.size()); }
    std::uint16_t GetObjectCount16() const override { return static_cast<std::uint16_t>(ContainedInstances.size()); }
    std::uint32_t GetOptionCount() const override { return static_cast<std::uint32_t>(OptionExports.size()); }
    bool ExportsOption(std::uint16_t optionId) const override;
    void MapOptionId(std::uint16_t& optionId, std::uint32_t key) const override;
    std::uint16_t MapOptionIdFor(std::uint16_t optionId, std::uint32_t key) const override;
    std::uint32_t GetObjectIndex(std::uint32_t key) const override;
    std::uint32_t GetObjectClassId(std::uint32_t key) const override;
    const OptionExportRecord* FindOptionExportByName(std::uint16_t optionId, std::int64_t key) const override;
    void GetMethodDefaultAsShort(std::int32_t methodCode, std::uint16_t& out, bool skip) const override;
    void GetMethodDefaultAsDouble(std::int32_t methodCode, double& out, bool skip) const override;
    void GetParameterValue(std::int32_t& value, std::uint16_t variable, const OptionSettings* instance,
                           std::uint32_t key, std::uint32_t useIndex) const override;
    /// Reads a "MACR" body: header, then the macro records.
    void ReadHeader(ClassLibReader& in) override;
    void ReadRecord(ClassLibReader& in) override;

    /// Writes a "MACR" body that ReadHeader reads back.
    void Write(ClassLibWriter& out) const;
    /// Builds the translated methods, options and primitive uses from the contained classes
    /// of `library`. Run for contained macros first.
    void Complete(PRSInfo& library);
    /// Completes the exports, as the first settings of an object of the macro need: every
    /// option of a contained object without one gets an export "P<object number>:<option>",
    /// not exported, with the option's default (its name joins the library's strings); an
    /// export whose object or option the library no longer has is dropped.
    void CompleteExports();
    /// The export of a contained object's option (by code base and inner option name); else
    /// the macro's own option of that name as an export with code 0xFFFF; none when neither.
    std::optional<OptionExportRecord> FindOptionExport(std::uint32_t code, std::uint16_t innerOptionId) const;
    /// Carries a contained record's condition over to the macro: conditional on the export
    /// of its option, or unconditional when the option has no export.
    void TranslateCondition(PRSRecord& record, std::uint32_t codeBase) const;
    /// The contained object with that object number (bits 16 to 23 of the key).
    const ContainedInstanceRecord* FindObject(std::uint32_t key) const;
    /// Class ids of the contained objects, in order.
    std::vector<std::uint32_t> ContainedClassIds() const;

    /// The macro file it was read from, shown when two macros share a name.
    std::string FileName;
    std::vector<StoredValueRecord> StoredValues;
    /// The options of contained objects as the macro shows them.
    std::vector<OptionExportRecord> OptionExports;
    std::vector<ContainedInstanceRecord> ContainedInstances;
    std::vector<std::unique_ptr<ConnectionDescriptorRecord>> Connections;

private:
    const ClassDescriptor* ObjectClass(const ContainedInstanceRecord& object) const;
    const StoredValueRecord* FindStoredValue(std::uint32_t code) const;
    const ContainedInstanceRecord* FindObjectNamed(std::uint16_t nameId) const;
    /// The element ends inside `object` that feed its port, under the wire's condition too.
    std::vector<std::unique_ptr<PortFeedRecord>> FeedsOf(const ContainedInstanceRecord& object,
                                                         std::uint16_t implementationId, std::uint16_t port,
                                                         const PRSRecord& wire) const;

    PRSInfo* library_ = nullptr;
    std::vector<std::unique_ptr<MethodDescriptorRecord>> methods_;
    std::vector<std::unique_ptr<OptionDescriptorRecord>> options_;
    /// Per implementation id.
    std::map<std::uint16_t, std::vector<std::unique_ptr<PrimitiveUseRecord>>> primitives_;
};

/// Object number of a key or code base (bits 16 to 23).
constexpr std::uint32_t ObjectNumber(std::uint32_t key)
{
    return (key >> 16) & 0xFF;
}

}  // namespace korvalin
