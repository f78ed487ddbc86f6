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
/// with a binary search instead of a walk of the whole list.
struct PRSDescriptor::MethodIndex {
    explicit MethodIndex(const std::vector<std::unique_ptr<MethodDescriptorRecord>>& methods)
        : listed(methods.data()), listedCount(methods.size())
    {
        byCode.reserve(methods.size());
        for (const auto& method : methods)
            byCode.push_back(method.get());
        std::stable_sort(byCode.begin(), byCode.end(), ByCode{});
    }
    bool Indexes(const std::vector<std::unique_ptr<MethodDescriptorRecord>>& methods) const
    {
        return listed == methods.data() && listedCount == methods.size();
    }
    std::span<MethodDescriptorRecord* const> Find(std::int32_t code) const
    {
        const auto [first, last] = std::equal_range(byCode.begin(), byCode.end(), code, ByCode{});
        return {first, last};
    }

    struct ByCode {
        bool operator()(const MethodDescriptorRecord* a, const MethodDescriptorRecord* b) const { return a->MethodCode < b->MethodCode; }
        bool operator()(const MethodDescriptorRecord* a, std::int32_t code) const { return a->MethodCode < code; }
        bool operator()(std::int32_t code, const MethodDescriptorRecord* b) const { return code < b->MethodCode; }
    };

    const std::unique_ptr<MethodDescriptorRecord>* listed;
    std::size_t listedCount;
    std::vector<MethodDescriptorRecord*> byCode;
};

PRSDescriptor::PRSDescriptor() = default;
PRSDescriptor::~PRSDescriptor() = default;

const PRSDescriptor::MethodIndex& PRSDescriptor::IndexMethods() const
{
    std::lock_guard<std::mutex> lock(methodIndexLock_);
    if (const MethodIndex* index = methodIndex_.load(std::memory_order_relaxed); index && index->Indexes(Methods))
        return *index;
    methodIndexes_.push_back(std::make_unique<const MethodIndex>(Methods));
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
    default:
        return ReadConditionMarker(kind, in);
    }
}

int PRSDescriptor::WriteCommonRecords(ClassLibWriter& out) const
{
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
