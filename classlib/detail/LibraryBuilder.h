#pragma once

#include "classlib/BoxDescriptorRecord.h"
#include "classlib/ClassDescriptor.h"
#include "classlib/GeneralInfoRecord.h"
#include "classlib/GroupRecord.h"
#include "classlib/MacroDescriptor.h"
#include "classlib/PrimitiveRecord.h"
#include "classlib/NamedValueRecord.h"
#include "classlib/ProcessorDescriptorRecord.h"
#include "classlib/ResourceDescriptorRecord.h"
#include "classlib/BoxImplementationEntry.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korvalin::detail {

/// @brief Collects the records of one class-library file, numbering its texts as it goes,
/// and writes the file: general information, the string table, then the blocks in the
/// reader's order (processors, primitives, device types and their implementations, classes
/// and their implementations, groups).
class LibraryBuilder {
public:
    /// The file's number for a text (numbered from 0 in order of first use).
    std::uint16_t Text(const std::string& text);
    /// Consecutive numbers for prefix1 .. prefixN, for ports that stand for several ports;
    /// the same prefix always gives the same block, as long as N does not grow.
    std::uint16_t TextRange(const std::string& prefix, int count);

    ProcessorDescriptorRecord& AddProcessor(const std::string& name);
    PrimitiveRecord& AddPrimitive(std::uint16_t id, const std::string& name);
    BoxDescriptorRecord& AddBox(std::uint32_t id, const std::string& name);
    ClassDescriptor& AddClass(std::uint32_t id, const std::string& name, const std::string& group);
    /// A class implementation for the processor type, attached to the class by id.
    ClassImplementation& AddImplementation(std::uint32_t classId, const std::string& processor);
    ResourceDescriptorRecord& AddResource(const std::string& name, std::vector<std::uint8_t> data);
    /// A named style; elements whose style equals it are written as a reference to it.
    StyleDescriptor& AddStyle(std::uint16_t id, const std::string& name);
    DialogBoxRegion& AddRegion(const std::string& name);
    /// A control dialog of the class or device type with that id.
    DialogBoxDescriptorRecord& AddDialog(std::uint32_t ownerId, const std::string& name);
    /// A macro; its dialogs go into its own list and follow it in the file.
    MacroDescriptor& AddMacro(const std::string& name, const std::string& group);

    std::vector<std::uint8_t> Write(const GeneralInfoRecord& info) const;

private:
    std::vector<std::string> texts_;
    std::map<std::string, std::uint16_t> numbers_;
    std::map<std::string, std::pair<std::uint16_t, int>> ranges_;
    std::vector<std::unique_ptr<ProcessorDescriptorRecord>> processors_;
    std::vector<std::unique_ptr<PrimitiveRecord>> primitives_;
    std::vector<std::unique_ptr<BoxDescriptorRecord>> boxes_;
    std::vector<std::unique_ptr<ClassDescriptor>> classes_;
    std::vector<std::pair<std::uint32_t, std::unique_ptr<ClassImplementation>>> implementations_;
    std::vector<std::uint16_t> groups_;
    std::vector<std::unique_ptr<ResourceDescriptorRecord>> resources_;
    NamedStyles styles_;
    std::vector<std::unique_ptr<DialogBoxRegion>> regions_;
    std::vector<std::unique_ptr<DialogBoxDescriptorRecord>> dialogs_;
    std::vector<std::unique_ptr<MacroDescriptor>> macros_;
};

/// Expressions of the generated library.
Expression Constant(std::int32_t value);
/// a + b × variable.
Expression Linear(std::int32_t a, std::int32_t b, std::uint16_t variable);

}  // namespace korvalin::detail
