/*
 * Reads and writes the dialog boxes of a class library and expands the regions they place. A
 * dialog is a counted list of sub-records; the record kind decides which element class is made,
 * and that object then reads its own body. Placing a region adds shifted clones of its elements to
 * the dialog's list, while the placement itself is kept, so writing emits the placement and leaves
 * the clones out. Named styles and regions are looked up in the library during reading, so both
 * must be loaded before a dialog that uses them.
 */
#include "classlib/DialogBoxDescriptor.h"

#include "classlib/CPRSException.h"
#include "classlib/ClassLibWriter.h"
#include "classlib/PRSInfo.h"

namespace korvalin {

namespace {
constexpr const char* kDialogBoxModule = "DialogBoxDescriptor";

// Copies the element at its full type, so the fields of the derived class come along, then puts
// `current` in place of the condition it was read under. IntList starts empty in the copy, while
// FloatList is kept.
template <class Element>
std::unique_ptr<DialogBoxElement> CloneAs(const Element& element, const OptionCondition& current)
{
    auto copy = std::make_unique<Element>(element);
    copy->Condition = current;
    copy->IntList.clear();
    return copy;
}

// Reads `count` entry sub-records (kind 4), handing each to `read`; entries are taken as they
// are read, so a count larger than the file holds ends in a read error, not an allocation.
template <class ReadEntry>
void ReadEntries(ClassLibReader& in, ReadEntry read)
{
    // A zero or negative count reads no entries, as the loop does not run.
    const std::int16_t count = in.ReadI16();
    for (std::int16_t i = 0; i < count; ++i) {
        SubRecord entry(in);
        if (entry.Kind() != kDialogEntryKind)
            KORVALIN_PRS_THROW(kPrsUnrecognisedBlock, kDialogBoxModule);
        read(i);
    }
}

// Writes the form ReadEntries takes: a count, then one record of kind kDialogEntryKind per value.
// The count is cut to a signed 16-bit number, so more than 32767 entries cannot be read back.
template <class Value, class WriteValue>
void WriteEntries(ClassLibWriter& out, const std::vector<Value>& entries, WriteValue write)
{
    out.WriteI16(static_cast<std::int16_t>(entries.size()));
    for (const Value& value : entries) {
        out.BeginRecord(kDialogEntryKind);
        write(value);
        out.EndRecord();
    }
}

// Stores the position and size, not the two corners: left 10 and right 50 go out as 10 and 40.
// Each number is cut to 16 bits.
void WriteRect(ClassLibWriter& out, const ClassLibRect& r)
{
    out.WriteI16(static_cast<std::int16_t>(r.left));
    out.WriteI16(static_cast<std::int16_t>(r.top));
    out.WriteI16(static_cast<std::int16_t>(r.right - r.left));
    out.WriteI16(static_cast<std::int16_t>(r.bottom - r.top));
}

// A script button's script in a macro: its commands as counted texts, one byte ';' between
// two of them, a command that wrote nothing leaving two ';' side by side. The texts come back
// joined by ';', so every command keeps its place.
std::string ReadScriptCommands(ClassLibReader& in)
{
    constexpr std::uint8_t kSeparator = ';';
    std::string script;
    // Text "a", ';', ';', text "b" gives "a;;b": the first pass takes "a" and one ';', the second
    // meets ';' at once and takes only that, the third reads "b" and returns. The loop ends only
    // after a text, so a final ';' must still be followed by a counted text, even an empty one.
    for (;;) {
        if (in.PeekByte() != kSeparator) {
            script += in.ReadCountedString();
            if (in.PeekByte() != kSeparator)
                return script;
        }
        std::uint8_t separator = 0;
        in.ReadBytes(&separator, 1);
        script += static_cast<char>(separator);
    }
}

// The kinds Make knows, less kDialogGraphElementKind. Backgrounds and nested region placements are
// refused inside a region too.
bool AcceptedInRegion(std::uint16_t kind)
{
    switch (kind) {
    case kDialogElementKind:
    case kDialogListElementKind:
    case kDialogPictureElementKind:
    case kDialogTextElementKind:
    case kDialogScaleElementKind:
    case kDialogWindowLinkElementKind:
    case kDialogScriptElementKind:
        return true;
    default:
        return false;
    }
}
}  // namespace

// Returns null for an unknown kind and leaves the error to the caller. Write stamps a record with
// RecordKind(), so that value and the case here must agree for an element to read back as the same
// class.
std::unique_ptr<DialogBoxElement> DialogBoxElement::Make(std::uint16_t kind, const OptionCondition& current)
{
    switch (kind) {
    case kDialogElementKind:
        return std::make_unique<DialogBoxElement>(current);
    case kDialogListElementKind:
        return std::make_unique<DialogBoxListElement>(current);
    case kDialogPictureElementKind:
        return std::make_unique<DialogBoxPictureElement>(current);
    case kDialogGraphElementKind:
        return std::make_unique<DialogBoxGraphElement>(current);
    case kDialogTextElementKind:
        return std::make_unique<DialogBoxTextElement>(current);
    case kDialogScaleElementKind:
        return std::make_unique<DialogBoxScaleElement>(current);
    case kDialogWindowLinkElementKind:
        return std::make_unique<DialogBoxWindowLinkElement>(current);
    case kDialogScriptElementKind:
        return std::make_unique<DialogBoxScriptElement>(current);
    default:
        return nullptr;
    }
}

// Each element class overrides this so that CloneAs sees its own type; a class without an override
// would be copied as a plain DialogBoxElement and lose its extra fields.
std::unique_ptr<DialogBoxElement> DialogBoxElement::CloneElement(const OptionCondition& current) const
{
    return CloneAs(*this, current);
}

int DialogBoxElement::Write(ClassLibWriter& out, const NamedStyles* styles) const
{
    // The scope opens before the record begins, so condition markers are records of their own
    // beside the element. The caller's list count has to include them: with two markers the result
    // is 3.
    ConditionScope condition(*this, out);
    out.BeginRecord(RecordKind());
    WriteBody(out, styles);
    out.EndRecord();
    return 1 + condition.MarkerCount();
}

void DialogBoxElement::ReadStyle(ClassLibReader& in, const DialogReadContext& context)
{
    ElementStyle style;
    // Reading starts from the values the element already has, so a property the stream does not
    // mention keeps them.
    style.Fields = Style;
    style.Read(in, context.styles);
    Style = std::move(style.Fields);
    FloatList.insert(FloatList.end(), style.FloatList.begin(), style.FloatList.end());
    IntList.insert(IntList.end(), style.IntList.begin(), style.IntList.end());
}

// FloatList is not written here; DialogBoxScaleElement::WriteBody writes its marks itself.
void DialogBoxElement::WriteStyle(ClassLibWriter& out, const NamedStyles* styles) const
{
    WriteElementStyle(Style, out, styles);
    // A named style never carries the list (a combo box's inactive states), so it follows.
    for (std::int32_t value : IntList)
        WriteIntegerProperty(out, kStyleIntListId, value);
    WriteStyleEnd(out);
}

// The leading fields shared by the plain, list and graph elements. In a region's element ValueKey
// may be an index into the placement's bindings, which Place replaces with the real key.
void DialogBoxElement::ReadBinding(ClassLibReader& in)
{
    NameId = in.ReadStringId();
    ValueKey = in.ReadU32();
    Rect = in.ReadRect();
    ControlCode = in.ReadU32();
}

void DialogBoxElement::WriteBinding(ClassLibWriter& out) const
{
    out.WriteU16(NameId);
    out.WriteU32(ValueKey);
    WriteRect(out, Rect);
    out.WriteU32(ControlCode);
}

void DialogBoxElement::ReadBody(ClassLibReader& in, const DialogReadContext& context)
{
    ReadBinding(in);
    ReadStyle(in, context);
}

void DialogBoxElement::WriteBody(ClassLibWriter& out, const NamedStyles* styles) const
{
    WriteBinding(out);
    WriteStyle(out, styles);
}

std::unique_ptr<DialogBoxElement> DialogBoxListElement::CloneElement(const OptionCondition& current) const
{
    return CloneAs(*this, current);
}

void DialogBoxListElement::ReadBody(ClassLibReader& in, const DialogReadContext& context)
{
    ReadBinding(in);
    StateMode = in.ReadU16();
    ReadStyle(in, context);
    // The entries come after the style's end token, so the style must be read to its end first.
    ReadEntries(in, [&](int) { EntryTexts.push_back(in.ReadStringId()); });
}

void DialogBoxListElement::WriteBody(ClassLibWriter& out, const NamedStyles* styles) const
{
    WriteBinding(out);
    out.WriteU16(StateMode);
    WriteStyle(out, styles);
    WriteEntries(out, EntryTexts, [&](std::uint16_t text) { out.WriteU16(text); });
}

std::unique_ptr<DialogBoxElement> DialogBoxPictureElement::CloneElement(const OptionCondition& current) const
{
    return CloneAs(*this, current);
}

// A picture has no name or value key in its record, so NameId and ValueKey keep their initial
// values.
void DialogBoxPictureElement::ReadBody(ClassLibReader& in, const DialogReadContext& context)
{
    ImageId = in.ReadStringId();
    Rect = in.ReadRect();
    ControlCode = in.ReadU32();
    ReadStyle(in, context);
}

void DialogBoxPictureElement::WriteBody(ClassLibWriter& out, const NamedStyles* styles) const
{
    out.WriteU16(ImageId);
    WriteRect(out, Rect);
    out.WriteU32(ControlCode);
    WriteStyle(out, styles);
}

std::unique_ptr<DialogBoxElement> DialogBoxGraphElement::CloneElement(const OptionCondition& current) const
{
    return CloneAs(*this, current);
}

void DialogBoxGraphElement::ReadBody(ClassLibReader& in, const DialogReadContext& context)
{
    ReadBinding(in);
    in.ReadU16();  // a field without meaning
    ReadStyle(in, context);
    // Entries alternate. Even positions are kept as read; odd ones are string numbers of the file,
    // cut to 16 bits and mapped to the library's own numbering, without which they would name
    // other texts.
    ReadEntries(in, [&](int position) {
        const std::uint32_t value = in.ReadU32();
        Parameters.push_back(position % 2 == 0 ? value
                                               : in.Strings().MapFileNumber(static_cast<std::uint16_t>(value)));
    });
}

void DialogBoxGraphElement::WriteBody(ClassLibWriter& out, const NamedStyles* styles) const
{
    WriteBinding(out);
    // Holds the place of the field ReadBody skips; without it the style would be read two bytes
    // off.
    out.WriteU16(0);
    WriteStyle(out, styles);
    WriteEntries(out, Parameters, [&](std::uint32_t value) { out.WriteU32(value); });
}

std::unique_ptr<DialogBoxElement> DialogBoxTextElement::CloneElement(const OptionCondition& current) const
{
    return CloneAs(*this, current);
}

void DialogBoxTextElement::ReadBody(ClassLibReader& in, const DialogReadContext& context)
{
    Rect = in.ReadRect();
    TextId = in.ReadStringId();
    ReadStyle(in, context);
}

void DialogBoxTextElement::WriteBody(ClassLibWriter& out, const NamedStyles* styles) const
{
    WriteRect(out, Rect);
    out.WriteU16(TextId);
    WriteStyle(out, styles);
}

std::unique_ptr<DialogBoxElement> DialogBoxWindowLinkElement::CloneElement(const OptionCondition& current) const
{
    return CloneAs(*this, current);
}

std::unique_ptr<DialogBoxElement> DialogBoxScaleElement::CloneElement(const OptionCondition& current) const
{
    return CloneAs(*this, current);
}

void DialogBoxScaleElement::ReadBody(ClassLibReader& in, const DialogReadContext& context)
{
    Rect = in.ReadRect();
    Minimum = in.ReadFloatLE();
    Maximum = in.ReadFloatLE();
    ScaleType = in.ReadI16();
    ReadStyle(in, context);
}

void DialogBoxScaleElement::WriteBody(ClassLibWriter& out, const NamedStyles* styles) const
{
    WriteRect(out, Rect);
    out.WriteFloatLE(Minimum);
    out.WriteFloatLE(Maximum);
    out.WriteI16(ScaleType);
    // WriteStyle is not used because it closes with the end token, and the marks must come before
    // that token to be read as part of the style.
    WriteElementStyle(Style, out, styles);
    for (float mark : FloatList)  // the marks follow the style's own tokens
        WriteRealProperty(out, kStyleFloatListId, mark);
    WriteStyleEnd(out);
}

std::unique_ptr<DialogBoxElement> DialogBoxScriptElement::CloneElement(const OptionCondition& current) const
{
    return CloneAs(*this, current);
}

// Mode decides the layout: 0 has two scripts before the style, 1 has text and script entries after
// it, and other values have neither. WriteBody tests Mode at the same two places.
void DialogBoxScriptElement::ReadBody(ClassLibReader& in, const DialogReadContext& context)
{
    in.ReadBytes(&Mode, 1);
    Rect = in.ReadRect();
    if (Mode == 0) {
        Script = ReadScriptCommands(in);
        SecondScript = ReadScriptCommands(in);
    }
    ReadStyle(in, context);
    if (Mode == 1)
        ReadEntries(in, [&](int position) {
            (position % 2 == 0 ? EntryTexts : EntryScripts).push_back(in.ReadStringId());
        });
}

void DialogBoxScriptElement::WriteBody(ClassLibWriter& out, const NamedStyles* styles) const
{
    out.WriteBytes(&Mode, 1);
    WriteRect(out, Rect);
    if (Mode == 0) {
        // Each script goes out as one counted text with its ';' characters inside, not as one text
        // per command.
        out.WriteCountedString(Script);
        out.WriteCountedString(SecondScript);
    }
    WriteStyle(out, styles);
    if (Mode == 1) {
        // Interleaves the two lists as ReadBody expects, with 0 for a missing script: two texts
        // and one script give four entries, the last 0. Scripts beyond the number of texts are not
        // written.
        std::vector<std::uint16_t> pairs;
        for (std::size_t i = 0; i < EntryTexts.size(); ++i) {
            pairs.push_back(EntryTexts[i]);
            pairs.push_back(i < EntryScripts.size() ? EntryScripts[i] : 0);
        }
        WriteEntries(out, pairs, [&](std::uint16_t number) { out.WriteU16(number); });
    }
}

void DialogBoxRegion::Read(ClassLibReader& in, const DialogReadContext& context)
{
    RegionId = in.ReadStringId();
    const std::int16_t count = in.ReadI16();
    for (std::int16_t i = 0; i < count; ++i) {
        SubRecord record(in);
        // A kind that regions refuse and a kind Make does not know both end as null, and so in the
        // same error.
        std::unique_ptr<DialogBoxElement> element =
            AcceptedInRegion(record.Kind()) ? DialogBoxElement::Make(record.Kind(), in.CurrentCondition()) : nullptr;
        if (!element)
            KORVALIN_PRS_THROW(kPrsUnrecognisedBlock, kDialogBoxModule);
        element->ReadBody(in, context);
        Elements.push_back(std::move(element));
    }
}

void DialogBoxRegion::Write(ClassLibWriter& out, const NamedStyles* styles) const
{
    out.WriteU16(RegionId);
    // The count is supplied only at EndCount, because an element can write more than one record
    // and the total is known only afterwards.
    out.BeginCount();
    int count = 0;
    for (const auto& element : Elements)
        count += element->Write(out, styles);
    out.EndCount(static_cast<std::uint16_t>(count));
}

void RegionPlacement::Read(ClassLibReader& in)
{
    RegionId = in.ReadStringId();
    Dx = in.ReadI16();
    Dy = in.ReadI16();
    // Pairs of key and name number: an even position opens a binding with name 0, the next one
    // fills the name in. Entries 7 and 3 give key 7 with the mapped number for 3. Position 0
    // always opens a binding, so back() has one to refer to; an odd count leaves the last name at
    // 0.
    ReadEntries(in, [&](int position) {
        const std::uint32_t value = in.ReadU32();
        if (position % 2 == 0)
            Bindings.emplace_back(value, 0);
        else
            Bindings.back().second = in.Strings().MapFileNumber(static_cast<std::uint16_t>(value));
    });
}

void RegionPlacement::Write(ClassLibWriter& out) const
{
    out.BeginRecord(kDialogRegionPlacementKind);
    out.WriteU16(RegionId);
    out.WriteI16(Dx);
    out.WriteI16(Dy);
    std::vector<std::uint32_t> entries;
    for (const auto& [key, name] : Bindings) {
        entries.push_back(key);
        entries.push_back(name);
    }
    WriteEntries(out, entries, [&](std::uint32_t value) { out.WriteU32(value); });
    out.EndRecord();
}

void RegionPlacement::Place(const DialogBoxRegion& region, const OptionCondition& current,
                            DialogElements& elements) const
{
    for (const auto& element : region.Elements) {
        // Works on a clone, so the region stays unchanged and can be placed again with another
        // offset and other bindings. The clone takes the condition in force at the placement.
        std::unique_ptr<DialogBoxElement> copy = element->CloneElement(current);
        // Both edges move by the same amount, which keeps the size: left 10 and right 50 with Dx 5
        // become 15 and 55.
        copy->Rect.left += Dx, copy->Rect.right += Dx;
        copy->Rect.top += Dy, copy->Rect.bottom += Dy;
        // Tells DialogBoxDescriptorRecord::Write to skip this element, since the placement stands
        // for it in the file.
        copy->Placed = true;
        // A value-bound element's key numbers its binding. An index past the bindings leaves
        // the element as the region has it rather than binding it to an unrelated parameter.
        const bool bound = copy->ElementType == kDiscreteElement || copy->ElementType == kContinuousElement;
        if (bound && !Bindings.empty() && copy->ValueKey < Bindings.size()) {
            // With bindings (7, 3) and (9, 4), a ValueKey of 1 becomes key 9 and name 4. The
            // binding is fetched before ValueKey is overwritten, so both values come from the same
            // pair.
            const auto& [key, name] = Bindings[copy->ValueKey];
            copy->ValueKey = key;
            copy->NameId = name;
        }
        elements.push_back(std::move(copy));
    }
}

void DialogBoxDescriptorRecord::Read(ClassLibReader& in, const PRSInfo* library)
{
    DialogReadContext context;
    if (library)
        context.styles = &library->StyleList;
    NameId = in.ReadStringId();
    OwnerId = in.ReadU32();
    // An owner of 0 in the file stands for the library's current macro; without a library it stays
    // 0.
    if (OwnerId == 0 && library)
        OwnerId = library->CurrentMacroId();
    // Counts records, not elements: markers, backgrounds and placements each use up one.
    const std::int16_t count = in.ReadI16();
    for (std::int16_t i = 0; i < count; ++i)
        ReadRecord(in, library, context);
}

void DialogBoxDescriptorRecord::ReadRecord(ClassLibReader& in, const PRSInfo* library,
                                           const DialogReadContext& context)
{
    SubRecord record(in);
    const std::uint16_t kind = record.Kind();
    // Tested first, because a marker makes no element and would otherwise reach Make. Elements and
    // placements take in.CurrentCondition() as they are read, so the order of the records matters.
    if (ReadConditionMarker(kind, in))
        return;
    // The two background forms set separate flags and neither clears the other, so a dialog can
    // hold both an image and a colour.
    if (kind == kDialogBackgroundKind) {
        std::uint8_t isColour = 0;
        in.ReadBytes(&isColour, 1);
        if (isColour == 0) {
            BackgroundIsImage = 1;
            BackgroundImageId = in.ReadStringId();
        } else {
            BackgroundIsColour = 1;
            BackgroundColour = in.ReadU32();
        }
        return;
    }
    if (kind == kDialogRegionPlacementKind) {
        RegionPlacement placement;
        placement.Read(in);
        // An unknown region, or no library, is not an error: the dialog gets no elements from it,
        // but the placement is still kept and written back.
        if (const DialogBoxRegion* region = library ? library->FindRegion(placement.RegionId) : nullptr)
            placement.Place(*region, in.CurrentCondition(), Elements);
        // Moved into the list only after Place has used its bindings and offsets.
        Placements.push_back(std::move(placement));
        return;
    }
    std::unique_ptr<DialogBoxElement> element = DialogBoxElement::Make(kind, in.CurrentCondition());
    if (!element)
        KORVALIN_PRS_THROW(kPrsUnrecognisedBlock, kDialogBoxModule);
    element->ReadBody(in, context);
    Elements.push_back(std::move(element));
}

// Writes backgrounds first, then the dialog's own elements, then the placements, whatever order
// they were read in. Reading the result back therefore puts region clones behind the dialog's own
// elements.
void DialogBoxDescriptorRecord::Write(ClassLibWriter& out, const NamedStyles* styles) const
{
    out.WriteU16(NameId);
    out.WriteU32(OwnerId);
    out.BeginCount();
    int count = 0;
    auto background = [&](std::uint8_t isColour) {
        out.BeginRecord(kDialogBackgroundKind);
        out.WriteBytes(&isColour, 1);
        if (isColour)
            out.WriteU32(BackgroundColour);
        else
            out.WriteU16(BackgroundImageId);
        out.EndRecord();
        ++count;
    };
    if (BackgroundIsImage)
        background(0);
    if (BackgroundIsColour)
        background(1);
    // Writing the clones as well would give each of them twice on the next read, once as an
    // element and once through its placement.
    for (const auto& element : Elements)
        if (!element->Placed)
            count += element->Write(out, styles);
    for (const RegionPlacement& placement : Placements) {
        placement.Write(out);
        ++count;
    }
    out.EndCount(static_cast<std::uint16_t>(count));
}

std::string DialogBoxDescriptorRecord::GetName(const PRSInfo& library) const
{
    return library.GetString(NameId);
}

}  // namespace korvalin
