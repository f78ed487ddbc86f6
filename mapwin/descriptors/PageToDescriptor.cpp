/*
 * Serialises a page into descriptor records with the help of a macro builder. The caller's builder
 * is wrapped in a counter, the background is written first, and then the page's accepted controls
 * write themselves through the same wrapper, so the result is the number of CountRecord calls made
 * on the way. Element styles take a separate path, through a class library writer laid over the
 * archive.
 */
#include "mapwin/descriptors/PageToDescriptor.h"

#include "classlib/ClassLibWriter.h"
#include "images/ManagedImages.h"
#include "mapwin/cCVSControl.h"
#include "mapwin/descriptors/ElementStyle.h"
#include "mapwin/view/CCVSDataSet.h"
#include "model/ByteOrderArchive.h"

namespace korvalin::mapwin {

namespace {
// Passes every request on and counts the records the page's writers report.
class CountingBuilder : public MapMacroBuilder {
public:
    explicit CountingBuilder(MapMacroBuilder& inner) : inner_(inner) {}
    std::uint16_t MapValueNameId(CCOMManagedAES24Link& value) override { return inner_.MapValueNameId(value); }
    std::uint32_t MapValueReference(CCOMManagedAES24Link& value) override { return inner_.MapValueReference(value); }
    void CountRecord() override
    {
        // The count is taken here and still passed on, so the caller's builder sees the record
        // too.
        ++records;
        inner_.CountRecord();
    }
    std::uint16_t AddMacroString(const std::string& text) override { return inner_.AddMacroString(text); }
    void AddMacroImage(CCOMManagedResource& image) override { inner_.AddMacroImage(image); }
    void WriteElementStyle(ByteOrderArchive& ar, const DialogBoxElement& element) override
    {
        inner_.WriteElementStyle(ar, element);
    }
    ActionScriptMacroBuilder* ScriptBuilder() override { return inner_.ScriptBuilder(); }

    int records = 0;

private:
    MapMacroBuilder& inner_;
};

void WriteBackground(CCVSDataSet& page, ByteOrderArchive& ar, MapMacroBuilder& builder)
{
    // A flag that is set without a usable image resource leaves this null, and the page then falls
    // back to its solid colour, if it has one.
    auto* image = page.ImageFlag != 0 ? dynamic_cast<CCOMManagedResource*>(page.BackgroundImage()) : nullptr;
    if (image == nullptr && page.SolidColour == 0)
        return;
    ar.WriteShort(kBackgroundRecordKind);
    RecordLength16 length;
    // Begin follows the kind and End follows the body, so the kind word lies outside the span they
    // bracket.
    length.Begin(ar);
    // Tells a reader which body follows: 0 for an image's name id, 1 for a colour.
    const std::uint8_t kind = image != nullptr ? 0 : 1;
    ar.Write(&kind, 1);
    if (image != nullptr) {
        ar.WriteShort(builder.AddMacroString(image->GetName()));
        builder.AddMacroImage(*image);
    } else {
        ar.WriteLong(page.BackgroundColour);
    }
    builder.CountRecord();
    length.End();
}
}  // namespace

int WriteDialogDescriptor(CCVSDataSet& page, ByteOrderArchive& ar, MapMacroBuilder& builder)
{
    CountingBuilder counting(builder);
    WriteBackground(page, ar, counting);
    for (diagram::CDiagramItem* item : page.Container().ItemList())
        if (auto* object = dynamic_cast<cCVSControl*>(item); object && page.Container().AcceptsItem(item) != 0)
            object->WriteDescriptorRecord(counting, ar);
    return counting.records;
}

void WriteLibraryElementStyle(ByteOrderArchive& ar, const DialogBoxElement& element)
{
    ClassLibWriter out(ar);
    korvalin::WriteElementStyle(StyleOf(element), out, nullptr);
}

}  // namespace korvalin::mapwin
