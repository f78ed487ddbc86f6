// What the continuous and discrete control bases share: the Morph item, the overlay drawn over
// a bound control, and the framing of their descriptor records.
#include "controls/ValueControls.h"

#include "controls/cCVSDiscreteControl.h"
#include "diagram/CDiagramItem.h"
#include "gfx/DeviceContext.h"
#include "mapwin/MapMacroBuilder.h"
#include "model/ByteOrderArchive.h"
#include "platform/ModalWatch.h"
#include "uikit/MenuTable.h"
#include "values/ManagedValue.h"

namespace korvalin::controls {

// The picture is drawn last so that it lies over the background and edges, and the context is
// restored afterwards.
void DrawButtonFace(mapwin::cCVSControl& control, const mapwin::cCVSButtonAttributes& look, gfx::DeviceContext& dc)
{
    const gfx::Rect r = control.ItemRect();
    const int saved = dc.SaveState();
    control.DrawBackground(dc, r);
    control.DrawEdges(dc, r);
    look.DrawStatePicture(dc, r);
    dc.RestoreState(saved);
}

PressEnd WaitForRelease(const mapwin::cCVSControl& control)
{
    diagram::TrackSource* source = diagram::GetTrackSource();
    if (source == nullptr)
        return PressEnd::Released;
    // The watch has to stand before TrackPoints waits, because the control can go away during that
    // wait.
    platform::ModalWatch watch({&control});
    // A release always leaves its point; a wait ended as an escape leaves none.
    const bool released = !source->TrackPoints().empty();
    // Asked before the release is looked at: once the control is gone, it no longer matters how
    // the press ended.
    if (watch.Lost())
        return PressEnd::ControlGone;
    return released ? PressEnd::Released : PressEnd::Cancelled;
}

void AppendMorphItem(uikit::MenuItem& menu) { menu.items.push_back(uikit::MenuItem::Command(mapwin::kCmdMorph, "Morph")); }

void DrawBindingOverlay(mapwin::cCVSControl& control, mapwin::ManagedValueRef& binding, gfx::DeviceContext& dc)
{
    if (control.InDesignMode()) {
        gfx::Rect r = control.ItemRect();
        binding.DrawLinkMarker(dc, r);
    }
    // Done on each draw, in Design mode or not; an unbound control has nothing to subscribe.
    if (CCOMManagedAES24Link* value = binding.BoundValue())
        mapwin::SubscribeIfReported(*value);
}

bool FollowValueNotice(mapwin::cCVSControl& control, mapwin::ManagedValueRef& binding, Possession* possession,
                       PossessionNotice& notice, const std::function<void()>& readValue)
{
    switch (notice.kind) {
    case kNoticeSetValue:
    case kNoticeValueChanged:
        // Only the bound value's own notice reads the value again, while the redraw below follows
        // a set or changed notice from whatever sender.
        if (possession != nullptr && possession == binding.BoundValue())
            readValue();
        if (control.selected == 0)
            control.Invalidate();
        return true;
    case kNoticeLinkMarkerChanged:
        control.Invalidate();
        return true;
    default:
        // The qualified name bypasses virtual dispatch, so an override of OnNotify that leads here
        // is not entered again.
        return binding.ManagedValueRef::OnNotify(possession, notice);
    }
}

void CheckMarkCount(std::int16_t count, const char* what)
{
    // A count of zero passes; only negative ones throw, which ends the load before the count is
    // used.
    if (count < 0)
        throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat,
                                         std::string("Map control with a negative ") + what);
}

void WriteValueControlRecord(mapwin::cCVSControl& control, mapwin::ManagedValueRef& binding,
                             mapwin::MapMacroBuilder& builder, ByteOrderArchive& ar, const ValueControlRecord& record)
{
    ar.WriteShort(record.tag);
    RecordLength16 length;
    // The length is opened after the tag and closed after the extras, so it covers what lies
    // between but not the tag. A field added to the record belongs before the closing call.
    length.Begin(ar);
    binding.WriteMacroBinding(ar, builder);
    control.WriteDescriptorRect(ar);
    ar.WriteLong(static_cast<std::uint32_t>(record.code));
    // Without writeCount the field is left out altogether, not written as 0, so the fields after
    // it move forward.
    if (record.writeCount)
        ar.WriteShort(static_cast<std::uint16_t>(record.count));
    control.WriteDescriptorAttributes(builder, ar);
    ar.WriteLong(0);  // the empty value field of a macro item
    // Calling an empty std::function throws, so a kind without extras has to be tested for.
    if (record.extras)
        record.extras();
    builder.CountRecord();
    length.End();
}

}  // namespace korvalin::controls
