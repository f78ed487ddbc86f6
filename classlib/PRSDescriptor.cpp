/*
 * Answers questions about a descriptor's methods, options and names, and reads and writes the
 * records that classes and boxes share. Look-ups by method code go through MethodsOfCode, which
 * uses an index sorted by code and has IndexMethods make a new one when the Methods list has
 * changed its storage or length. Queries on other keys walk their list in order. Records handed
 * out as plain pointers stay owned by the descriptor's lists. ReadCommonRecord appends to the same
 * lists that WriteCommonRecords walks.
 */
#include "classlib/PRSDescriptor.h"

#include "classlib/ClassLibReader.h"
#include "classlib/ClassLibWriter.h"
#include "classlib/StringTable.h"

#include <algorithm>

namespace korvalin {

namespace {
enum Kind : std::uint16_t {
    kMethod = 11,
    kPrsOption = 21,
    kFlags = 39,
    kPrsConditionalName = 40,
};

template <class List>
OptionDescriptorRecord* FindByName(const List& options, std::uint16_t nameId)
{
    for (const auto& option : options)
        if (option->NameId == nameId)
            return option.get();
    return nullptr;
}
}  // namespace

/// The methods sorted by code, list order kept within a code: a value finds its method's run
/// without a walk of the whole list. Small codes, which nearly every method has, find their
/// run through a table of where each code's run starts; any other code by a binary search of
/// the codes, kept beside the methods so that the search reads no method.
struct PRSDescriptor::MethodIndex {
    explicit MethodIndex(const std::vector<std::unique_ptr<MethodDescriptorRecord>>& methods)
        : listed(methods.data()), listedCount(methods.size())
    {
        byCode.reserve(methods.size());
        for (const auto& method : methods)
            byCode.push_back(method.get());
        // The sort must be stable: FindMethod and FirstApplicableMethod take the earliest listed
        // method of a code, and a plain sort could swap methods with equal codes.
        std::stable_sort(byCode.begin(), byCode.end(), [](const MethodDescriptorRecord* a, const MethodDescriptorRecord* b) {
            return a->MethodCode < b->MethodCode;
        });
        codes.reserve(byCode.size());
        for (const MethodDescriptorRecord* method : byCode)
            codes.push_back(method->MethodCode);
        // The table reaches the largest code below a bound that keeps it near the list's size.
        const std::int64_t bound = 64 + 4 * static_cast<std::int64_t>(codes.size());
        // Codes 3, 7, 7 and 500 give a bound of 64 + 4 * 4 = 80, so the reach becomes 8 and 500 is
        // left to the binary search.
        std::int64_t reach = 0;
        for (std::int32_t code : codes)
            if (code >= 0 && code < bound)
                reach = std::max<std::int64_t>(reach, code + 1);
        runStarts.resize(static_cast<std::size_t>(reach) + 1);
        // Each entry is the number of methods with a smaller code. Codes 3, 7, 7 and 500 give 0,
        // 0, 0, 0, 1, 1, 1, 1, 3: code 7 runs from 1 to 3, and code 5 from 1 to 1, which is empty.
        for (std::int64_t code = 0; code <= reach; ++code)
            runStarts[static_cast<std::size_t>(code)] = static_cast<std::uint32_t>(
                std::lower_bound(codes.begin(), codes.end(), code) - codes.begin());
    }
    // Compares address and length and reads no method, so it is cheap enough for every look-up. It
    // relies on listed methods keeping their code and place.
    bool Indexes(const std::vector<std::unique_ptr<MethodDescriptorRecord>>& methods) const
    {
        return listed == methods.data() && listedCount == methods.size();
    }
    std::span<MethodDescriptorRecord* const> Find(std::int32_t code) const
    {
        // A negative code stands far above the table's reach.
        if (const std::size_t small = static_cast<std::uint32_t>(code); small + 1 < runStarts.size())
            return {byCode.data() + runStarts[small], runStarts[small + 1] - runStarts[small]};
        const auto first = std::lower_bound(codes.begin(), codes.end(), code);
        auto last = first;
        while (last != codes.end() && *last == code)
            ++last;
        return {byCode.data() + (first - codes.begin()), static_cast<std::size_t>(last - first)};
    }

    // Serves only the comparison in Indexes and is never read through, so it may outlive the
    // storage it points to.
    const std::unique_ptr<MethodDescriptorRecord>* listed;
    std::size_t listedCount;
    std::vector<MethodDescriptorRecord*> byCode;
    std::vector<std::int32_t> codes;  ///< byCode's codes, in its order
    /// For each code from 0 below the table's reach, where its run starts in byCode; one more
    /// entry closes the last run.
    std::vector<std::uint32_t> runStarts;
};

// Defined here and not in the header because destroying methodIndexes_ needs the complete
// MethodIndex.
PRSDescriptor::PRSDescriptor() = default;
PRSDescriptor::~PRSDescriptor() = default;

const PRSDescriptor::MethodIndex& PRSDescriptor::IndexMethods() const
{
    std::lock_guard<std::mutex> lock(methodIndexLock_);
    // Tested again under the lock, since another thread may have made the index while this one
    // waited. Relaxed order is enough here because the store below happens under the same lock.
    if (const MethodIndex* index = methodIndex_.load(std::memory_order_relaxed); index && index->Indexes(Methods))
        return *index;
    // The vector may move its pointers when it grows, but the indexes themselves stay where they
    // are, so spans taken from older ones stay readable.
    methodIndexes_.push_back(std::make_unique<const MethodIndex>(Methods));
    // Release pairs with the acquire in MethodsOfCode: a thread that sees the pointer also sees
    // the finished index behind it.
    methodIndex_.store(methodIndexes_.back().get(), std::memory_order_release);
    return *methodIndexes_.back();
}

std::span<MethodDescriptorRecord* const> PRSDescriptor::MethodsOfCode(std::int32_t methodCode) const
{
    const MethodIndex* index = methodIndex_.load(std::memory_order_acquire);
    return (index && index->Indexes(Methods) ? *index : IndexMethods()).Find(methodCode);
}

MethodDescriptorRecord* PRSDescriptor::FirstApplicableMethod(std::int32_t methodCode, const OptionSettings& settings) const
{
    // Several methods can share a code under different conditions; the first in list order that
    // the settings allow is taken.
    for (MethodDescriptorRecord* method : MethodsOfCode(methodCode))
        if (settings.IsApplicable(*method))
            return method;
    return nullptr;
}

std::string PRSDescriptor::Text(std::uint16_t number) const
{
    const std::string* text = strings_ ? strings_->Get(number) : nullptr;
    return text ? *text : std::string();
}

std::vector<std::unique_ptr<CValuePacket>> PRSDescriptor::CollectValuePackets() const
{
    std::vector<std::unique_ptr<CValuePacket>> packets;
    for (const auto& m : Methods) {
        if (m->Direction != kMethodInput)
            continue;
        if (auto packet = m->MakeValuePacket()) {
            packet->Group = 0;
            packets.push_back(std::move(packet));
        }
    }
    return packets;
}

std::vector<MethodDescriptorRecord*> PRSDescriptor::GetMethods() const
{
    std::vector<MethodDescriptorRecord*> methods;
    methods.reserve(Methods.size());
    for (const auto& m : Methods)
        methods.push_back(m.get());
    return methods;
}

// Takes the first listed method whatever its condition; FirstApplicableMethod is the one that
// heeds the settings.
MethodDescriptorRecord* PRSDescriptor::FindMethod(std::int32_t methodCode) const
{
    const std::span<MethodDescriptorRecord* const> methods = MethodsOfCode(methodCode);
    return methods.empty() ? nullptr : methods.front();
}

std::vector<MethodDescriptorRecord*> PRSDescriptor::GetMethodsWithCode(std::int32_t methodCode) const
{
    const std::span<MethodDescriptorRecord* const> methods = MethodsOfCode(methodCode);
    return {methods.begin(), methods.end()};
}

std::vector<StringIdRecord*> PRSDescriptor::GetConditionalNames() const
{
    std::vector<StringIdRecord*> names;
    for (const auto& n : ConditionalNames)
        names.push_back(n.get());
    return names;
}

std::vector<std::unique_ptr<CDEVOptionSetting>> PRSDescriptor::MakeOptionSettings(const PRSDescriptor* deviceType) const
{
    std::vector<std::unique_ptr<CDEVOptionSetting>> settings;
    // The text comes from this descriptor's own string table, also for an option taken from the
    // device type.
    auto add = [&](const OptionDescriptorRecord& option) {
        auto s = std::make_unique<CDEVOptionSetting>();
        s->Id = option.NameId;
        s->Value = option.InitialValue;
        s->Name = Text(option.NameId);
        settings.push_back(std::move(s));
    };
    for (const auto& option : Options)
        add(*option);
    if (deviceType)
        for (std::uint16_t name : OptionNames)
            if (const OptionDescriptorRecord* keyed = deviceType->FindKeyedOption(name))
                add(*keyed);
    return settings;
}

std::vector<MethodDescriptorRecord*> PRSDescriptor::GetMethodsWithCondition(std::uint16_t option,
                                                                             std::int16_t value) const
{
    std::vector<MethodDescriptorRecord*> methods;
    for (const auto& m : Methods)
        if (m->ConditionOption() == option && m->ConditionValue() == value)
            methods.push_back(m.get());
    return methods;
}

std::string PRSDescriptor::GetName() const
{
    return Text(NameId);
}

OptionDescriptorRecord* PRSDescriptor::FindOption(std::uint16_t nameId) const
{
    return FindByName(Options, nameId);
}

OptionDescriptorRecord* PRSDescriptor::FindKeyedOption(std::uint16_t nameId) const
{
    return FindByName(KeyedOptions, nameId);
}

// All bits of the mask must be set: 6 matches flags 7 but not flags 4. A mask of 0 matches the
// first option.
OptionDescriptorRecord* PRSDescriptor::FindOptionByMask(std::uint16_t mask) const
{
    for (const auto& option : Options)
        if ((option->Flags & mask) == mask)
            return option.get();
    return nullptr;
}

bool PRSDescriptor::ReadCommonRecord(std::uint16_t kind, ClassLibReader& in)
{
    switch (kind) {
    case kMethod:
        Methods.push_back(MethodDescriptorRecord::ReadMethod(in));
        return true;
    case kMethodGroupKind: {
        // The condition is taken from the reader's state when the record is made, so a condition
        // marker must have been handled before the record it encloses.
        auto group = std::make_unique<MethodGroupRecord>(in.CurrentCondition());
        group->Read(in);
        MethodGroups.push_back(std::move(group));
        return true;
    }
    case kPrsOption: {
        auto option = std::make_unique<OptionDescriptorRecord>();
        option->Read(in);
        Options.push_back(std::move(option));
        return true;
    }
    case kFlags:
        DescriptorFlags = in.ReadU16();
        return true;
    case kPrsConditionalName: {
        auto name = std::make_unique<StringIdRecord>(in.CurrentCondition());
        name->Read(in);
        ConditionalNames.push_back(std::move(name));
        return true;
    }
    // The marker reader's answer is passed on, so a kind that it does not take either comes back
    // to the caller as false.
    default:
        return ReadConditionMarker(kind, in);
    }
}

int PRSDescriptor::WriteCommonRecords(ClassLibWriter& out) const
{
    // Counts records for the return value, starting with the flags record; a record with a
    // condition counts three, for its start, itself and its end. Two options, three methods and
    // one conditional name give 1 + 2 + 9 + 3 = 15.
    int count = 1;
    out.BeginRecord(kFlags);
    out.WriteU16(DescriptorFlags);
    out.EndRecord();
    for (const auto& option : Options) {
        out.BeginRecord(kPrsOption);
        option->Write(out);
        out.EndRecord();
        ++count;
    }
    for (const auto& m : Methods) {
        m->WriteConditionStart(out);
        out.BeginRecord(kMethod);
        m->Write(out);
        out.EndRecord();
        PRSRecord::WriteConditionEnd(out);
        count += 3;
    }
    for (const auto& g : MethodGroups) {
        g->WriteConditionStart(out);
        g->Write(out);
        PRSRecord::WriteConditionEnd(out);
        count += 3;
    }
    for (const auto& n : ConditionalNames) {
        n->WriteConditionStart(out);
        out.BeginRecord(kPrsConditionalName);
        n->Write(out);
        out.EndRecord();
        PRSRecord::WriteConditionEnd(out);
        count += 3;
    }
    return count;
}

}  // namespace korvalin
