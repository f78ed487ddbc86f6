/*
 * Builds single records for methods, options, conditions and ports, which the callers then push
 * into the device types and classes they describe. Names go through the LibraryBuilder, and the
 * records keep only the ids it returns. Apart from the condition, which is returned by value, each
 * record comes back as a unique_ptr that the caller owns. Nothing is attached to a box or class
 * here, and arguments are stored unchecked.
 */
#include "classlib/detail/DefaultParts.h"

namespace korvalin::detail {

std::unique_ptr<MethodDescriptorRecord> ContinuousMethod(LibraryBuilder& b, std::int32_t code, const std::string& name,
                                                         std::int32_t dataType, double min, double max, double def,
                                                         std::uint16_t law, double step, std::int32_t direction)
{
    auto m = std::make_unique<ContinuousMethodDescriptorRecord>();
    m->MethodCode = code;
    m->NameId = b.Text(name);
    m->Direction = direction;
    // The record is returned through its base type, so this field is what tells a reader which
    // derived record it holds.
    m->MethodKind = MethodDescriptorRecord::kContinuous;
    m->DataType = dataType;
    m->Minimum = min, m->Maximum = max, m->Default = def, m->Step = step;
    m->Law = law;
    return m;
}

std::unique_ptr<MethodDescriptorRecord> DiscreteMethod(LibraryBuilder& b, std::int32_t code, const std::string& name,
                                                       std::uint16_t states, std::uint16_t def, std::int32_t direction)
{
    auto m = std::make_unique<DiscreteMethodDescriptorRecord>();
    m->MethodCode = code;
    m->NameId = b.Text(name);
    m->Direction = direction;
    m->MethodKind = MethodDescriptorRecord::kDiscrete;
    m->Count = states;
    // States count from 0, so the default must be below the number of states: with 2 states it is
    // 0 or 1.
    m->DefaultState = def;
    return m;
}

// The option is referred to by the id of its name, so the text must match the one given to Option.
OptionCondition When(LibraryBuilder& b, const std::string& option, std::int16_t value)
{
    return OptionCondition{b.Text(option), value};
}

std::unique_ptr<OptionDescriptorRecord> Option(LibraryBuilder& b, const std::string& name,
                                               const std::vector<std::string>& values, std::uint16_t def,
                                               std::uint16_t flags)
{
    auto o = std::make_unique<OptionDescriptorRecord>();
    o->NameId = b.Text(name);
    // One argument sets both values, so an option starts out at its default.
    o->DefaultValue = o->InitialValue = def;
    o->Flags = flags;
    // The names keep the order of the list.
    for (const std::string& v : values)
        o->ValueNames.push_back(b.Text(v));
    return o;
}

std::unique_ptr<PortDescriptorRecord> Port(LibraryBuilder& b, const std::string& name, bool output, std::int32_t type)
{
    auto p = std::make_unique<PortDescriptorRecord>();
    p->NameId = b.Text(name);
    p->PortType = type;
    p->IsOutput = output ? 1 : 0;
    return p;
}

std::unique_ptr<PortDescriptorRecord> RangedPort(LibraryBuilder& b, const std::string& prefix, bool output,
                                                 Expression last)
{
    auto p = std::make_unique<RangedPortDescriptorRecord>();
    // The number of names is fixed at 16 and does not follow `last`, which is an expression rather
    // than a plain number.
    p->NameId = b.TextRange(prefix, 16);
    p->PortType = 1;
    p->IsOutput = output ? 1 : 0;
    // Indices start at 0 while the port names start at 1: with Constant(3) as the last index, "In"
    // covers indices 0 to 3, which are In1 to In4.
    p->FirstIndex = Constant(0);
    p->LastIndex = std::move(last);
    return p;
}

}  // namespace korvalin::detail
