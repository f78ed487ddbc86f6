#pragma once

#include "classlib/BoxDescriptorRecord.h"
#include "classlib/ClassDescriptor.h"
#include "classlib/ControlStyle.h"
#include "classlib/DialogBoxDescriptor.h"
#include "classlib/GeneralInfoRecord.h"
#include "classlib/GroupRecord.h"
#include "classlib/LibraryLoadFeedback.h"
#include "classlib/OptionCondition.h"
#include "classlib/PrimitiveRecord.h"
#include "classlib/NamedValueRecord.h"
#include "classlib/ProcessorDescriptorRecord.h"
#include "classlib/ResourceDescriptorRecord.h"
#include "classlib/BoxImplementationEntry.h"
#include "classlib/StringTable.h"
#include "model/ByteOrderArchive.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvalin {

class ClassLibReader;
class MacroDescriptor;

/// @brief The class library in memory: what the class-library files hold (general
/// information, classes and macros, device types, groups, texts), the reader of those files,
/// and the look-ups the rest of the designer asks of it.
class PRSInfo {
public:
    /// The answer of the "Duplicate macro found" dialog.
    enum class DuplicateChoice { None, First, Second };
    using DuplicateMacroChooser = std::function<DuplicateChoice(
        const std::string& name, const std::string& firstFile, const std::string& secondFile)>;

    /// What stopped the last file read.
    struct ReadError {
        int code = -1;        ///< the class-library code, or -1 for a file or archive failure
        std::string message;  ///< the text shown (empty for codes without a message)
    };

    PRSInfo();
    ~PRSInfo();
    PRSInfo(const PRSInfo&) = delete;
    PRSInfo& operator=(const PRSInfo&) = delete;

    // Loading.
    /// Reads one whole file from an archive loading from the file's start with its swap flag
    /// set. True when the end block was reached; on an error shows its message and returns
    /// false, keeping what the file's earlier blocks added.
    bool ReadFile(ByteOrderArchive& archive);
    /// Creates and reads the record(s) of one block body.
    void ReadBlock(const std::string& tag, ClassLibReader& in);
    const std::optional<ReadError>& LastReadError() const { return lastError_; }
    /// The files whose reading stopped before their end (a file read twice aside): the
    /// library lacks what they held after the failure, so no design is opened against it.
    const std::vector<std::string>& FilesCutShort() const { return filesCutShort_; }

    std::uint32_t NextMacroId() { return ++macroIdCounter_; }
    std::uint32_t CurrentMacroId() const { return macroIdCounter_; }
    static bool IsMacroId(std::uint32_t id) { return id >= 0x10000; }

    /// Settles duplicate macros, tells every configuration which classes it can hold and adds
    /// the all-classes device type. Runs once per load: a second call does nothing.
    void CompleteLoad();
    /// True once RemoveAll has emptied a completed library: the next load must complete it
    /// again.
    bool NeedsCompleting() const { return reloadPending_; }
    /// Empties the library and restores the built-in texts.
    void RemoveAll();

    // Look-ups; nothing found gives null, 0 or an empty result.
    ClassDescriptor* FindClass(std::uint32_t id) const;
    BoxDescriptorRecord* FindBox(std::uint32_t id) const;
    PRSDescriptor* FindDescriptor(std::uint32_t id) const;  ///< Only tests call it.
    /// Every device type except the all-classes one.
    std::vector<BoxDescriptorRecord*> GetBoxes() const;
    std::vector<ClassDescriptor*> GetClasses(bool includeMacros) const;  ///< Only tests call it.
    ConfigurationDescriptorRecord* FindConfiguration(const std::string& name) const;
    GroupRecord* FindGroup(std::uint16_t nameId) const;
    std::vector<GroupRecord*> GetGroups() const;
    std::uint32_t FindMacroIdByName(const std::string& name) const;
    /// Only tests call it.
    MethodDescriptorRecord* FindClassMethod(std::uint32_t classId, std::int32_t methodCode) const;
    /// Only tests call it.
    void GetMethodDefaultAsDouble(std::uint32_t classId, std::int32_t methodCode, double& out) const;
    void GetMethodDefaultAsShort(std::uint32_t classId, std::int32_t methodCode, std::uint16_t& out) const;
    PrimitiveRecord* FindPrimitive(std::uint16_t id) const;
    std::uint16_t GetMaxPrimitiveId() const;
    ProcessorDescriptorRecord* FindProcessor(std::uint16_t nameId) const;
    /// The name of the first processor type (it selects a class's implementation); 0 when the
    /// library has no processor type.
    std::uint16_t GetFirstProcessorId() const;
    ResourceDescriptorRecord* FindResource(std::uint16_t nameId) const;
    /// The control dialog at that position of a class's or macro's list, or of a device
    /// type's; null when there is none. Only tests call it.
    DialogBoxDescriptorRecord* GetClassDialog(std::uint32_t classId, std::size_t index) const;
    DialogBoxDescriptorRecord* GetBoxDialog(std::uint32_t boxId, std::size_t index) const;
    const DialogBoxRegion* FindRegion(std::uint16_t regionId) const;
    /// Starts both automatic name counters again (a new or opened design).
    void ResetNameCounters();
    std::string GetString(std::uint16_t number, const std::string& defaultText = {}) const;
    std::uint16_t FindString(const std::string& text) const { return Strings.Find(text); }
    std::uint16_t AddString(const std::string& text) { return Strings.AddOrFind(text); }
    std::uint16_t MapFileNumber(std::uint16_t number) const { return Strings.MapFileNumber(number); }
    /// The rows of the About box's file list: name and version of every loaded file except
    /// the program's own ("Korvalin", any case). Only tests call it.
    std::vector<std::pair<std::string, std::string>> FileListRows() const;

    /// Reads or writes a processing object's reference to its class in a design file: a
    /// plain id, or 0 and the name for a macro, or -1 for none. A class that cannot be found
    /// is reported once per name or id; with `mustExist` the read then fails.
    PRSDescriptor* SerializeClassRef(platform::Archive& ar, std::uint32_t& classId, PRSDescriptor* descriptor,
                                     bool mustExist);

    // Host hooks.
    void SetFeedback(LibraryLoadFeedback* feedback);
    void SetDuplicateMacroChooser(DuplicateMacroChooser chooser) { chooseDuplicate_ = std::move(chooser); }

    // Reader state.
    std::string ExpectedFirstTag = "GENR";
    std::string FileName;
    OptionCondition CurrentCondition;

    // Contents, in load order; the lists own their records.
    std::vector<std::unique_ptr<GeneralInfoRecord>> GeneralInfoList;
    std::vector<std::unique_ptr<ClassDescriptor>> ClassList;
    std::vector<std::unique_ptr<BoxDescriptorRecord>> BoxList;
    std::vector<std::unique_ptr<GroupRecord>> GroupList;
    std::vector<std::unique_ptr<ProcessorDescriptorRecord>> ProcessorList;
    std::vector<std::unique_ptr<PrimitiveRecord>> PrimitiveList;
    std::vector<std::unique_ptr<ResourceDescriptorRecord>> ResourceList;
    NamedStyles StyleList;
    std::vector<std::unique_ptr<DialogBoxRegion>> RegionList;
    StringTable Strings;

private:
    void AddBuiltInTexts();
    void ResolveDuplicateMacros();
    /// Refuses macros that contain themselves or nest too deeply, then completes the rest,
    /// the contained ones first.
    void CompleteMacros();
    void ReadGeneralInfoBlock(ClassLibReader& in);
    void ReadGroupBlock(ClassLibReader& in);
    void ReadStringBlock(ClassLibReader& in);
    void ReadBoxBlock(ClassLibReader& in);
    void ReadProcessorBlock(ClassLibReader& in);
    void ReadClassBlock(ClassLibReader& in);
    void ReadClassImplementationBlock(ClassLibReader& in);
    void ReadBoxImplementationBlock(ClassLibReader& in);
    void ReadPrimitiveBlock(ClassLibReader& in);
    void ReadResourceBlock(ClassLibReader& in);
    void ReadMacroBlock(ClassLibReader& in);
    void ReadStyleBlock(ClassLibReader& in);
    void ReadRegionBlock(ClassLibReader& in);
    void ReadDialogBlock(ClassLibReader& in);
    void ShowReadError(int code, std::string message);
    void TellDamagedNumbers(std::size_t count);
    void ReportProgress(int percent);

    std::uint32_t macroIdCounter_ = 0xFFFF;
    bool completed_ = false;
    bool reloadPending_ = false;
    LibraryLoadFeedback* feedback_;
    DuplicateMacroChooser chooseDuplicate_;
    std::optional<ReadError> lastError_;
    std::vector<std::string> filesCutShort_;
    std::vector<std::string> reportedNames_;
    std::vector<std::uint32_t> reportedIds_;
};

}  // namespace korvalin
