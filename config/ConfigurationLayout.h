#pragma once

// What a configuration and its compiler ask of the configuration's layout. The layout itself
// (boxes, port blocks, wires on the diagram framework) is the configuration editor's; it
// installs a factory, and every configuration made afterwards owns one of its layouts.

#include "config/ConfigurationParts.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace korvalin {

class CDEVConfigurationInstance;
class CDEVProcessingObjectInstance;
class CompileGraph;
class Possession;

/// @brief Where a wire's signal lives after a compile: a number in the low 24 bits and a kind
/// in the top byte (processor, or 0x02 for a signal with no probe point). Every connection
/// the graph makes keeps the tag of the wire it came from, and the compiler writes it.
struct CCFGSignalTag {
    static constexpr std::uint32_t kNoProbePoint = 0x02000000;
    std::uint32_t SignalLocation = kNoProbePoint;
};

/// @brief A configuration's layout as the configuration, the design file and the compiler see
/// it.
class CCFGLayout {
public:
    virtual ~CCFGLayout() = default;
    /// The layout's record inside the configuration's record.
    virtual void Serialize(platform::Archive& ar) = 0;
    /// Feeds the graph every box, every pin of the port blocks and every connection; false at
    /// the first connection the graph refuses.
    virtual bool EmitConnections(CompileGraph& graph) = 0;
    /// After a design is read: the boxes find their objects by path text (`find`), their pins
    /// are made and the stored wires bind to them.
    virtual void ResolveObjects(const std::function<Possession*(const std::string&)>& find) = 0;
    /// The object left the configuration: its boxes go and the wire ends on them come free.
    virtual void RemoveObject(const CDEVProcessingObjectInstance* object) = 0;
};

/// @brief The layout of a program without the configuration editor: the diagram record alone,
/// and a stored layout holding elements is refused with a clear message.
class CCFGRecordOnlyLayout final : public CCFGLayout {
public:
    void Serialize(platform::Archive& ar) override { Record.Serialize(ar, "A configuration layout"); }
    bool EmitConnections(CompileGraph&) override { return true; }
    void ResolveObjects(const std::function<Possession*(const std::string&)>&) override {}
    void RemoveObject(const CDEVProcessingObjectInstance*) override {}

    DiagramRecord Record;
};

using CCFGLayoutFactory = std::function<std::unique_ptr<CCFGLayout>(CDEVConfigurationInstance&)>;
/// Installs the maker of every configuration's layout (the configuration editor's); none
/// restores the record-only layout.
void SetConfigurationLayoutFactory(CCFGLayoutFactory factory);
std::unique_ptr<CCFGLayout> MakeConfigurationLayout(CDEVConfigurationInstance& configuration);

}  // namespace korvalin
