/*
 * Shows a bound continuous value as text and renews its subscription from the drawing code, while
 * the stream and the property pages are put together from the control's part and the text part.
 */
#include "controls/cCVSTextMeter.h"

#include "model/ArchiveText.h"
#include "values/ManagedValue.h"

namespace korvalin::controls {

cCVSTextMeter::cCVSTextMeter() { SetRect({0, 0, 50, 20}); }

void cCVSTextMeter::Serialize(platform::Archive& ar)
{
    cCVSContinuousControl::Serialize(ar);
    cCVSTextAttributes::Serialize(ar);
    SerializeCountedString(ar, layout);
}

void cCVSTextMeter::Draw(gfx::DeviceContext& dc, diagram::Point offset)
{
    DrawFace(dc, true);
    cCVSControl::Draw(dc, offset);
    // An unbound meter still draws its face but subscribes to nothing.
    if (CCOMManagedAES24Link* bound = BoundValue())
        mapwin::SubscribeIfReported(*bound);
}

void cCVSTextMeter::StoreAttributes(const mapwin::ControlPages& pages)
{
    cCVSControl::StoreAttributes(pages);
    StoreTextPages(pages);
}

void cCVSTextMeter::LoadAttributes(mapwin::ControlPages& pages) const
{
    cCVSControl::LoadAttributes(pages);
    LoadTextPages(pages);
}

}  // namespace korvalin::controls
