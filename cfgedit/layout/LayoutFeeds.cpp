// The layout's connections as the compiler and the macro writer read them.
#include "cfgedit/layout/LayoutFeeds.h"

#include "cfgedit/layout/CCFGLayoutModel.h"
#include "config/CompileGraph.h"

namespace korvalin {

namespace {

/// One end of a wire on a pin: the pin, the element it belongs to and its 1-based position.
struct PinEnd {
    const CCFGPin* pin = nullptr;
    diagram::CDiagramItem* item = nullptr;
    int position = 0;
};

/// The wire's pin ends, outputs and inputs apart.
void CollectPinEnds(const diagram::CDiagramWire& wire, std::vector<PinEnd>& outputs, std::vector<PinEnd>& inputs)
{
    // Ends that are unbound, or sit on a port that is no layout pin, are dropped without an error,
    // so a half-connected wire just yields fewer pairs.
    diagram::VertexList ends;
    wire.CollectVerticesOfKind(ends, diagram::kVertexPortEnd);
    for (diagram::CDiagramVertex* v : ends) {
        auto* e = static_cast<diagram::CDiagramPortVertex*>(v);
        const CCFGPin* pin = e->IsBound() ? AsPin(e->port) : nullptr;
        if (!pin)
            continue;
        PinEnd end{pin, e->item, e->item->IndexOfPort(e->port)};
        if (pin->GetKind() == CCFGPin::kOutput)
            outputs.push_back(end);
        else if (pin->GetKind() == CCFGPin::kInput)
            inputs.push_back(end);
    }
}

/// Calls `each` for every output end against every input end of every wire, in wire order;
/// stops at the first false.
template <class Each>
bool ForEachConnection(diagram::CDiagramModel& model, Each each)
{
    // Validity is not consulted here: a wire with one output and two inputs gives two calls, one
    // with two outputs and one input also gives two, and one lacking either side gives none.
    for (diagram::CDiagramWire* wire : model.WireList()) {
        std::vector<PinEnd> outputs, inputs;
        CollectPinEnds(*wire, outputs, inputs);
        for (const PinEnd& from : outputs)
            for (const PinEnd& to : inputs)
                if (!each(*static_cast<CCFGWire*>(wire), from, to))
                    return false;
    }
    return true;
}

std::int32_t BlockPinIndex(const PinEnd& end)
{
    // The cast is unchecked, so callers must first establish that the end lies on a port block.
    // Position 1 reads indexes[0]; position 0 wraps to a huge unsigned value, fails the range test
    // and gives -1.
    const auto& indexes = static_cast<CCFGPortBlock*>(end.item)->CompilePinIndexes;
    const auto at = static_cast<std::size_t>(end.position - 1);
    return at < indexes.size() ? indexes[at] : -1;
}

}  // namespace

// Works in two passes: boxes and block pins are entered in the graph first and keep the indexes
// they get, then the wires are turned into connections that refer to those indexes. A refused pin
// or connection ends the work with false.
bool CCFGLayoutModel::EmitConnections(CompileGraph& graph)
{
    for (CCFGObjectBox* box : Boxes())
        box->GraphIndex = graph.AddObject(box->GetObject());
    for (diagram::CDiagramItem* item : ItemList()) {
        if (!IsPortBlock(item))
            continue;
        auto* block = static_cast<CCFGPortBlock*>(item);
        // The list survives from one run to the next, and stale entries at its front would shift
        // the lookup by position.
        block->CompilePinIndexes.clear();
        for (const auto& port : block->ports) {
            const CCFGPin* pin = AsPin(port.get());
            // A port that is no pin is still added, with an empty name, so that entry n - 1 keeps
            // belonging to port n.
            const std::int32_t index =
                graph.AddPin(block->GetKind() == CCFGOutputBlock::kKind, pin ? pin->Name : std::string{});
            if (index < 0)
                return false;
            block->CompilePinIndexes.push_back(index);
        }
    }
    return ForEachConnection(*this, [&](CCFGWire& wire, const PinEnd& from, const PinEnd& to) {
        const bool fromBox = IsObjectBox(from.item);
        const bool toBox = IsObjectBox(to.item);
        // The source side is tested against the input block because its pins act as outputs inside
        // the layout; the output block is likewise a destination.
        const bool fromBlock = from.item->GetKind() == CCFGInputBlock::kKind;
        const bool toBlock = to.item->GetKind() == CCFGOutputBlock::kKind;
        if (fromBlock && toBlock)
            return graph.ConnectPinToPin(&wire, BlockPinIndex(from), BlockPinIndex(to));
        if (fromBlock && toBox)
            return graph.ConnectPinToObject(&wire, BlockPinIndex(from), static_cast<CCFGObjectBox*>(to.item)->GraphIndex,
                                            to.pin->Name);
        if (fromBox && toBlock)
            return graph.ConnectObjectToPin(&wire, static_cast<CCFGObjectBox*>(from.item)->GraphIndex, from.pin->Name,
                                            BlockPinIndex(to));
        if (fromBox && toBox)
            return graph.ConnectObjectToObject(&wire, static_cast<CCFGObjectBox*>(from.item)->GraphIndex,
                                               from.pin->Name, static_cast<CCFGObjectBox*>(to.item)->GraphIndex,
                                               to.pin->Name);
        // A pair of any other element kinds is passed over and does not fail the run.
        return true;
    });
}

// Numbers are handed out to all boxes and blocks before any wire is looked at, since a wire may
// lead to an element later in the list. A box without an object carries -1 into its connections.
void CCFGLayoutModel::EmitMacroConnections(MacroConnectionSink& builder)
{
    for (diagram::CDiagramItem* item : ItemList()) {
        if (IsObjectBox(item)) {
            static_cast<CCFGObjectBox*>(item)->AssignMacroNumber(builder);
        } else if (IsPortBlock(item)) {
            // A block is one macro port, named by its first pin.
            auto* block = static_cast<CCFGPortBlock*>(item);
            const CCFGPin* first = block->ports.empty() ? nullptr : AsPin(block->ports.front().get());
            // Wires on different pins of one block therefore share this id, whereas
            // EmitConnections gives each pin an index of its own.
            block->MacroPortId = builder.AddPort(MacroConnectionSink::kBlockPort,
                                                 block->GetKind() == CCFGOutputBlock::kKind ? 1 : 0,
                                                 first ? first->Name : std::string{});
        }
    }
    ForEachConnection(*this, [&](CCFGWire&, const PinEnd& from, const PinEnd& to) {
        const bool fromBox = IsObjectBox(from.item);
        const bool toBox = IsObjectBox(to.item);
        const bool fromBlock = from.item->GetKind() == CCFGInputBlock::kKind;
        const bool toBlock = to.item->GetKind() == CCFGOutputBlock::kKind;
        // Both helpers cast without a check, so they may be called only in a branch that has
        // tested the kind of that end.
        auto port = [](const PinEnd& end) { return static_cast<CCFGPortBlock*>(end.item)->MacroPortId; };
        auto number = [](const PinEnd& end) { return static_cast<CCFGObjectBox*>(end.item)->MacroNumber; };
        if (fromBlock && toBlock)
            builder.ReportThroughConnection(port(from), port(to));
        else if (fromBlock && toBox)
            builder.AddInputConnection(port(from), number(to), builder.AddString(to.pin->Name), 1);
        else if (fromBox && toBlock)
            builder.AddOutputConnection(number(from), builder.AddString(from.pin->Name), port(to));
        else if (fromBox && toBox) {
            // Taken in a statement of its own because C++ leaves the evaluation order of arguments
            // open; this way the output's name is always added before the input's.
            const std::int32_t fromName = builder.AddString(from.pin->Name);
            builder.AddInnerConnection(number(from), fromName, number(to), builder.AddString(to.pin->Name));
        }
        // Nothing stops this walk early, so its result is not used.
        return true;
    });
}

}  // namespace korvalin
