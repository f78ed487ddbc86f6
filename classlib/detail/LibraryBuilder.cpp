/*
 * Gathers the records of a class library in memory and turns them into the bytes of one file. An
 * add call creates a record and hands back a reference for the caller to fill in; the builder
 * keeps ownership, and because the records sit behind pointers the references outlast later
 * additions. Names are mostly stored as positions in one shared text list, so records and texts
 * must be complete before the write, which checks the device wiring, stores the text table and
 * then emits the blocks in a fixed order.
 */
#include "classlib/detail/LibraryBuilder.h"

#include "classlib/ClassLibWriter.h"
#include "platform/File.h"

#include <stdexcept>

namespace korvalin::detail {

std::uint16_t LibraryBuilder::Text(const std::string& text)
{
    // A repeated text gets its first number back, so equal names can be compared by number, as the
    // group search in AddClass does.
    if (auto it = numbers_.find(text); it != numbers_.end())
        return it->second;
    auto number = static_cast<std::uint16_t>(texts_.size());
    texts_.push_back(text);
    numbers_.emplace(text, number);
    return number;
}

std::uint16_t LibraryBuilder::TextRange(const std::string& prefix, int count)
{
    // An existing block cannot be extended, because the number after its last text may already
    // belong to another text. A smaller count is fine: a range made for 8 also serves a request
    // for 3.
    if (auto it = ranges_.find(prefix); it != ranges_.end()) {
        if (count > it->second.second)
            throw std::logic_error("text range " + prefix + " asked to grow");
        return it->second.first;
    }
    // Each Text call in the loop appends exactly one entry, so the numbers run on without a gap:
    // with 10 texts in the table, prefix In and count 3 give In1 to In3 the numbers 10 to 12, and
    // 10 is returned.
    auto first = static_cast<std::uint16_t>(texts_.size());
    for (int i = 1; i <= count; ++i) {
        // Each text of a range must be new, or the reader would map it onto an older number
        // and the range would have a hole.
        if (numbers_.count(prefix + std::to_string(i)))
            throw std::logic_error("text range " + prefix + " overlaps a text in use");
        Text(prefix + std::to_string(i));
    }
    ranges_.emplace(prefix, std::make_pair(first, count));
    return first;
}

ProcessorDescriptorRecord& LibraryBuilder::AddProcessor(const std::string& name)
{
    processors_.push_back(std::make_unique<ProcessorDescriptorRecord>());
    processors_.back()->NameId = Text(name);
    return *processors_.back();
}

PrimitiveRecord& LibraryBuilder::AddPrimitive(std::uint16_t id, const std::string& name)
{
    primitives_.push_back(std::make_unique<PrimitiveRecord>());
    PrimitiveRecord& p = *primitives_.back();
    p.PrimitiveId = id;
    p.NameId = Text(name);
    // The alternative name starts as the same text number; a caller that wants another one
    // overwrites it.
    p.AltNameId = p.NameId;
    return p;
}

BoxDescriptorRecord& LibraryBuilder::AddBox(std::uint32_t id, const std::string& name)
{
    boxes_.push_back(std::make_unique<BoxDescriptorRecord>());
    BoxDescriptorRecord& box = *boxes_.back();
    box.Id = id;
    box.NameId = Text(name);
    box.HeaderValue = 1;
    return box;
}

ClassDescriptor& LibraryBuilder::AddClass(std::uint32_t id, const std::string& name, const std::string& group)
{
    classes_.push_back(std::make_unique<ClassDescriptor>());
    ClassDescriptor& cls = *classes_.back();
    cls.Id = id;
    cls.NameId = Text(name);
    cls.HeaderValue = 1;
    cls.GroupId = Text(group);
    // groups_ holds each text number once, in order of first use; without this search two classes
    // of one group would produce two GROP blocks.
    bool known = false;
    for (std::uint16_t g : groups_)
        known = known || g == cls.GroupId;
    if (!known)
        groups_.push_back(cls.GroupId);
    return cls;
}

ClassImplementation& LibraryBuilder::AddImplementation(std::uint32_t classId, const std::string& processor)
{
    // The class id is kept beside the implementation, whose own Id is the processor's text number.
    // Whether a class with that id exists is not checked here.
    implementations_.emplace_back(classId, std::make_unique<ClassImplementation>());
    implementations_.back().second->Id = Text(processor);
    return *implementations_.back().second;
}

ResourceDescriptorRecord& LibraryBuilder::AddResource(const std::string& name, std::vector<std::uint8_t> data)
{
    resources_.push_back(std::make_unique<ResourceDescriptorRecord>());
    resources_.back()->NameId = Text(name);
    resources_.back()->Data = std::move(data);
    return *resources_.back();
}

StyleDescriptor& LibraryBuilder::AddStyle(std::uint16_t id, const std::string& name)
{
    styles_.push_back(std::make_unique<StyleDescriptor>());
    styles_.back()->StyleId = id;
    styles_.back()->Name = name;
    return *styles_.back();
}

DialogBoxRegion& LibraryBuilder::AddRegion(const std::string& name)
{
    regions_.push_back(std::make_unique<DialogBoxRegion>());
    regions_.back()->RegionId = Text(name);
    return *regions_.back();
}

DialogBoxDescriptorRecord& LibraryBuilder::AddDialog(std::uint32_t ownerId, const std::string& name)
{
    dialogs_.push_back(std::make_unique<DialogBoxDescriptorRecord>());
    dialogs_.back()->OwnerId = ownerId;
    dialogs_.back()->NameId = Text(name);
    return *dialogs_.back();
}

MacroDescriptor& LibraryBuilder::AddMacro(const std::string& name, const std::string& group)
{
    macros_.push_back(std::make_unique<MacroDescriptor>());
    MacroDescriptor& macro = *macros_.back();
    macro.NameId = Text(name);
    macro.HeaderValue = 1;
    macro.GroupId = Text(group);
    return macro;
}

namespace {
// A device's fixed wires join two different items it contains: a wire from an item into its
// own input is a feedback loop no device is built with.
void CheckFixedWires(const BoxDescriptorRecord& box)
{
    for (const auto& descriptor : box.InstanceDescriptors)
        for (const auto& wire : descriptor->Connections) {
            // Wire ends are indexes into the items of this same descriptor: with 3 items, 2 is the
            // last that passes and 3 throws.
            const std::size_t items = descriptor->Instances.size();
            if (wire->FromObject >= items || wire->ToObject >= items)
                throw std::logic_error("device type " + std::to_string(box.Id) + " wires an item it does not contain");
            if (wire->FromObject == wire->ToObject)
                throw std::logic_error("device type " + std::to_string(box.Id) + " wires an item to its own input");
        }
}
}  // namespace

std::vector<std::uint8_t> LibraryBuilder::Write(const GeneralInfoRecord& info) const
{
    // The device types are checked before anything is stored, so a bad wire ends in an exception
    // and not in a partial file.
    for (const auto& box : boxes_)
        CheckFixedWires(*box);
    platform::MemFile file;
    ByteOrderArchive ar(file, platform::Archive::Mode::Store);
    ClassLibWriter out(ar);
    out.BeginBlock("GENR");
    info.Write(out);
    out.EndBlock();
    std::vector<std::pair<std::uint16_t, std::string>> entries;
    // Position i is the number Text handed out, which is how the ids in the records match this
    // table.
    for (std::size_t i = 0; i < texts_.size(); ++i)
        entries.emplace_back(static_cast<std::uint16_t>(i), texts_[i]);
    out.WriteStdBlock(1, entries);
    // Styles before the regions and dialogs whose elements refer to them, regions before the
    // dialogs that place them.
    for (const auto& style : styles_) {
        out.BeginBlock("STYL");
        style->WriteBlock(out);
        out.EndBlock();
    }
    for (const auto& region : regions_) {
        out.BeginBlock("RGN");
        region->Write(out, &styles_);
        out.EndBlock();
    }
    for (const auto& p : processors_) {
        out.BeginBlock("PROC");
        p->Write(out);
        out.EndBlock();
    }
    for (const auto& p : primitives_) {
        out.BeginBlock("PRIM");
        p->Write(out);
        out.EndBlock();
    }
    for (const auto& box : boxes_) {
        out.BeginBlock("BOX");
        box->Write(out);
        out.EndBlock();
        // A device type without entries gets no BOXI block. Otherwise the block follows its BOX
        // directly and starts with the id that names its owner.
        if (!box->ImplementationEntries.empty()) {
            out.BeginBlock("BOXI");
            out.WriteU32(box->Id);
            box->WriteImplementation(out);
            out.EndBlock();
        }
    }
    for (const auto& cls : classes_) {
        out.BeginBlock("CLS");
        cls->Write(out);
        out.EndBlock();
    }
    // CLSI blocks come after all the CLS blocks, not next to their own class, so the class id in
    // front is what ties them together.
    for (const auto& [classId, implementation] : implementations_) {
        out.BeginBlock("CLSI");
        out.WriteU32(classId);
        implementation->Write(out);
        out.EndBlock();
    }
    for (const auto& dialog : dialogs_) {
        out.BeginBlock("DBD");
        dialog->Write(out, &styles_);
        out.EndBlock();
    }
    // Each macro is followed by its dialogs, which name it by owner 0: the macro read last.
    for (const auto& macro : macros_) {
        out.BeginBlock("MACR");
        macro->Write(out);
        out.EndBlock();
        for (const auto& dialog : macro->Dialogs) {
            out.BeginBlock("DBD");
            dialog->Write(out, &styles_);
            out.EndBlock();
        }
    }
    // The resources share one block with their count in front, unlike the styles, classes or
    // dialogs, which get a block each; with no resources the block is left out.
    if (!resources_.empty()) {
        out.BeginBlock("RES");
        out.WriteI16(static_cast<std::int16_t>(resources_.size()));
        for (const auto& r : resources_)
            r->Write(out);
        out.EndBlock();
    }
    for (std::uint16_t group : groups_) {
        out.BeginBlock("GROP");
        out.WriteU16(0);
        out.WriteU16(group);
        out.EndBlock();
    }
    out.WriteEnd();
    ar.Close();
    return file.Detach();
}

Expression Constant(std::int32_t value)
{
    Expression e;
    e.Tokens = {{Expression::kConstant, value}};
    return e;
}

Expression Linear(std::int32_t a, std::int32_t b, std::uint16_t variable)
{
    Expression e;
    // Postfix order, operands before operators: Linear(-1, 1, v) with v = 4 reads -1 1 4 * +, so
    // the product is 4 and the sum 3. `a` goes first so that it is still waiting when '+' takes
    // the product.
    e.Tokens = {{Expression::kConstant, a},
                {Expression::kConstant, b},
                {Expression::kVariable, variable},
                {Expression::kOperator, '*'},
                {Expression::kOperator, '+'}};
    return e;
}

}  // namespace korvalin::detail
