// Classes of the default library whose parameters are linked inside the class and that carry
// tables of parameter values: the link records and value tables the designer builds links
// and parameter presets from when such an object is placed.
#include "classlib/detail/DefaultParts.h"

namespace korvalin::detail {

namespace {

std::unique_ptr<LinkDescriptorRecord> Link(std::uint16_t type, bool enabled, std::vector<std::uint32_t> keys)
{
    auto link = std::make_unique<LinkDescriptorRecord>();
    link->LinkType = type;
    link->Enabled = enabled ? 1 : 0;
    link->MemberKeys = std::move(keys);
    return link;
}

std::unique_ptr<ValueTableRecord> Table(LibraryBuilder& b, const std::string& name,
                                        std::vector<std::pair<std::uint32_t, float>> pairs)
{
    auto table = std::make_unique<ValueTableRecord>();
    table->NameId = b.Text(name);
    for (auto [key, value] : pairs) {
        table->Keys.push_back(key);
        table->Values.push_back(value);
    }
    return table;
}

}  // namespace

void AddDefaultLinkedClasses(LibraryBuilder& b)
{
    // Four source buttons of which one is on, and a stereo level whose sides move together.
    ClassDescriptor& selector = b.AddClass(390, "Input Selector", "Routers");
    for (int i = 1; i <= 4; ++i)
        selector.Methods.push_back(DiscreteMethod(b, i, "Select " + std::to_string(i), 2, i == 1 ? 1 : 0));
    selector.Methods.push_back(ContinuousMethod(b, 5, "Level L", 128, -60.0, 10.0, 0.0, 2, 0.5));
    selector.Methods.push_back(ContinuousMethod(b, 6, "Level R", 128, -60.0, 10.0, 0.0, 2, 0.5));
    selector.Methods.push_back(DiscreteMethod(b, 7, "Mode", 3, 0));
    selector.LinkDescriptors.push_back(Link(2, true, {1, 2, 3, 4}));
    selector.LinkDescriptors.push_back(Link(5, false, {5, 6}));
    auto tables = std::make_unique<ValueTableSet>();
    tables->Tables.push_back(Table(b, "Input 1", {{1, 1.0f}, {2, 0.0f}, {3, 0.0f}, {4, 0.0f}, {5, 0.0f}, {6, 0.0f}}));
    tables->Tables.push_back(Table(b, "Quiet", {{5, -20.0f}, {6, -20.0f}}));
    selector.ValueTableSets.push_back(std::move(tables));
    selector.Ports.push_back(RangedPort(b, "In", false, Constant(3)));
    selector.Ports.push_back(Port(b, "Output", true));
    ClassImplementation& impl = b.AddImplementation(390, kProcessorType);
    auto use = std::make_unique<PrimitiveUseRecord>();
    use->NameId = b.Text("Selector");
    use->PrimitiveId = kPrimRouter;
    use->UseIndex = 1;
    impl.PrimitiveUses.push_back(std::move(use));
    auto out = std::make_unique<ImplementationConnectionRecord>();
    out->SourceIndex = 1;
    out->SourcePort = b.Text("Output");
    out->ClassPort = b.Text("Output");
    impl.Connections.push_back(std::move(out));

}

}  // namespace korvalin::detail
