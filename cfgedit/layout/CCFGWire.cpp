// Wires of a configuration layout.
#include "cfgedit/layout/CCFGWire.h"

#include "cfgedit/layout/CCFGObjectBox.h"
#include "diagram/CDiagramItem.h"

namespace korvalin {

// Keeps a wire's drawn colours in step with whether it makes one valid connection. A new wire
// starts with the valid colours, matching the initial Valid flag. IsValid only judges the paths
// and pins; Update stores its verdict and recolours, so it has to run after the ends change. The
// verdict is not written by Serialize, unlike the signal tag.
CCFGWire::CCFGWire()
{
    lineColour = kValidLine;
    selectionColour = kValidSelection;
}

void CCFGWire::Serialize(platform::Archive& ar)
{
    CDiagramWire::Serialize(ar);
    if (ar.IsStoring()) {
        ar << SignalLocation;
    } else {
        // The default comes first because an older file holds no tag, and reading one there would
        // consume the bytes that follow.
        SignalLocation = kNoProbePoint;
        if (diagram::DesignFileVersion(ar) >= kSignalTagVersion)
            ar >> SignalLocation;
    }
}

bool CCFGWire::IsValid() const
{
    if (paths.empty())
        return false;
    int outputs = 0;
    for (const auto& path : paths) {
        for (const diagram::CDiagramVertex* end : {path->First(), path->Last()}) {
            if (end == nullptr)
                return false;
            switch (end->GetKind()) {
            case diagram::kVertexPortEnd: {
                const auto* e = static_cast<const diagram::CDiagramPortVertex*>(end);
                const CCFGPin* pin = AsPin(e->port);
                if (!e->IsBound() || !pin)
                    return false;
                // An input pin's count includes this wire's own end, so 1 passes and 2 means the
                // pin is shared.
                if (pin->GetKind() == CCFGPin::kOutput)
                    ++outputs;
                else if (pin->GetKind() == CCFGPin::kInput && pin->wireEndCount > 1)
                    return false;
                break;
            }
            case diagram::kVertexBranch:
                break;
            default:
                return false;
            }
        }
    }
    // One path from an output to input A plus a second from a branch to input B counts one output
    // and is valid; two inputs joined together count 0 and are not.
    return outputs == 1;
}

bool CCFGWire::Update()
{
    const bool valid = IsValid();
    lineColour = valid ? kValidLine : kInvalidLine;
    selectionColour = valid ? kValidSelection : kInvalidSelection;
    const bool changed = valid != Valid;
    Valid = valid;
    return changed;
}

diagram::CDiagramWire* CCFGWire::Clone()
{
    auto* copy = new CCFGWire;
    CopyTo(*copy);
    copy->SignalLocation = kNoProbePoint;
    return copy;
}

}  // namespace korvalin
