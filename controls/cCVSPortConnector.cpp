/*
 * Builds, stores and draws a labelled box carrying one port. Label and kind are set first,
 * MakePort builds the port from them, and SetRect then puts that port on its edge and passes the
 * change to the owner, if there is one. Loading follows the same order after checking the kind.
 */
#include "controls/cCVSPortConnector.h"

#include "diagram/CDiagramModel.h"
#include "gfx/DeviceContext.h"
#include "mapwin/cCVSWire.h"
#include "platform/Archive.h"

namespace korvalin::controls {

namespace {
constexpr int kConnectorPortHandle = 8;
constexpr int kPortStartY = 10;

// Kinds 1 and 4 go on the left edge; of the other port kinds, 2 and 5 go on the right.
bool IsInputKind(int kind) { return kind == 1 || kind == 4; }
bool IsPortKind(int kind) { return kind == 1 || kind == 2 || kind == 4 || kind == 5; }
}  // namespace

cCVSPortConnector::cCVSPortConnector()
{
    horizontalAlignment = mapwin::kAlignCentre;
    copyable = 0;
}

cCVSPortConnector::cCVSPortConnector(int kind, std::string portLabel, gfx::Size labelSize) : cCVSPortConnector()
{
    portKind = kind;
    label = std::move(portLabel);
    MakePort();
    // SetRect must follow MakePort, which creates the port at x offset 0. With kind 2 and a label
    // 40 wide, the box is 48 wide and the port moves to 48.
    SetRect({0, 0, labelSize.cx + kConnectorPortHandle, labelSize.cy});
}

cCVSPortConnector* cCVSPortConnector::ForPort(int kind, const std::string& portLabel,
                                              const mapwin::TextMeasure& measure)
{
    // The label is measured in the connector's own font, so the object has to exist before its
    // size is known. Without a measure the box is 8 wide and 0 high.
    auto* connector = new cCVSPortConnector(kind, portLabel, {});
    const gfx::Size size = measure ? measure(portLabel, connector->font) : gfx::Size{};
    connector->SetRect({0, 0, size.cx + kConnectorPortHandle, size.cy});
    return connector;
}

cCVSPortConnector::cCVSPortConnector(cCVSPortConnector& source)
    : cCVSAttributeBase(source), cCVSControl(source), cCVSTextAttributes(source), label(source.label),
      portKind(source.portKind)
{
    copyable = 0;
}

void cCVSPortConnector::MakePort()
{
    // Clearing first keeps a reload from leaving two ports. A kind other than 1, 2, 4 or 5 ends
    // with none.
    ports.clear();
    if (IsPortKind(portKind))
        AddPort(new mapwin::cCVSPort(0, kPortStartY, portKind, label));
}

void cCVSPortConnector::Serialize(platform::Archive& ar)
{
    cCVSControl::Serialize(ar);
    cCVSTextAttributes::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteString(label);
        ar << portKind;
        return;
    }
    label = ar.ReadString();
    ar >> portKind;
    if (!IsPortKind(portKind))
        throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat, "Port connector of an unknown kind");
    MakePort();
    // The rectangle is unchanged, but the port just made still needs its offset from it.
    SetRect(ItemRect());
}

void cCVSPortConnector::SetRect(const gfx::Rect& r)
{
    cCVSControl::SetRect(r);
    for (auto& port : ports)
        port->xOffset = IsInputKind(portKind) ? 0 : r.Width();
    if (owner != nullptr)
        owner->UpdatePortPositions(this);
}

void cCVSPortConnector::Draw(gfx::DeviceContext& dc, diagram::Point offset)
{
    const gfx::Rect r = ItemRect();
    const int saved = dc.SaveState();
    DrawBackground(dc, r);
    DrawEdges(dc, r);
    DrawText(dc, label, r);
    dc.RestoreState(saved);
    cCVSControl::Draw(dc, offset);
}

void cCVSPortConnector::LoadAttributes(mapwin::ControlPages& pages) const
{
    cCVSControl::LoadAttributes(pages);
    cCVSTextAttributes::LoadIntoPage(pages);
}

void cCVSPortConnector::StoreAttributes(const mapwin::ControlPages& pages)
{
    cCVSControl::StoreAttributes(pages);
    cCVSTextAttributes::StoreFromPage(pages);
    Invalidate();
}

}  // namespace korvalin::controls
