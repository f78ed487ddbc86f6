// The bytes of the macro file: the blocks in their order, the string tables, the class records
// and the panels, written under a temporary name that replaces the real one only when whole.

#include "cfgedit/macro/MacroBuilder.h"
#include "classlib/ClassLibWriter.h"
#include "classlib/GroupRecord.h"
#include "classlib/MacroDescriptor.h"
#include "classlib/PRSInfo.h"
#include "config/ProcessingObjectInstance.h"
#include "images/ManagedImages.h"
#include "network/NetworkInfo.h"
#include "platform/File.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <unordered_set>

namespace korvalin {

namespace {

constexpr std::uint16_t kGroupKind = 29;
constexpr std::uint16_t kValueSettingKind = 11;
constexpr std::uint16_t kOptionRecordKind = 25;
constexpr std::uint16_t kNameKind = 0, kRevisionKind = 1, kDateKind = 2;

/// Bytes a padded text takes after its 16-bit count.
std::size_t PaddedSize(const std::string& text)
{
    // One byte more than the text, rounded up to an even number: "abc" takes 4 bytes, "abcd" takes
    // 6 and an empty text 2.
    const std::size_t n = text.size() + 1;
    return n + (n & 1);
}

/// A name beside `path` that no other file has.
std::string TemporaryName(const std::string& path)
{
    std::random_device seed;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x.part", static_cast<unsigned>(seed()));
    // Appending to the whole path keeps the temporary file in the target's folder, so the rename
    // in WriteFile does not cross file systems.
    return path + suffix;
}

}  // namespace

std::string MacroBuilder::CheckSelfContainment(const MacroEntry& entry) const
{
    // Walks every macro the entry's objects hold, nested at any depth, by name: the file will
    // define a class of the entry's name, which must not be among them.
    std::vector<const ClassDescriptor*> open;
    // A class reached by two routes is walked once, which also ends the loop when library macros
    // contain each other.
    std::unordered_set<const ClassDescriptor*> seen;
    for (const CDEVProcessingObjectInstance* object : objects_)
        if (const MacroDescriptor* nested = NestedMacro(*object))
            open.push_back(nested);
    while (!open.empty()) {
        const ClassDescriptor* cls = open.back();
        open.pop_back();
        if (!seen.insert(cls).second)
            continue;
        if (LibraryText(cls->NameId) == entry.name)
            return "Macro '" + entry.name + "' contains itself, directly or through other macros, and cannot be "
                                            "compiled";
        // The cast relies on the stack holding macros only: NestedMacro supplies the first ones,
        // and inner classes must pass IsMacro. Ids the library does not know are skipped.
        for (std::uint32_t id : static_cast<const MacroDescriptor*>(cls)->ContainedClassIds())
            if (const ClassDescriptor* inner = Library().FindClass(id); inner && inner->IsMacro())
                open.push_back(inner);
    }
    return {};
}

std::string MacroBuilder::CheckTableSizes() const
{
    // A problem noted while the tables were built takes precedence over the size checks.
    if (!refused_.empty())
        return refused_;
    // Each text costs 8 bytes plus its padded size on top of 6 for the table, so a lone "Gain"
    // makes 6 + 8 + 6 = 20.
    std::size_t stringBytes = 6;
    for (const std::string& text : strings_)
        stringBytes += 8 + PaddedSize(text);
    if (stringBytes > kMaxRecordBytes)
        return "The texts of the macro take more than 65535 bytes";
    // Must not count fewer records than WriteMacroBlock writes, whose total is narrowed to 16
    // bits. Ports and connections take three records each, all value tables together one, and the
    // last 1 leaves room for the group record whether or not it is written. Four objects, two
    // ports and one connection give 4 + 9 + 1 = 14.
    std::size_t records = contained_.size() + 3 * (ports_.size() + connections_.size()) + valueSettings_.size() +
                          linkDescriptors_.size() + (valueTables_.empty() ? 0 : 1) + 1;
    records += std::count_if(optionRecords_.begin(), optionRecords_.end(), [](const auto& r) { return r.write; });
    if (records > kMaxRecordCount)
        return "The macro holds more than 32767 records";
    if (recordCount_ > kMaxRecordCount)
        return "The macro's control panel holds more than 32767 records";
    std::size_t tableBytes = 2;
    // The largest link that passes has 8191 members, 6 + 8 * 8191 = 65534 bytes; one more gives
    // 65542.
    for (const auto& link : linkDescriptors_)
        if (6 + 8 * link->MemberKeys.size() > kMaxRecordBytes)
            return "A link of the macro has too many members";
    // The tables share one record, so their sizes add up: two tables of 10 keys take 2 + 2 * (8 +
    // 120) = 258 bytes.
    for (const auto& table : valueTables_)
        tableBytes += 8 + 12 * table->Keys.size();
    if (tableBytes > kMaxRecordBytes)
        return "The parameter presets of the macro hold too many values";
    return {};
}

std::string MacroBuilder::WriteFile(const std::string& path)
{
    const std::string temporary = TemporaryName(path);
    std::string failure;
    try {
        platform::DiskFile file;
        if (!file.TryOpen(temporary, platform::DiskFile::Mode::Write)) {
            ResetMacroState();
            return "Failed to create file";
        }
        // The blocks get the final path, not the temporary one, because the name is stored in the
        // file's first block.
        failure = WriteBlocks(file, path);
        file.Close();
    } catch (const std::exception& e) {
        // An exception becomes a failure text here, so it takes the same clean-up path below as a
        // refusal.
        failure = std::string("Failed to write the macro file: ") + e.what();
    }
    std::error_code ignored;
    if (failure.empty()) {
        std::error_code renamed;
        std::filesystem::rename(temporary, path, renamed);
        if (renamed)
            failure = "Failed to create file";
    }
    if (!failure.empty()) {
        // An error from the removal is dropped, so the caller still gets the reason the write
        // failed.
        std::filesystem::remove(temporary, ignored);
        ResetMacroState();
        return failure;
    }
    templatesChanged = true;
    return {};
}

std::string MacroBuilder::WriteBlocks(platform::File& file, const std::string& name)
{
    ByteOrderArchive ar(file, platform::Archive::Mode::Store);
    ClassLibWriter out(ar);
    if (std::string refused = CheckTableSizes(); !refused.empty())
        return refused;
    WriteGeneralBlock(out, name);
    WriteStringBlock(out);
    WriteGroupBlocks(out);
    // The strings written so far belong to the file as a whole, such as the group names the group
    // blocks refer to. Resetting here keeps them out of the first macro's string block.
    ResetMacroState();

    for (const auto& entry : entries_) {
        generatedNames_ = 0;
        current_ = entry.get();
        macroNameId_ = AddString16(entry->name);
        if (entry->collect)
            entry->collect(*this);
        // Checked once the objects are known and before anything of the macro is written.
        for (const std::string& refused : {CheckSelfContainment(*entry), entry->CheckComplexControls()})
            if (!refused.empty())
                return refused;

        // The panel goes to memory first because its block comes last, while writing it may add
        // strings, value references and the record count that the earlier blocks depend on.
        platform::MemFile panel;
        {
            ByteOrderArchive panelArchive(panel, platform::Archive::Mode::Store);
            panelArchive.SetSwap(true);
            if (entry->page)
                entry->page->WriteDialogDescriptor(*this, panelArchive);
            panelArchive.Close();
        }
        FlattenNestedMacros();
        BuildOptionRecords();
        DropMacroPlaceholders();
        ApplyOptionConditions();
        // All three calls run, left to right, before the first result is looked at.
        // CheckTableSizes has to stay last, since it measures the link and preset tables the other
        // two build.
        for (const std::string& failed : {BuildLinkDescriptors(), BuildPresetTables(), CheckTableSizes()})
            if (!failed.empty())
                return failed;

        // The string block waits until the steps above have added their texts, and precedes the
        // blocks that refer to them by id.
        WriteStringBlock(out);
        WriteMacroBlock(out);
        if (recordCount_ > 0) {
            out.BeginBlock("DBD");
            out.WriteU16(macroNameId_);
            out.WriteU32(0);
            out.WriteU16(recordCount_);
            const std::vector<std::uint8_t>& bytes = panel.Data();
            out.WriteBytes(bytes.data(), bytes.size());
            out.EndBlock();
        }
        ResetMacroState();
    }
    current_ = nullptr;
    // Resources are gathered over all the macros and written once, after the last one.
    WriteResourceBlock(out);
    out.WriteEnd();
    ar.Close();
    return {};
}

void MacroBuilder::WriteGeneralBlock(ClassLibWriter& out, const std::string& name)
{
    out.BeginBlock(generalTag);
    // The reader takes the name and the revision; the date follows for people who look.
    out.WriteU16(2);
    out.Record(kNameKind, [&] { out.WriteCountedString(name); });
    out.Record(kRevisionKind, [&] { out.WriteU32(1); });
    const std::time_t now = clock();
    std::tm utc{};
    gmtime_r(&now, &utc);
    out.Record(kDateKind, [&] {
        // The C library counts months from 0 and years from 1900, so tm_mon 0 is written as 1 and
        // tm_year 100 as 2000.
        for (int v : {utc.tm_hour, utc.tm_min, utc.tm_mday, utc.tm_mon + 1, utc.tm_year + 1900})
            out.WriteU16(static_cast<std::uint16_t>(v));
    });
    out.EndBlock();
}

void MacroBuilder::WriteStringBlock(ClassLibWriter& out)
{
    std::vector<std::pair<std::uint16_t, std::string>> table;
    table.reserve(strings_.size());
    // Ids continue from the earlier string blocks: with base_ at 40, the third text gets id 42.
    for (std::size_t i = 0; i < strings_.size(); ++i)
        table.emplace_back(static_cast<std::uint16_t>(base_ + i), strings_[i]);
    out.WriteStdBlock(1, table);
    writeCounter_ = base_ + static_cast<std::uint32_t>(strings_.size());
}

void MacroBuilder::WriteGroupBlocks(ClassLibWriter& out)
{
    // Starting with the no-group name keeps entries without a group from producing a block. Each
    // group written is added to the list, so two macros that share a new group yield one block.
    std::vector<std::string> known{MacroEntry::kNoGroup};
    if (network_.GetLibrary())
        for (const GroupRecord* group : Library().GetGroups())
            known.push_back(Library().GetString(group->NameId));
    for (const auto& entry : entries_) {
        if (std::find(known.begin(), known.end(), entry->groupName) != known.end())
            continue;
        out.BeginBlock("GROP");
        out.WriteU16(0);
        out.WriteU16(entry->groupNameId);
        out.EndBlock();
        known.push_back(entry->groupName);
    }
}

void MacroBuilder::WriteMacroBlock(ClassLibWriter& out)
{
    out.BeginBlock("MACR");
    out.WriteU32(0);
    out.WriteU16(macroNameId_);
    out.WriteU32(static_cast<std::uint32_t>(current_->revision));
    // The number of records is known only after they are written, so the count is opened here and
    // filled in by EndCount. Whatever writes a record in between must also add to count.
    out.BeginCount();
    int count = 0;
    if (current_->groupName != MacroEntry::kNoGroup)
        count += out.Record(kGroupKind, [&] { out.WriteU16(current_->groupNameId); });
    for (const ContainedInstanceRecord& object : contained_) {
        object.Write(out);
        ++count;
    }
    // Ports and connections always carry their condition markers, 0xFFFF when unconditional.
    for (const auto& port : ports_) {
        port->Write(out);
        count += 3;
    }
    for (const auto& connection : connections_) {
        connection->Write(out);
        count += 3;
    }
    for (const MacroValueSetting& setting : valueSettings_)
        count += out.Record(kValueSettingKind, [&] {
            out.WriteU32(setting.reference);
            out.WriteFloatLE(setting.value);
        });
    // Options not marked for writing are left out here, just as CheckTableSizes leaves them out of
    // its total.
    for (const MacroOptionRecord& option : optionRecords_)
        if (option.write)
            count += out.Record(kOptionRecordKind, [&] { option.record.WriteBody(out); });
    for (const auto& link : linkDescriptors_) {
        link->Write(out);
        ++count;
    }
    if (!valueTables_.empty()) {
        WriteValueTables(out);
        ++count;
    }
    out.EndCount(static_cast<std::uint16_t>(count));
    out.EndBlock();
}

void MacroBuilder::WriteValueTables(ClassLibWriter& out)
{
    ValueTableSet set;
    // The set owns its tables, so they are lent to it for the write and moved back afterwards,
    // leaving the builder's list as it was.
    set.Tables = std::move(valueTables_);
    set.Write(out);
    valueTables_ = std::move(set.Tables);
}

void MacroBuilder::WriteResourceBlock(ClassLibWriter& out)
{
    std::vector<std::uint16_t> names;
    // The names become strings before the resource block opens, because their string block must
    // come first. names[i] belongs to resources_[i].
    for (CCOMManagedResource* resource : resources_)
        names.push_back(AddString16(resource->GetName()));
    WriteStringBlock(out);
    out.BeginBlock("RES");
    out.WriteU16(static_cast<std::uint16_t>(resources_.size()));
    for (std::size_t i = 0; i < resources_.size(); ++i) {
        out.WriteU16(names[i]);
        ArchiveSection length;
        // The section is opened before the image and closed after it, since the image's length is
        // not known until its bytes are written.
        length.Begin(out.Archive());
        resources_[i]->WriteRawImage(out.Archive());
        length.End();
    }
    out.EndBlock();
}

}  // namespace korvalin
