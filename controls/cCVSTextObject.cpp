/*
 * Draws a block of static text, lets it be edited in place in Design mode and carries it through
 * the design stream and the macro descriptor. The stream holds the text itself, whereas a
 * descriptor record holds only a string number, which is turned back into text through the design
 * library. Editing is split in two: EditText opens the box and returns, and EndEditText takes the
 * result when the box reports back.
 */
#include "controls/cCVSTextObject.h"

#include "classlib/PRSInfo.h"
#include "config/ProcessingObjectInstance.h"
#include "controls/cCVSInPlaceEdit.h"
#include "mapwin/MapMacroBuilder.h"
#include "model/ArchiveText.h"
#include "model/ByteOrderArchive.h"

namespace korvalin::controls {

namespace {
constexpr std::int16_t kTextRecord = 18;
}

cCVSTextObject::cCVSTextObject()
{
    SetRect({0, 0, 100, 50});
    sides = 0;
    colour = 0xFFFFFF;
    transparent = 1;
    operateDisabled = 1;
}

void cCVSTextObject::Serialize(platform::Archive& ar)
{
    cCVSControl::Serialize(ar);
    cCVSTextAttributes::Serialize(ar);
    SerializeCountedString(ar, text);
}

void cCVSTextObject::Draw(gfx::DeviceContext& dc, diagram::Point offset)
{
    gfx::Rect r;
    GetRect(r);
    const int saved = dc.SaveState();
    DrawBackground(dc, r);
    if (!text.empty())
        DrawText(dc, text, r.Inflate(-3, -3));
    // Edges come after the text so that they stay on top where the two meet.
    DrawEdges(dc, r);
    dc.RestoreState(saved);
    cCVSControl::Draw(dc, offset);
}

void cCVSTextObject::WriteDescriptorRecord(mapwin::MapMacroBuilder& builder, ByteOrderArchive& ar)
{
    ar.WriteShort(kTextRecord);
    RecordLength16 length;
    // The length counts from here to End, so every field of the record has to be written between
    // the two calls.
    length.Begin(ar);
    WriteDescriptorRect(ar);
    ar.WriteShort(builder.AddMacroString(text));
    WriteDescriptorAttributes(builder, ar);
    ar.WriteLong(0);
    builder.CountRecord();
    length.End();
}

void cCVSTextObject::ApplyDescriptor(const mapwin::DialogBoxElement& e)
{
    cCVSControl::ApplyDescriptor(e);
    cCVSTextAttributes::ApplyDescriptor(e);
    // Without a design library the present text is kept.
    if (const PRSInfo* library = GetDesignLibrary())
        text = library->GetString(static_cast<std::uint16_t>(e.stringNumber));
}

mapwin::DialogBoxElement& cCVSTextObject::FillDescriptor(mapwin::DialogBoxElement& e) const
{
    cCVSControl::FillDescriptor(e);
    return cCVSTextAttributes::FillDescriptor(e);
}

void cCVSTextObject::StoreAttributes(const mapwin::ControlPages& pages)
{
    cCVSControl::StoreAttributes(pages);
    cCVSTextAttributes::StoreFromPage(pages);
    Invalidate();
}

void cCVSTextObject::LoadAttributes(mapwin::ControlPages& pages) const
{
    cCVSControl::LoadAttributes(pages);
    cCVSTextAttributes::LoadIntoPage(pages);
}

void cCVSTextObject::EditText(gfx::Point scrollOffset)
{
    if (!InDesignMode())
        return;
    // The box ends up two pixels inside the item on each side, shifted from map to window
    // coordinates: a left edge at 10 with a horizontal scroll of 4 becomes 8.
    const gfx::Rect r = ItemRect().Inflate(-1, -1).Offset(-scrollOffset.x, -scrollOffset.y).Inflate(-1, -1);
    OpenInPlaceEdit(*this, view, text, r, kEditStyleLines, textColour,
                    [this](const std::string& typed) { EndEditText(typed); });
}

void cCVSTextObject::EndEditText(const std::string& typed)
{
    DeleteFont();
    text = typed;
    EndInPlaceEdit();  // the box goes; nothing of it is touched afterwards
    Invalidate();
}

}  // namespace korvalin::controls
