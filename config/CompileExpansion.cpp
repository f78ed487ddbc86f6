// A processing object expands itself into the primitives and connections of its class
// implementation.
#include "classlib/CPRSException.h"
#include "classlib/ClassDescriptor.h"
#include "classlib/ConfigurationDescriptorRecord.h"
#include "classlib/PRSInfo.h"
#include "config/CompileGraph.h"
#include "config/ConfigurationInstance.h"
#include "config/ProcessingObjectInstance.h"

namespace korvalin {

bool CDEVProcessingObjectInstance::ExpandIntoCompileGraph(CompileGraph& graph, GraphObject& object)
{
    ClassDescriptor* cls = GetClass();
    if (!cls || !graph.Library)
        return false;
    const ClassImplementation* chosen = nullptr;
    const ConfigurationDescriptorRecord* descriptor =
        graph.Configuration ? graph.Configuration->ConfigurationDescriptor : nullptr;
    for (ClassImplementation* implementation : cls->GetImplementations())
        if (!chosen || (descriptor && implementation->FitsConfiguration(descriptor->Primitives))) {
            const bool fits = !descriptor || implementation->FitsConfiguration(descriptor->Primitives);
            chosen = implementation;
            if (fits)
                break;
        }
    // A macro has no implementation of its own: it answers for its contained objects under the
    // library's processor. A plain class without implementation places nothing.
    const std::uint16_t implementationId = chosen ? chosen->Id : graph.Library->GetFirstProcessorId();
    try {
        for (PrimitiveUseRecord* use : cls->GetPrimitiveEntries(implementationId))
            if (IsApplicable(*use) && graph.AddPrimitiveInstance(&object, *use) < 0)
                return false;
        for (const auto& c : cls->GetExpandedConnections(implementationId)) {
            if (!IsApplicable(*c))
                continue;
            const std::string sourcePort = graph.Library->GetString(c->SourcePort);
            const auto compensate = static_cast<std::uint8_t>(c->Compensate != 0);
            CompileGraph::Expanded result = CompileGraph::Expanded::NoEnd;
            if (c->ToElement) {
                result = graph.ConnectPrimitiveToPrimitive(
                    &object, c->SourceKey, c->SourceIndex, sourcePort, c->TargetKey, c->TargetIndex,
                    graph.Library->GetString(c->TargetPort), compensate);
            } else {
                const std::string classPort = graph.Library->GetString(c->ClassPort);
                bool isInput = false;
                for (const auto& in : object.Inputs)
                    isInput = isInput || in->Name == classPort;
                result = isInput ? graph.ConnectObjectPortToPrimitive(&object, classPort, c->SourceKey,
                                                                      c->SourceIndex, sourcePort, compensate)
                                 : graph.ConnectPrimitiveToObjectPort(&object, c->SourceKey, c->SourceIndex,
                                                                      sourcePort, classPort, compensate);
            }
            // A connection to a port the options switched off has no end: it is left out. One
            // the graph refused (the user was told why) ends the compile.
            if (result == CompileGraph::Expanded::Refused)
                return false;
        }
    } catch (const CPRSException&) {
        graph.FailureText = "The class library cannot evaluate the implementation of class \"" +
                            graph.Library->GetString(cls->NameId) + "\"";
        return false;
    }
    return true;
}

}  // namespace korvalin
