#pragma once

#include "config/ConfigurationParts.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvalin {

class CDEVProcessingObjectInstance;
class CompileGraph;

/// @brief A processing-object box of a configuration's layout and the graph-object index the
/// compiler gave it.
struct CCFGObjectBox {
    CDEVProcessingObjectInstance* Object = nullptr;
    std::int32_t GraphIndex = -1;
};

/// @brief A pin of the configuration's input or output block ("In1" ... "Channel8 Out").
struct CCFGPin {
    static constexpr int kOutputBlock = 1;
    static constexpr int kInputBlock = 2;
    int Block = kInputBlock;
    std::string Name;
    std::int32_t PinIndex = -1;
    /// 1 for a pin of the output block, 2 for one of the input block.
    int GetBlockKind() const { return Block; }
};

/// @brief A wire of the layout: from a box's port or an input pin to a box's port or an output
/// pin. The compiler writes where its signal lives into SignalLocation (processor in bits 24
/// to 31, Y address in bits 0 to 23).
struct CDiagramWire {
    std::uint32_t SignalLocation = 0;
    CCFGObjectBox* FromBox = nullptr;
    std::string FromPort;
    CCFGPin* FromPin = nullptr;
    CCFGObjectBox* ToBox = nullptr;
    std::string ToPort;
    CCFGPin* ToPin = nullptr;
};

/// @brief The least of a configuration's layout the compiler needs: its boxes, pins and wires.
/// The configuration editor fills it; tests fill it directly.
class CCFGLayoutModel {
public:
    CCFGObjectBox* AddBox(CDEVProcessingObjectInstance* object);
    CCFGPin* AddPin(int block, std::string name);
    CDiagramWire* Wire(CCFGObjectBox* from, std::string fromPort, CCFGObjectBox* to, std::string toPort);
    CDiagramWire* Wire(CCFGPin* from, CCFGObjectBox* to, std::string toPort);
    CDiagramWire* Wire(CCFGObjectBox* from, std::string fromPort, CCFGPin* to);
    CDiagramWire* Wire(CCFGPin* from, CCFGPin* to);
    /// Drops the boxes of that object and every wire touching them.
    void RemoveObject(const CDEVProcessingObjectInstance* object);

    /// Feeds the graph: every box, every pin, then every wire; false at the first connection
    /// the graph refuses.
    bool EmitConnections(CompileGraph& graph);

    /// The stored form: the diagram record with its grid settings. The boxes, blocks and wires
    /// are the configuration editor's elements and are built again from the configuration; a
    /// stored layout that holds elements is refused until that editor reads them.
    void Serialize(platform::Archive& ar) { Record.Serialize(ar, "A configuration layout"); }

    DiagramRecord Record;
    std::vector<std::unique_ptr<CCFGObjectBox>> Boxes;
    std::vector<std::unique_ptr<CCFGPin>> Pins;
    std::vector<std::unique_ptr<CDiagramWire>> Wires;
};

}  // namespace korvalin
