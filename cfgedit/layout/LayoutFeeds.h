#pragma once

// What the layout's macro feed asks of the macro builder.

#include <cstdint>
#include <string>

namespace korvalin {

class CDEVProcessingObjectInstance;

/// @brief The macro builder as the layout feeds it: object numbers, ports, string ids and the
/// connections between them.
class MacroConnectionSink {
public:
    /// Macro port kind of a configuration port block.
    static constexpr std::int32_t kBlockPort = 768;
    virtual ~MacroConnectionSink() = default;
    virtual std::int32_t AddObject(CDEVProcessingObjectInstance& object) = 0;
    /// direction 0 input, 1 output; the port's id.
    virtual std::int32_t AddPort(std::int32_t kind, std::int32_t direction, const std::string& name) = 0;
    virtual std::int32_t AddString(const std::string& text) = 0;
    /// A wire straight from an input block to an output block, which macros do not permit.
    virtual void ReportThroughConnection(std::int32_t inputPort, std::int32_t outputPort) = 0;
    virtual void AddInputConnection(std::int32_t inputPort, std::int32_t box, std::int32_t pinName,
                                    std::int32_t flag) = 0;
    virtual void AddOutputConnection(std::int32_t box, std::int32_t pinName, std::int32_t outputPort) = 0;
    virtual void AddInnerConnection(std::int32_t fromBox, std::int32_t fromPinName, std::int32_t toBox,
                                    std::int32_t toPinName) = 0;
};

}  // namespace korvalin
