/*
 * Completes a class library once its files are read and answers look-ups on its contents.
 * CompleteLoad settles duplicate macros, completes macros from the innermost outwards, offers
 * plain classes and then macros to the device types' configurations, and adds a device type with
 * id 0 that stands for the whole library. RemoveAll empties the lists and notes that a completed
 * library must be completed again after the next load. Look-ups by key walk a list in load order
 * and return the first match, as a pointer to a record the list still owns, so it lasts until that
 * record is taken out.
 */
#include "classlib/PRSInfo.h"

#include "classlib/MacroDescriptor.h"
#include "classlib/NameCounter.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <string>
#include <strings.h>
#include <unordered_map>
#include <unordered_set>

namespace korvalin {

namespace {
// Stands in when no host has given a feedback object, so feedback_ is never null and needs no
// test.
LibraryLoadFeedback& NoFeedback()
{
    static LibraryLoadFeedback none;
    return none;
}

constexpr std::uint16_t kNullText = 0;
constexpr std::uint16_t kTotalConfigurationText = 1;
}  // namespace

PRSInfo::PRSInfo() : feedback_(&NoFeedback())
{
    Strings.BeginFile();
    AddBuiltInTexts();
}

PRSInfo::~PRSInfo()
{
    RemoveAll();
}

void PRSInfo::AddBuiltInTexts()
{
    Strings.Add(kNullText, "NULL");
    Strings.Add(kTotalConfigurationText, "Total Configuration");
}

void PRSInfo::SetFeedback(LibraryLoadFeedback* feedback)
{
    feedback_ = feedback ? feedback : &NoFeedback();
}

// The macro id counter and the host hooks are left alone, so NextMacroId goes on after the last
// number and does not repeat an id.
void PRSInfo::RemoveAll()
{
    Strings.Clear();
    // The built-in texts come back at once: a reloaded library needs "Total Configuration"
    // as much as the first load did, and a text never read again must not vanish.
    AddBuiltInTexts();
    ClassList.clear();
    BoxList.clear();
    ResourceList.clear();
    GeneralInfoList.clear();
    PrimitiveList.clear();
    ProcessorList.clear();
    GroupList.clear();
    StyleList.clear();
    RegionList.clear();
    filesCutShort_.clear();
    // Worked out before completed_ is cleared. The old value goes into the result, so a second
    // RemoveAll before the next CompleteLoad does not lose the mark.
    reloadPending_ = reloadPending_ || completed_;
    completed_ = false;
}

void PRSInfo::CompleteLoad()
{
    if (completed_)
        return;  // a second all-classes device type would show every class twice
    // Both steps can take macros out of ClassList, so they must come before any pointer to a class
    // is collected or passed to a device type.
    ResolveDuplicateMacros();
    CompleteMacros();
    std::vector<const ClassDescriptor*> plain;
    for (const auto& cls : ClassList)
        if (!cls->IsMacro())
            plain.push_back(cls.get());
    for (const auto& box : BoxList)
        box->AddLibraryClassesToConfigurations(plain);
    for (const auto& cls : ClassList)
        if (cls->IsMacro())
            for (const auto& box : BoxList)
                box->AddMacroToConfigurations(static_cast<const MacroDescriptor&>(*cls));

    // Made here rather than read, so the texts are handed over: without them the name of the
    // configuration and of the pseudo device type would read as "".
    auto all = std::make_unique<ConfigurationDescriptorRecord>();
    all->SetStrings(&Strings);
    all->NameId = kTotalConfigurationText;
    for (const auto& cls : ClassList)
        if ((cls->DescriptorFlags & 1) == 0)
            all->AddUsableClass(cls->Id);
    auto box = std::make_unique<BoxDescriptorRecord>();
    box->Id = 0;
    box->SetStrings(&Strings);
    box->NameId = kTotalConfigurationText;
    box->Configurations.push_back(std::move(all));
    // Added after the loops above, so those do not offer classes to it. Id 0 is how GetBoxes tells
    // it from the others and leaves it out.
    BoxList.push_back(std::move(box));
    completed_ = true;
    reloadPending_ = false;
}

void PRSInfo::CompleteMacros()
{
    // Nesting depth of every macro, found without recursion so that no file can exhaust the
    // stack: a depth-first walk over the contained macros that finishes a macro after all it
    // contains. A macro met again while it is still open contains itself.
    constexpr int kOpen = -1, kCyclic = -2;
    // A macro not in the map has not been met yet; a positive value is the depth of a finished
    // one.
    std::unordered_map<const MacroDescriptor*, int> depth;
    std::vector<MacroDescriptor*> finished;
    // Gives null for an object of a plain class or of a class the library lacks; such an object
    // adds no depth.
    auto containedMacro = [this](const ContainedInstanceRecord& object) -> MacroDescriptor* {
        ClassDescriptor* cls = FindClass(object.ClassId);
        return cls && cls->IsMacro() ? static_cast<MacroDescriptor*>(cls) : nullptr;
    };
    for (const auto& cls : ClassList) {
        if (!cls->IsMacro() || depth.count(static_cast<MacroDescriptor*>(cls.get())))
            continue;
        std::vector<std::pair<MacroDescriptor*, std::size_t>> open{{static_cast<MacroDescriptor*>(cls.get()), 0}};
        depth[open.back().first] = kOpen;
        while (!open.empty()) {
            MacroDescriptor* macro = open.back().first;
            // The position moves on before an inner macro is pushed, so the walk resumes at the
            // next object when that macro is finished.
            std::size_t next = open.back().second++;
            if (next < macro->ContainedInstances.size()) {
                MacroDescriptor* inner = containedMacro(macro->ContainedInstances[next]);
                // A macro already in the map is not entered again, be it open or finished; this
                // ends the walk on a cycle and visits a shared macro once.
                if (inner && !depth.count(inner)) {
                    depth[inner] = kOpen;
                    open.emplace_back(inner, 0);
                }
                continue;
            }
            // A macro that holds only plain classes has depth 1. If A holds B and B holds C, then
            // C gets 1, B gets 2 and A gets 3.
            int own = 1;
            for (const ContainedInstanceRecord& object : macro->ContainedInstances)
                if (MacroDescriptor* inner = containedMacro(object)) {
                    // An open inner macro closes a cycle, and a cyclic one passes the mark
                    // outwards. If A holds B and B holds A, B finishes first, finds A open and
                    // turns cyclic, then A finds B cyclic. The test of own keeps a later object
                    // from lifting the mark again through std::max.
                    const int d = depth[inner];
                    own = d < 0 || own == kCyclic ? kCyclic : std::max(own, d + 1);
                }
            depth[macro] = own;
            finished.push_back(macro);
            open.pop_back();
        }
    }
    // Refuse what would make every question asked of the macro recurse without end.
    std::unordered_set<const ClassDescriptor*> refused;
    // A depth equal to kMaxMacroNesting is still allowed. Whatever holds a refused macro is deeper
    // or cyclic itself, so no macro left for completion contains a refused one.
    for (MacroDescriptor* macro : finished) {
        const int d = depth[macro];
        if (d != kCyclic && d <= kMaxMacroNesting)
            continue;
        refused.insert(macro);
        const std::string name = macro->GetName();
        platform::Ui().MessageBox(d == kCyclic ? "Macro '" + name + "' contains itself, directly or through other "
                                                 "macros, and cannot be used"
                                               : "Macro '" + name + "' holds macros nested more than " +
                                                     std::to_string(kMaxMacroNesting) + " deep and cannot be used",
                                  platform::kMbOk);
    }
    // The finished list has a macro after those it contains, so the inner macros are complete when
    // Complete runs on the outer one.
    for (MacroDescriptor* macro : finished)
        if (!refused.count(macro))
            macro->Complete(*this);
    // Comes last because it destroys the refused macros, to which the finished list and the
    // refused set still point.
    std::erase_if(ClassList, [&](const auto& cls) { return refused.count(cls.get()) > 0; });
}

void PRSInfo::ResolveDuplicateMacros()
{
    // One pass; only macros later in the list than the one at the cursor are compared with it.
    std::size_t at = 0;
    while (at < ClassList.size()) {
        ClassDescriptor* m = ClassList[at].get();
        std::size_t dup = at + 1;
        // Duplicates are recognised by equal name ids, not by comparing texts.
        if (m->IsMacro())
            while (dup < ClassList.size() && !(ClassList[dup]->IsMacro() && ClassList[dup]->NameId == m->NameId))
                ++dup;
        if (!m->IsMacro() || dup >= ClassList.size()) {
            ++at;
            continue;
        }
        auto& first = static_cast<MacroDescriptor&>(*m);
        auto& second = static_cast<MacroDescriptor&>(*ClassList[dup]);
        DuplicateChoice choice = chooseDuplicate_ ? chooseDuplicate_(GetString(m->NameId), first.FileName, second.FileName)
                                                  : DuplicateChoice::None;
        switch (choice) {
        case DuplicateChoice::First:  // the first is dropped; its successor is next
            ClassList.erase(ClassList.begin() + static_cast<std::ptrdiff_t>(at));
            break;
        case DuplicateChoice::Second:
            ClassList.erase(ClassList.begin() + static_cast<std::ptrdiff_t>(dup));
            ++at;
            break;
        case DuplicateChoice::None:  // both stay; the pass goes on at the later one
            at = dup;
            break;
        }
    }
}

ClassDescriptor* PRSInfo::FindClass(std::uint32_t id) const
{
    for (const auto& cls : ClassList)
        if (cls->Id == id)
            return cls.get();
    return nullptr;
}

BoxDescriptorRecord* PRSInfo::FindBox(std::uint32_t id) const
{
    for (const auto& box : BoxList)
        if (box->Id == id)
            return box.get();
    return nullptr;
}

PRSDescriptor* PRSInfo::FindDescriptor(std::uint32_t id) const
{
    // A device type wins when a class has the same id.
    if (PRSDescriptor* box = FindBox(id))
        return box;
    return FindClass(id);
}

std::vector<BoxDescriptorRecord*> PRSInfo::GetBoxes() const
{
    std::vector<BoxDescriptorRecord*> boxes;
    for (const auto& box : BoxList)
        if (box->Id != 0)
            boxes.push_back(box.get());
    return boxes;
}

std::vector<ClassDescriptor*> PRSInfo::GetClasses(bool includeMacros) const
{
    std::vector<ClassDescriptor*> classes;
    for (const auto& cls : ClassList)
        if (includeMacros || !cls->IsMacro())
            classes.push_back(cls.get());
    return classes;
}

ConfigurationDescriptorRecord* PRSInfo::FindConfiguration(const std::string& name) const
{
    // CompleteLoad appends the all-classes device type behind those already loaded, so a
    // configuration of the same name in one of them is found before its own.
    for (const auto& box : BoxList) {
        for (const auto& configuration : box->Configurations) {
            const std::string* text = Strings.Get(configuration->NameId);
            if (!text)
                return nullptr;  // a nameless configuration ends the search
            if (*text == name)
                return configuration.get();
        }
    }
    return nullptr;
}

GroupRecord* PRSInfo::FindGroup(std::uint16_t nameId) const
{
    for (const auto& group : GroupList)
        if (group->NameId == nameId)
            return group.get();
    return nullptr;
}

std::vector<GroupRecord*> PRSInfo::GetGroups() const
{
    std::vector<GroupRecord*> groups;
    for (const auto& group : GroupList)
        groups.push_back(group.get());
    return groups;
}

// Compares texts, not name ids. 0 can mean none because the ids from NextMacroId start at 0x10000.
std::uint32_t PRSInfo::FindMacroIdByName(const std::string& name) const
{
    for (const auto& cls : ClassList)
        if (cls->IsMacro() && GetString(cls->NameId) == name)
            return cls->Id;
    return 0;
}

MethodDescriptorRecord* PRSInfo::FindClassMethod(std::uint32_t classId, std::int32_t methodCode) const
{
    const ClassDescriptor* cls = FindClass(classId);
    return cls ? cls->FindMethod(methodCode) : nullptr;
}

// When the class is not found, out keeps the caller's value, so it must be set before the call.
void PRSInfo::GetMethodDefaultAsDouble(std::uint32_t classId, std::int32_t methodCode, double& out) const
{
    if (const ClassDescriptor* cls = FindClass(classId))
        cls->GetMethodDefaultAsDouble(methodCode, out, false);
}

void PRSInfo::GetMethodDefaultAsShort(std::uint32_t classId, std::int32_t methodCode, std::uint16_t& out) const
{
    if (const ClassDescriptor* cls = FindClass(classId))
        cls->GetMethodDefaultAsShort(methodCode, out, false);
}

PrimitiveRecord* PRSInfo::FindPrimitive(std::uint16_t id) const
{
    for (const auto& p : PrimitiveList)
        if (p->PrimitiveId == id)
            return p.get();
    return nullptr;
}

std::uint16_t PRSInfo::GetMaxPrimitiveId() const
{
    // An empty list gives 0; ids 3, 12 and 7 give 12.
    std::uint16_t highest = 0;
    for (const auto& p : PrimitiveList)
        highest = std::max(highest, p->PrimitiveId);
    return highest;
}

ProcessorDescriptorRecord* PRSInfo::FindProcessor(std::uint16_t nameId) const
{
    for (const auto& p : ProcessorList)
        if (p->NameId == nameId)
            return p.get();
    return nullptr;
}

std::uint16_t PRSInfo::GetFirstProcessorId() const
{
    return ProcessorList.empty() ? 0 : ProcessorList.front()->NameId;
}

ResourceDescriptorRecord* PRSInfo::FindResource(std::uint16_t nameId) const
{
    for (const auto& r : ResourceList)
        if (r->NameId == nameId)
            return r.get();
    return nullptr;
}

namespace {
// Accepts the null of a failed look-up, so callers can pass the result of FindClass or FindBox
// straight in; an index past the end gives null too.
template <class Owner>
DialogBoxDescriptorRecord* DialogAt(const Owner* owner, std::size_t index)
{
    return owner && index < owner->Dialogs.size() ? owner->Dialogs[index].get() : nullptr;
}
}  // namespace

DialogBoxDescriptorRecord* PRSInfo::GetClassDialog(std::uint32_t classId, std::size_t index) const
{
    return DialogAt(FindClass(classId), index);
}

DialogBoxDescriptorRecord* PRSInfo::GetBoxDialog(std::uint32_t boxId, std::size_t index) const
{
    return DialogAt(FindBox(boxId), index);
}

const DialogBoxRegion* PRSInfo::FindRegion(std::uint16_t regionId) const
{
    for (const auto& region : RegionList)
        if (region->RegionId == regionId)
            return region.get();
    return nullptr;
}

void PRSInfo::ResetNameCounters()
{
    DeviceNameCounter().Reset();
    ProcessingObjectNameCounter().Reset();
}

// The default serves only for a number without a text; a stored text is returned even when it is
// empty.
std::string PRSInfo::GetString(std::uint16_t number, const std::string& defaultText) const
{
    const std::string* text = Strings.Get(number);
    return text ? *text : defaultText;
}

std::vector<std::pair<std::string, std::string>> PRSInfo::FileListRows() const
{
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& info : GeneralInfoList)
        if (strcasecmp(info->Name.c_str(), "Korvalin") != 0)
            rows.emplace_back(info->Name, std::to_string(info->Version));
    return rows;
}

}  // namespace korvalin
