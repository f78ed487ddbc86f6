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

/// The methods sorted by code (list order kept within a code), and an open table of where each
/// code's run starts: a value finds its method with a multiply and a probe or two.
struct PRSDescriptor::MethodIndex {
    struct Slot {
        std::int32_t code = 0;
        std::uint32_t first = 0;
        std::uint32_t count = 0;  ///< 0: an empty slot
    };

    explicit MethodIndex(const std::vector<std::unique_ptr<MethodDescriptorRecord>>& methods)
        : listed(methods.data()), listedCount(methods.size())
    {
        byCode.reserve(methods.size());
        for (const auto& method : methods)
            byCode.push_back(method.get());
        std::stable_sort(byCode.begin(), byCode.end(), [](const MethodDescriptorRecord* a, const MethodDescriptorRecord* b) {
            return a->MethodCode < b->MethodCode;
        });
        // At most half full, so that a probe ends soon at an empty slot.
        unsigned bits = 1;
        while ((std::size_t{1} << bits) < 2 * byCode.size())
            ++bits;
        shift = 32 - bits;
        slots.resize(std::size_t{1} << bits);
        for (std::size_t at = 0; at < byCode.size();) {
            std::size_t end = at + 1;
            while (end < byCode.size() && byCode[end]->MethodCode == byCode[at]->MethodCode)
                ++end;
            Slot& slot = slots[Probe(byCode[at]->MethodCode)];
            slot = {byCode[at]->MethodCode, static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(end - at)};
            at = end;
        }
    }
    bool Indexes(const std::vector<std::unique_ptr<MethodDescriptorRecord>>& methods) const
    {
        return listed == methods.data() && listedCount == methods.size();
    }
    /// The slot of the code, or the empty slot where it would go.
    std::size_t Probe(std::int32_t code) const
    {
        std::size_t at = (static_cast<std::uint32_t>(code) * 0x9E3779B1u) >> shift;
        while (slots[at].count != 0 && slots[at].code != code)
            at = (at + 1) & (slots.size() - 1);
        return at;
    }
    std::span<MethodDescriptorRecord* const> Find(std::int32_t code) const
    {
        const Slot& slot = slots[Probe(code)];
        return std::span<MethodDescriptorRecord* const>(byCode).subspan(slot.first, slot.count);
    }

    const std::unique_ptr<MethodDescriptorRecord>* listed;
    std::size_t listedCount;
    std::vector<MethodDescriptorRecord*> byCode;
    std::vector<Slot> slots;
    unsigned shift = 0;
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
