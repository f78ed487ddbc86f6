/*
 * Turns a descriptor's raw elements into plain page elements and works out which control types and
 * identities they lead to. ReadPageElements converts the elements in order and gives up at the
 * first one it cannot understand. IdentitiesFor then walks the converted list and yields
 * identities in the order the page builder takes them, so both sides must decide with the same
 * type lookups which elements use one. Constant tables map codes to control types, with a fallback
 * for unlisted codes.
 */
#include "mapwin/descriptors/PageElement.h"

#include "classlib/OptionSettings.h"
#include "classlib/PRSInfo.h"
#include "mapwin/MapObjectTypes.h"
#include "mapwin/descriptors/ElementStyle.h"

#include <array>

namespace korvalin::mapwin {

namespace {
// Fixed (code, value) tables with a default for codes not listed.
struct CodeEntry {
    std::int32_t code;
    std::int32_t value;
};

// The scan is linear and the first match wins, so a code listed twice would give its earlier
// value.
template <std::size_t N>
std::int32_t Lookup(const std::array<CodeEntry, N>& table, std::int32_t code, std::int32_t otherwise)
{
    for (const CodeEntry& entry : table)
        if (entry.code == code)
            return entry.value;
    return otherwise;
}

// Type 6 is assigned to no control: the factory makes nothing of it.
constexpr std::int32_t kNoControl = 6;

// Code 65 is listed but gives the same result as an unlisted discrete code: no control.
constexpr std::array<CodeEntry, 4> kDiscreteTypes{{{0, kMapSwitch}, {1, kMapLed}, {64, kMapComboBox}, {65, kNoControl}}};
// Codes mean something only together with the item kind: 0 is a push button here but a switch in
// the discrete table. Several codes may share a type, as 256 and 258 both give a fader.
constexpr std::array<CodeEntry, 9> kContinuousTypes{{{256, kMapFader},
                                                     {257, kMapMeter},
                                                     {258, kMapFader},
                                                     {259, kMapMeter},
                                                     {260, kMapTextMeter},
                                                     {261, kMapRotary},
                                                     {262, kMapSpinButton},
                                                     {263, kMapEditControl},
                                                     {0, kMapPushButton}}};
// The class ids of the processing objects whose response a graph shows.
constexpr std::array<CodeEntry, 14> kGraphTypes{{{801, kMapParametricEqGraph},
                                                 {802, kMapParametricEqGraph},
                                                 {804, kMapParametricEqGraph},
                                                 {806, kMapParametricEqGraph},
                                                 {808, kMapParametricEqGraph},
                                                 {812, kMapParametricEqGraph},
                                                 {833, kMapCrossoverGraph},
                                                 {834, kMapCrossoverGraph},
                                                 {835, kMapCrossoverGraph},
                                                 {836, kMapCrossoverGraph},
                                                 {837, kMapCrossoverGraph},
                                                 {874, kMapGraphicEqGraph},
                                                 {879, kMapGraphicEqGraph},
                                                 {894, kMapGraphicEqGraph}}};
// Must list the same class ids as kGraphTypes, since an id found only there would get a band count
// of -1. Class 835, for example, gives a crossover graph with 3 bands.
constexpr std::array<CodeEntry, 14> kGraphBands{{{801, 1},
                                                 {802, 2},
                                                 {804, 4},
                                                 {806, 6},
                                                 {808, 8},
                                                 {812, 12},
                                                 {833, 1},
                                                 {834, 2},
                                                 {835, 3},
                                                 {836, 4},
                                                 {837, 5},
                                                 {874, 10},
                                                 {879, 15},
                                                 {894, 30}}};

std::string TextOf(const PRSInfo* library, std::uint16_t number)
{
    // Number 0 means no text and is not looked up. The empty string still takes a place in the
    // caller's list, which keeps names and scripts aligned by index.
    return library != nullptr && number != 0 ? library->GetString(number) : std::string();
}

std::string Damaged(const DialogBoxDescriptorRecord& descriptor, const PRSInfo* library, std::size_t index,
                    const std::string& why)
{
    const std::string name = library != nullptr ? descriptor.GetName(*library) : std::string();
    return "The control panel \"" + name + "\" is damaged and cannot be shown: element " + std::to_string(index + 1) +
           " " + why + ".";
}

// The element's settings; an empty text when the element is understood.
std::string Convert(const korvalin::DialogBoxElement& in, const PRSInfo* library, PageElement& out)
{
    // These fields are common to all kinds, so they are filled before the switch. When a later
    // check fails, `out` stays partly filled and the caller discards it.
    out.itemKind = in.ElementType;
    out.shown = in.Present;
    out.code = static_cast<std::int32_t>(in.ControlCode);
    out.parameterKey = in.ValueKey;
    out.left = in.Rect.left;
    out.top = in.Rect.top;
    out.right = in.Rect.right;
    out.bottom = in.Rect.bottom;
    ApplyStyle(in.Style, out);
    out.values = in.FloatList;
    switch (in.ElementType) {
    case kDiscreteElement:
        // A combo box names its states by the list's texts, and lists the ones it does not
        // offer.
        out.inactiveStates = in.IntList;
        // A discrete element need not be a list element; one that is not simply gets no entry
        // names.
        if (const auto* list = dynamic_cast<const DialogBoxListElement*>(&in))
            for (std::uint16_t text : list->EntryTexts)
                out.entryNames.push_back(TextOf(library, text));
        return {};
    case kContinuousElement:
        return {};
    case kPictureElement:
        // The static casts in this switch are unchecked: they rely on ElementType agreeing with
        // the element's real class.
        out.imageResourceId = static_cast<const DialogBoxPictureElement&>(in).ImageId;
        return {};
    case kEditTextElement:
    case kWindowLinkElement:
        out.stringNumber = static_cast<const DialogBoxTextElement&>(in).TextId;
        return {};
    case kGraphElement: {
        const auto& parameters = static_cast<const DialogBoxGraphElement&>(in).Parameters;
        // Only the first entry of each pair is kept as a key: the entries 10, 0, 11, 0 give the
        // keys 10 and 11. An empty list passes and gives a graph without keys.
        if (parameters.size() % 2 != 0)
            return "names " + std::to_string(parameters.size()) + " entries where its parameters come in pairs";
        for (std::size_t i = 0; i < parameters.size(); i += 2)
            out.graphKeys.push_back(parameters[i]);
        return {};
    }
    case kScaleElement: {
        const auto& scale = static_cast<const DialogBoxScaleElement&>(in);
        out.scaleMinimum = scale.Minimum;
        out.scaleMaximum = scale.Maximum;
        out.scaleType = scale.ScaleType;
        return {};
    }
    case kScriptElement: {
        const auto& script = static_cast<const DialogBoxScriptElement&>(in);
        // Mode 0 carries its scripts as text, while mode 1 carries string numbers that must be
        // looked up in the library.
        if (script.Mode == 0) {
            out.pressText = script.Script;
            out.releaseText = script.SecondScript;
            return {};
        }
        if (script.Mode != 1)
            return "is a button of unknown form " + std::to_string(script.Mode);
        // Names and scripts are matched by index, so the counts must agree before the loop below
        // reads both lists with one index.
        if (script.EntryScripts.size() != script.EntryTexts.size())
            return "has " + std::to_string(script.EntryTexts.size()) + " entry names but " +
                   std::to_string(script.EntryScripts.size()) + " entry scripts";
        out.hasDropList = 1;
        for (std::size_t i = 0; i < script.EntryTexts.size(); ++i) {
            out.entryNames.push_back(TextOf(library, script.EntryTexts[i]));
            out.entryScripts.push_back(TextOf(library, script.EntryScripts[i]));
        }
        return {};
    }
    default:
        return "is of unknown kind " + std::to_string(in.ElementType);
    }
}
}  // namespace

std::int32_t ValueControlType(std::int32_t itemKind, std::int32_t code)
{
    // The fallbacks differ: an unlisted code such as 99 gives no control for a discrete element
    // but a fader for a continuous one. Kinds other than discrete all use the continuous table, so
    // callers check the kind first.
    return itemKind == kDiscreteElement ? Lookup(kDiscreteTypes, code, kNoControl) : Lookup(kContinuousTypes, code, kMapFader);
}

std::optional<GraphType> GraphTypeOf(std::int32_t classId)
{
    // -1 marks a missing class id, which works as long as no graph type id is negative.
    const std::int32_t type = Lookup(kGraphTypes, classId, -1);
    if (type < 0)
        return std::nullopt;
    return GraphType{type, Lookup(kGraphBands, classId, -1)};
}

PageElements ReadPageElements(const DialogBoxDescriptorRecord& descriptor, const PRSInfo* library,
                              const OptionSettings* options)
{
    PageElements result;
    for (std::size_t i = 0; i < descriptor.Elements.size(); ++i) {
        PageElement element;
        if (std::string why = Convert(*descriptor.Elements[i], library, element); !why.empty()) {
            result.elements.clear();
            result.error = Damaged(descriptor, library, i, why);
            return result;
        }
        // The options are tested on the source element after conversion. A left-out element is
        // absent from the result, so IdentitiesFor reserves no identity for it and the builder
        // takes none.
        if (options == nullptr || options->IsApplicable(*descriptor.Elements[i]))
            result.elements.push_back(std::move(element));
    }
    return result;
}

std::vector<Identity> IdentitiesFor(const std::vector<PageElement>& elements, const ValueByKey& valueOf)
{
    std::vector<Identity> identities;
    // The empty identity holds the place of a key without a value; skipping it would shift the
    // identities of all later controls by one.
    auto add = [&](std::uint32_t key) { identities.push_back(valueOf(key).value_or(Identity())); };
    for (const PageElement& e : elements) {
        // Hidden elements count as well, because the builder binds their controls before
        // discarding them. A shown switch, a hidden meter and a graph with two keys give 1 + 1 + 2
        // = 4 identities.
        if ((e.itemKind == kDiscreteElement || e.itemKind == kContinuousElement) &&
            ValueControlType(e.itemKind, e.code) != kNoControl)
            add(e.parameterKey);
        else if (e.itemKind == kGraphElement && GraphTypeOf(e.code))
            for (std::uint32_t key : e.graphKeys)
                add(key);
    }
    return identities;
}

}  // namespace korvalin::mapwin
