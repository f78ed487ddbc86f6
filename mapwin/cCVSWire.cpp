/*
 * Checks a map wire by the kinds of ports at the ends of its paths and picks the colours it is
 * drawn in, and copies a wire together with the result of that check.
 */
#include "mapwin/cCVSWire.h"

namespace korvalin::mapwin {

diagram::CDiagramWire* cCVSWire::Clone()
{
    auto* copy = new cCVSWire;
    CopyTo(*copy);
    copy->valid = valid;
    copy->validLine = validLine;
    copy->validSelection = validSelection;
    return copy;
}

bool cCVSWire::UpdateColours()
{
    // Slots 1 to 5 count ends by port kind and slot 0 stays unused; an end without such a port
    // counts as loose.
    int byKind[6] = {};
    int loose = 0;
    int pathCount = 0;
    for (const auto& path : paths) {
        if (path->VertexCount() == 0)
            continue;  // a path without vertices has no ends
        ++pathCount;
        for (const diagram::CDiagramVertex* end : {path->First(), path->Last()}) {
            const auto* portEnd = dynamic_cast<const diagram::CDiagramPortVertex*>(end);
            const auto* port = portEnd ? dynamic_cast<const cCVSPort*>(portEnd->port) : nullptr;
            if (port != nullptr && port->kind >= 1 && port->kind <= 5)
                ++byKind[port->kind];
            else
                ++loose;
        }
    }
    const bool crossMap = byKind[4] + byKind[5] > 0;
    if (!crossMap) {
        validLine = 0;
        validSelection = 0x808080;
    } else if (byKind[4] > 1 || byKind[5] > 1) {
        validLine = kInvalidLine;
        validSelection = kInvalidSelection;
    } else {
        validLine = 0x8000;
        validSelection = 0xC000;
    }
    // Ends of kinds 1 and 2 pass, two of kind 2 fail. A cross-map wire must be one path with both
    // ends on kinds 4 or 5, so 4 with 5 passes and 4 with a loose end fails.
    bool ok = byKind[2] < 2;
    if (crossMap && (pathCount > 1 || loose > 0 || byKind[1] + byKind[2] > 0))
        ok = false;
    lineColour = ok ? validLine : kInvalidLine;
    selectionColour = ok ? validSelection : kInvalidSelection;
    const bool changed = (valid != 0) != ok;
    valid = ok ? 1 : 0;
    return changed;
}

}  // namespace korvalin::mapwin
