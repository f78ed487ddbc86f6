#pragma once

#include "cfgedit/layout/LayoutFeeds.h"
#include "cfgedit/macro/MacroEntry.h"
#include "classlib/ClassDescriptor.h"
#include "classlib/ConnectionDescriptorRecord.h"
#include "classlib/ContainedInstanceRecord.h"
#include "classlib/LinkDescriptorRecord.h"
#include "classlib/PortDescriptorRecord.h"
#include "mapwin/MapMacroBuilder.h"
#include "mapwin/scripts/ActionScriptMacro.h"
#include "model/Identity.h"
#include "values/Links.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace korvalin {

class CDEVInfo;
class ClassLibWriter;
class MacroDescriptor;
class PRSInfo;

/// @brief One managed value of a macro object as the macro file names it.
struct ValueEntry {
    Identity identity;
    std::uint32_t reference = 0;
    std::uint16_t nameId = 0;
    bool used = false;
    /// The value as the user knows it ("'Level' of 'Gain 1'"), for a refusal that names it.
    std::string label;
};

/// @brief A value a macro object holds away from its class default, as the macro stores it.
struct MacroValueSetting {
    float value = 0;
    std::int16_t shortValue = 0;
    std::uint32_t reference = 0;
};

/// @brief An option the macro class offers (or fixes): what the "MACR" block's kind-25 record holds.
struct MacroOptionRecord {
    /// Exported name, default value index, target (object base plus inner object number in the
    /// upper 16 bits), inner option (a class-library string number until the conditions are
    /// applied, a macro string after) and the externally-available flag.
    OptionExportRecord record;
    bool write = false;
    /// The option's id as conditions of the object's class name it (a class-library string).
    std::uint16_t conditionId = 0;
};

/// @brief Gathers what one compile of the user-macro pseudo-device turns into a macro file:
/// one entry per configuration, and while each macro is written its objects, ports,
/// connections, option records, value references and settings, links, parameter-preset
/// tables, panel resources and strings.
///
/// The layout feeds it through MacroConnectionSink, the panel's descriptor writers through
/// MapMacroBuilder and the action scripts through ActionScriptMacroBuilder. String ids run
/// through the whole file: each "STD" block writes the strings added since the last reset.
class MacroBuilder : public MacroConnectionSink,
                     public mapwin::MapMacroBuilder,
                     private MacroValueMapper {
public:
    /// The largest counts and sizes the macro file's 16-bit fields can hold.
    static constexpr std::size_t kMaxStrings = 0x10000;
    static constexpr std::size_t kMaxRecordBytes = 0xFFFF;
    static constexpr std::size_t kMaxRecordCount = 0x7FFF;

    /// `network` holds the design's values and the class library the objects come from.
    explicit MacroBuilder(CDEVInfo& network);
    ~MacroBuilder() override;
    MacroBuilder(const MacroBuilder&) = delete;
    MacroBuilder& operator=(const MacroBuilder&) = delete;

    // The entries, one per configuration of the pseudo-device.
    void BeginMacro();
    void SetMacroName(const std::string& name, std::int32_t revision);
    void SetLayout(CCFGLayoutModel* layout);
    void SetOptionExports(const std::vector<std::unique_ptr<CMCROptionExport>>* exports);
    void SetGroup(const std::string& group);
    void SetPage(MacroPanel* page);
    const std::vector<std::unique_ptr<MacroEntry>>& Entries() const { return entries_; }

    // Strings.
    std::int32_t AddString(const std::string& text) override;
    /// Adds `text`, with '.' appended until it is the newest string of the list.
    std::uint16_t AddUniqueString(std::string& text);
    /// The id the next new string of the list takes.
    std::uint32_t NextStringId() const { return base_ + static_cast<std::uint32_t>(strings_.size()); }

    // The layout's feed.
    std::int32_t AddObject(CDEVProcessingObjectInstance& object) override;
    std::int32_t AddPort(std::int32_t kind, std::int32_t direction, const std::string& name) override;
    void ReportThroughConnection(std::int32_t inputPort, std::int32_t outputPort) override;
    void AddInputConnection(std::int32_t inputPort, std::int32_t box, std::int32_t pinName,
                            std::int32_t unused) override;
    void AddOutputConnection(std::int32_t box, std::int32_t pinName, std::int32_t outputPort) override;
    void AddInnerConnection(std::int32_t fromBox, std::int32_t fromPinName, std::int32_t toBox,
                            std::int32_t toPinName) override;

    // The panel's feed.
    std::uint16_t MapValueNameId(CCOMManagedAES24Link& value) override;
    std::uint32_t MapValueReference(CCOMManagedAES24Link& value) override;
    std::uint32_t MapValueReference(const Identity& value) override;
    bool IsValueUsed(const Identity& value);
    void CountRecord() override { ++recordCount_; }
    std::uint16_t AddMacroString(const std::string& text) override
    {
        return static_cast<std::uint16_t>(AddString(text));
    }
    void AddMacroImage(CCOMManagedResource& image) override { AddResource(image); }
    void WriteElementStyle(ByteOrderArchive& ar, const mapwin::DialogBoxElement& element) override;
    mapwin::ActionScriptMacroBuilder* ScriptBuilder() override { return &scripts_; }
    std::uint16_t AddString16(const std::string& text) { return static_cast<std::uint16_t>(AddString(text)); }
    std::int32_t IndexOfLink(CLNKAssociation& link);
    std::int32_t IndexOfPresetStore(cLocalPreset& state);
    void AddResource(CCOMManagedResource& resource);
    /// Writes the style property set of a panel element; without one the set is empty.
    std::function<void(ByteOrderArchive&, const mapwin::DialogBoxElement&)> styleWriter;

    // The per-macro steps, in the order the writer runs them.
    /// Base index of the object << 16; 0 when it is not an object of this macro.
    std::uint32_t ObjectBase(const CDEVProcessingObjectInstance* object) const;
    ValueEntry* FindValueEntry(const Identity& value);
    void FlattenNestedMacros();
    void BuildOptionRecords();
    void DropMacroPlaceholders();
    void ApplyOptionConditions();
    /// False when a condition names an option that neither the macro offers nor fixes.
    bool ResolveCondition(PRSRecord& record);
    /// Empty when every parameter-preset state became a value table; else the failure.
    std::string BuildPresetTables();
    /// Empty when every link became a link record; else the failure.
    std::string BuildLinkDescriptors();
    void ResetMacroState();

    /// Writes the macro file of every entry to `path`. Written under a temporary name in the same
    /// folder and renamed over `path` only when complete, so a refused or failed write leaves any
    /// earlier file of that name as it was. Empty on success, else the reason.
    std::string WriteFile(const std::string& path);

    /// The source of the moment written into the file (UTC); the system clock unless replaced.
    std::function<std::time_t()> clock;
    /// The tag of the file's first block (an OEM build names its own).
    std::string generalTag = "GENR";
    /// Raised when a macro file was written, so the class library is read again.
    bool templatesChanged = false;
    /// Texts the collection reported and went on (a through connection).
    std::vector<std::string> warnings;

    // What the tables hold, for the writer and for tests.
    const std::vector<std::string>& Strings() const { return strings_; }
    const std::vector<CDEVProcessingObjectInstance*>& Objects() const { return objects_; }
    const std::vector<std::uint16_t>& BaseIndexes() const { return baseIndexes_; }
    const std::vector<ContainedInstanceRecord>& ContainedObjects() const { return contained_; }
    const std::vector<std::unique_ptr<PortDescriptorRecord>>& Ports() const { return ports_; }
    const std::vector<std::unique_ptr<ConnectionDescriptorRecord>>& Connections() const { return connections_; }
    const std::vector<MacroValueSetting>& ValueSettings() const { return valueSettings_; }
    const std::vector<MacroOptionRecord>& OptionRecords() const { return optionRecords_; }
    const std::vector<std::unique_ptr<ValueEntry>>& ValueEntries() const { return valueEntries_; }
    std::uint16_t RecordCount() const { return recordCount_; }

private:
    bool IsOnControlPanel(const Possession& value) override;
    const PRSInfo& Library() const;
    /// The macro class of the object, or null for a plain class.
    const MacroDescriptor* NestedMacro(const CDEVProcessingObjectInstance& object) const;
    std::string LibraryText(std::uint16_t id) const;
    /// The generated name of an inner object of a nested macro (0 when unknown).
    std::uint16_t GeneratedName(const MacroDescriptor* cls, std::uint16_t innerNameId, std::uint16_t outerName) const;
    /// The refusal of an entry whose objects hold the macro itself, directly or through others.
    std::string CheckSelfContainment(const MacroEntry& entry) const;
    /// The refusal of a table beyond what the file's 16-bit fields hold, or of what was found
    /// wrong while the tables were built.
    std::string CheckTableSizes() const;

    // The writer's blocks (MacroFileWriter.cpp).
    std::string WriteBlocks(platform::File& file, const std::string& name);
    void WriteGeneralBlock(ClassLibWriter& out, const std::string& name);
    void WriteStringBlock(ClassLibWriter& out);
    void WriteGroupBlocks(ClassLibWriter& out);
    void WriteMacroBlock(ClassLibWriter& out);
    void WriteValueTables(ClassLibWriter& out);
    void WriteResourceBlock(ClassLibWriter& out);

    /// The action scripts' view of the builder.
    struct Scripts : mapwin::ActionScriptMacroBuilder {
        explicit Scripts(MacroBuilder& builder) : builder(builder) {}
        std::uint16_t AddString(const std::string& text) override { return builder.AddString16(text); }
        std::int32_t IndexOfLink(CLNKAssociation& link) override { return builder.IndexOfLink(link); }
        std::int32_t IndexOfPresetStore(cLocalPreset& state) override { return builder.IndexOfPresetStore(state); }
        MacroBuilder& builder;
    };

    CDEVInfo& network_;
    Scripts scripts_{*this};
    std::vector<std::unique_ptr<MacroEntry>> entries_;
    MacroEntry* current_ = nullptr;
    std::uint32_t base_ = 0;
    std::uint32_t writeCounter_ = 0;
    std::vector<CCOMManagedResource*> resources_;
    struct NestedName {
        const MacroDescriptor* cls;
        std::uint16_t innerNameId, generatedId, outerNameId;
    };
    std::vector<NestedName> nestedNames_;

    // Per macro.
    std::vector<std::string> strings_;
    /// Position of each text in the list, for the look-up every added text makes.
    std::unordered_map<std::string, std::uint32_t> stringIndex_;
    int generatedNames_ = 0;
    std::uint16_t recordCount_ = 0;
    std::vector<CDEVProcessingObjectInstance*> objects_;
    /// The name id each object was given, parallel to the objects.
    std::vector<std::uint16_t> objectNameIds_;
    std::uint16_t macroNameId_ = 0;
    std::vector<std::uint16_t> baseIndexes_{0};
    std::vector<std::unique_ptr<ValueEntry>> valueEntries_;
    std::vector<MacroValueSetting> valueSettings_;
    std::vector<ContainedInstanceRecord> contained_;
    std::vector<std::unique_ptr<PortDescriptorRecord>> ports_;
    std::vector<std::unique_ptr<ConnectionDescriptorRecord>> connections_;
    std::vector<MacroOptionRecord> optionRecords_;
    std::vector<CLNKAssociation*> links_;
    std::vector<std::unique_ptr<LinkDescriptorRecord>> linkDescriptors_;
    std::vector<cLocalPreset*> presetStores_;
    std::vector<std::unique_ptr<ValueTableRecord>> valueTables_;
    /// What was found wrong while the tables were built (a table past what the file's fields
    /// hold, two values on one key); reported before anything of the macro is written.
    std::string refused_;
};

}  // namespace korvalin
