/*
 * Turns a designed page into the byte image the panel reads and gathers the parameters and option
 * texts its keys use. BuildImage writes the title block, one item per key and the closing "ed"
 * block, while CompileKey enters a key's parameter and list in the shared tables and puts the
 * returned positions into the item. ParameterRef is taken as it stands, so ResolveKeyTargets or
 * NumberTargetsForSimulation has to set it beforehand. The order and width of the writes are the
 * format itself.
 */
#include "panel/pages/PageCompiler.h"

#include "images/ManagedImages.h"
#include "model/ObjectRegistry.h"
#include "network/DeviceData.h"
#include "panel/PreviewRenderer.h"
#include "panel/pages/detail/PanelSection.h"
#include "platform/UiServices.h"
#include "values/ManagedValue.h"
#include "values/PresetStores.h"

#include <algorithm>

namespace korvalin
{

namespace
{

constexpr std::uint8_t kNoIcon = 0xFF;

/// Everything the panel reads is in LCD pixels: designer units halved, truncating.
std::uint8_t Px(std::int32_t units)
{
    // The result is one byte, so positions up to 511 units fit.
    return static_cast<std::uint8_t>(units / 2);
}

void Byte(ByteOrderArchive& ar, int v)
{
    ar << static_cast<std::uint8_t>(v);
}

/// u16 n, the text, NUL and a pad byte when the text length plus 1 is odd.
void CountedText(ByteOrderArchive& ar, const std::string& text)
{
    // The count includes the NUL and the pad: five letters give 6, four letters also give 6, and
    // an empty text gives 2.
    const std::size_t n = (text.size() + 2) & ~std::size_t(1);
    ar.WriteShort(static_cast<std::uint16_t>(n));
    if (!text.empty())
        ar.Write(text.data(), text.size());
    for (std::size_t i = text.size(); i < n; ++i)
        Byte(ar, 0);
}

/// The height of the title as the panel frames it, in designer units.
std::int32_t FramedTextHeight(const std::string& text)
{
    // The text is drawn into a scratch bitmap only to be measured. Two rows come off the height
    // and the rest is doubled into designer units, so 12 pixels give 20.
    panel::PreviewRenderer renderer;
    panel::PreviewBitmap scratch;
    scratch.fill(0xFF);
    const panel::PreviewSize size = renderer.RenderTextPreview(text, scratch, true);
    return (size.height - 2) * 2;
}

bool IsOneOf(std::initializer_list<std::int32_t> kinds, std::int32_t kind)
{
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

template <class T> T* Find(ObjectRegistry* registry, const Identity& identity)
{
    // Null without a registry or when the object is of another type, so callers need a single
    // test.
    return registry ? dynamic_cast<T*>(registry->Find(identity)) : nullptr;
}

void WriteItemHeader(ByteOrderArchive& ar, const CDEVPageKey& key, int type, bool deferred)
{
    WriteTag(ar, "bd");
    ar.Write("0010", 4);
    Byte(ar, type);
    Byte(ar, '0');
    Byte(ar, 1); // framed
    Byte(ar, Px(key.Rect[0]));
    // The panel gets the last pixel inside the key: a right edge of 86 units becomes 42.
    Byte(ar, Px(key.Rect[2]) - 1);
    Byte(ar, 1); // has icon
    Byte(ar, 0); // no bar
    Byte(ar, KeyIconCode(key));
    Byte(ar, Px(key.Rect[0] + 4));
    // Measured from the top edge in the top row and otherwise from the bottom edge, 34 units or 17
    // pixels up.
    Byte(ar, key.IsTopRow() ? Px(key.Rect[1]) : Px(key.Rect[3] - 34));
    CountedText(ar, key.Label);
    Byte(ar, 0); // no auto-repeat
    Byte(ar, type == 8 ? 1 : 0);
    Byte(ar, deferred ? 1 : 0);
    Byte(ar, 0); // act on release
}

// An item of type 0 ends after its prefix, with no rectangle, icon or label. It is still written
// so that the keys after it keep their place in the sequence.
void WriteEmptyItem(ByteOrderArchive& ar)
{
    WriteTag(ar, "bd");
    ar.Write("0010", 4);
    Byte(ar, 0);
    Byte(ar, '0');
}

// The position from WriteItemHeader moved down by 18 units, or 9 pixels, in both rows: at the
// bottom, 34 above the edge becomes 16.
void WriteValuePosition(ByteOrderArchive& ar, const CDEVPageKey& key)
{
    Byte(ar, Px(key.Rect[0] + 4));
    Byte(ar, key.IsTopRow() ? Px(key.Rect[1] + 18) : Px(key.Rect[3] - 16));
}

/// A numeric password is six characters and a text password eight: a stored one of another
/// length (only a damaged file has one) is cut or filled with blanks, which no digit page
/// can enter, so the guard never opens by accident.
void WritePassword(ByteOrderArchive& ar, const CDEVPageKey& key)
{
    // Any other style writes a length of 0 and no characters.
    const std::size_t length = key.PasswordStyle == kPasswordNumeric ? 6
                               : key.PasswordStyle == kPasswordText  ? 8
                                                                     : 0;
    ar.WriteShort(static_cast<std::uint16_t>(length));
    std::string text = key.Password.substr(0, length);
    text.resize(length, ' ');
    if (length)
        ar.Write(text.data(), length);
}

std::int32_t TargetPageIndex(const CDEVPageKey& key, const PageCompileContext& context)
{
    if (!context.pages)
        return -1;
    const auto& pages = *context.pages;
    const auto it =
        std::find_if(pages.begin(), pages.end(), [&](const auto& p) { return p->Name == key.TargetPage; });
    // The first page of that name wins; -1 goes into the image as 0xFFFFFFFF.
    return it == pages.end() ? -1 : static_cast<std::int32_t>(it - pages.begin());
}

std::optional<std::int32_t> GlobalPresetIndex(const CDEVPageKey& key, const PageCompileContext& context)
{
    return context.presetIndex ? context.presetIndex(key.PresetName) : std::nullopt;
}

/// The preset a key recalls, as the panel numbers it. A global preset the design no longer
/// has is left to `MissingPresetText`: it never becomes another preset's number.
std::uint32_t PresetNumber(const CDEVPageKey& key, const PageCompileContext& context)
{
    // A name that resolves to nothing becomes 0xFFFFFFFF, and the local store is not tried in its
    // place.
    if (!key.PresetName.empty())
        return static_cast<std::uint32_t>(GlobalPresetIndex(key, context).value_or(-1));
    // The store id fills the upper 16 bits and the state is added below: store 2, state 3 gives
    // 0x00020003.
    if (const auto* store = Find<cLocalPresetStore>(context.registry, key.TargetLink))
        return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(store->storeId)) << 16) +
               static_cast<std::uint32_t>(key.StateIndex);
    return 0;
}

/// The states of the store as the key's own list: values 0, 1, 2 ... with the states' names.
void RebuildStoreList(CDEVPageKey& key, ObjectRegistry* registry)
{
    // The numbering fits the range 0 to states - 1 that ResolveKeyTargets sets. Without the store
    // the key keeps the list it had.
    const auto* store = Find<cLocalPresetStore>(registry, key.TargetLink);
    if (!store)
        return;
    key.OptionList.clear();
    std::int32_t value = 0;
    for (const cLocalPreset* state : store->GetStates())
        AppendPanelOption(key.OptionList, value++, state->name);
}

/// Writes one key item; false when the table refused its parameter (then the empty item).
bool CompileKey(ByteOrderArchive& ar, CDEVPageKey& key, CDEVParameterTable& table, CDEVOptionList& list,
                const PageCompileContext& context)
{
    switch (key.Kind) {
    case kPageKeyPage:
    case kPageKeyPageAndPreset:
        WriteItemHeader(ar, key, key.Kind, false);
        ar.WriteLong(static_cast<std::uint32_t>(TargetPageIndex(key, context)));
        ar.WriteShort(0);
        // A plain page key carries 0x0000FFFF in the place of a preset number.
        ar.WriteLong(key.Kind == kPageKeyPage ? 0x0000FFFFu : PresetNumber(key, context));
        WritePassword(ar, key);
        return true;
    case kPageKeyPreset:
        WriteItemHeader(ar, key, 9, false);
        ar.WriteLong(PresetNumber(key, context));
        Byte(ar, 0xFF);
        Byte(ar, 0xFF);
        return true;
    case kPageKeyEncoder:
    case kPageKeyDiscrete:
    case kPageKeyStoreList:
        break;
    default:
        // A key of any other kind is no conflict, so it is not counted as refused.
        WriteEmptyItem(ar);
        return true;
    }
    // The rebuild has to come before FindOrAppend, which looks the list up by its bytes.
    if (key.Kind == kPageKeyStoreList)
        RebuildStoreList(key, context.registry);
    // The encoder item has no offset field, so its 0 is never written.
    const std::uint32_t offset = key.Kind == kPageKeyEncoder ? 0 : list.FindOrAppend(key.OptionList);
    const std::uint32_t reference = table.AddReference(key.ParameterRef);
    if (reference == CDEVParameterTable::kRefused) {
        // The empty item keeps the key's place, and the false result makes BuildImage count it.
        WriteEmptyItem(ar);
        return false;
    }
    if (key.Kind == kPageKeyEncoder) {
        WriteItemHeader(ar, key, 3, false);
        ar.WriteLong(reference);
        WriteValuePosition(ar, key);
        return true;
    }
    const bool deferred = key.Kind == kPageKeyStoreList;
    if (key.Kind == kPageKeyDiscrete && key.DirectAction) {
        WriteItemHeader(ar, key, 8, false);
        ar.WriteLong(reference);
        // These two bytes stand where the other parameter items have their value position.
        Byte(ar, 0xFF);
        Byte(ar, 0x00);
        ar.WriteShort(static_cast<std::uint16_t>(offset));
        Byte(ar, key.Inverted ? 1 : 0);
        Byte(ar, 0);
        return true;
    }
    const bool onEncoder = key.ListOnEncoder != 0;
    // Type 4 is a list on the encoder, type 6 a list on the key; only a store list is marked
    // deferred.
    WriteItemHeader(ar, key, onEncoder ? 4 : 6, deferred);
    ar.WriteLong(reference);
    WriteValuePosition(ar, key);
    ar.WriteShort(static_cast<std::uint16_t>(offset));
    Byte(ar, onEncoder ? 0 : 1); // a list on the key wraps round
    Byte(ar, key.HasList ? 1 : 0);
    return true;
}

} // namespace

// Stops at the first such key; an empty string means there is none. Keys without a preset name are
// passed over, since PresetNumber looks to their local store. Without a presetIndex callback every
// named preset counts as missing.
std::string MissingPresetText(const CDEVPage& page, const PageCompileContext& context)
{
    for (const CDEVPageKey& key : page.Keys) {
        const bool recallsPreset = key.Kind == kPageKeyPreset || key.Kind == kPageKeyPageAndPreset;
        if (!recallsPreset || key.PresetName.empty() || GlobalPresetIndex(key, context))
            continue;
        return "The key \"" + key.Label + "\" on page \"" + page.Name + "\" recalls the global preset \"" +
               key.PresetName + "\", which is no longer in the design.\nPlease choose another preset for it.";
    }
    return {};
}

std::string ConflictingKeyText(const std::string& pageName)
{
    return "One of the controls on page \"" + pageName +
           "\" could not be created \nas it conflicts with an existing "
           "control.\n\nThis is normally due to list buttons of the same control with \nsome entries "
           "disabled.\n";
}

int KeyIconCode(const CDEVPageKey& key)
{
    int icon = kNoIcon;
    switch (key.Kind) {
    case kPageKeyPage:
    case kPageKeyPageAndPreset:
        icon = 0;
        break;
    case kPageKeyEncoder:
        icon = 2;
        break;
    case kPageKeyDiscrete:
        // Direct action wins over a list. A list gives 2 on the encoder and 4 on the key, and a
        // key with neither gets 6.
        icon = key.DirectAction ? 6 : key.HasList ? (key.ListOnEncoder ? 2 : 4) : 6;
        break;
    case kPageKeyStoreList:
        icon = key.ListOnEncoder ? 12 : 10;
        break;
    case kPageKeyPreset:
        icon = 8;
        break;
    default:
        return kNoIcon;
    }
    // The bottom row uses the code after the top row's, so an encoder key gets 2 or 3. Unknown
    // kinds have returned already, which keeps 0xFF from being raised.
    return key.IsTopRow() ? icon : icon + 1;
}

void ResolveKeyTargets(CDEVPage& page, ObjectRegistry* registry)
{
    for (CDEVPageKey& key : page.Keys) {
        if (IsOneOf({3, 6, 8}, key.Kind)) {
            auto* value = Find<CCOMManagedAES24Link>(registry, key.TargetLink);
            if (!value)
                continue; // the reference keeps what was stored
            CDEVParameterRef reference;
            value->FillParameterRef(reference);
            // Only handle, object number, address and current value are refreshed; range, step and
            // type index stay as stored.
            std::copy(reference.words, reference.words + 4, key.ParameterRef.begin());
        } else if (key.Kind == kPageKeyStoreList) {
            const auto* store = Find<cLocalPresetStore>(registry, key.TargetLink);
            if (!store)
                continue;
            const auto states = static_cast<std::int32_t>(store->GetStates().size());
            // Stores share the object number -1 and are told apart by storeId as the address.
            // Store 5 with three states and current state 1 gives -1, -1, 5, 1, 0, 2, 1, 17.
            key.ParameterRef = {-1, -1, store->storeId, store->current, 0, states - 1, 1, 17};
        }
    }
}

// A target's place in names serves as its parameter address under object 1. Links of equal name
// share one number, and passing the same vector for several pages keeps the numbers distinct
// across them.
void NumberTargetsForSimulation(CDEVPage& page, std::vector<std::string>& names)
{
    for (CDEVPageKey& key : page.Keys) {
        if (!IsOneOf({3, 6, 7, 8}, key.Kind))
            continue;
        const std::string& name = key.TargetLink.GetName();
        auto it = std::find(names.begin(), names.end(), name);
        if (it == names.end())
            it = names.insert(names.end(), name);
        key.ParameterRef[0] = 0;
        key.ParameterRef[1] = 1;
        key.ParameterRef[2] = static_cast<std::int32_t>(it - names.begin());
    }
}

std::optional<PanelPageBitmap> PageBitmap(const CDEVPage& page, ObjectRegistry* registry)
{
    if (!page.HasBitmap)
        return std::nullopt;
    const auto* image = Find<CCOMManagedBitmap>(registry, page.BitmapLink);
    if (!image || !image->HasPicture())
        return std::nullopt;
    const gfx::Bitmap& picture = image->Image();
    // Only a picture of exactly the panel's size is used; nothing is scaled or cropped.
    if (picture.Width() != 128 || picture.Height() != 64)
        return std::nullopt;
    PanelPageBitmap bits{};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) {
            // A monochrome picture's first colour (black) is the panel's dark pixel.
            const gfx::Colour c = picture.GetPixel(x, y);
            // Grey 127 adds up to 381 and is dark, grey 128 gives 384 and is not. The leftmost
            // pixel is bit 0 of its byte, so x 10, y 1 sets bit 2 of byte 17.
            if (gfx::RedOf(c) + gfx::GreenOf(c) + gfx::BlueOf(c) < 384)
                bits[static_cast<std::size_t>(y * 16 + x / 8)] |= static_cast<std::uint8_t>(1u << (x % 8));
        }
    return bits;
}

void BuildImage(CDEVPage& page, CDEVParameterTable& table, CDEVOptionList& list,
                const PageCompileContext& context)
{
    page.DiscardImage();
    int refused = 0;
    page.Image = WriteBlock([&](ByteOrderArchive& ar) {
        detail::WritePanelSection(ar, "pf", [&] {
            // The title, moved down to the middle of its area when the area is taller.
            std::int32_t titleTop = page.TitleRect[1];
            const std::int32_t spare = (page.TitleRect[3] - page.TitleRect[1]) - FramedTextHeight(page.Title);
            // An area 40 high with a text of 20 moves the title down by 10 units. A text taller
            // than the area stays at the top edge.
            if (spare > 0)
                titleTop += spare / 2;
            WriteTag(ar, "sd");
            // The firmware's ImageTitle skips exactly this word and the two position bytes to
            // reach the title, so their size must not change alone.
            ar.WriteLong(0x0000FF00);
            Byte(ar, Px(page.TitleRect[0] + 2));
            Byte(ar, Px(titleTop));
            CountedText(ar, page.Title);
            Byte(ar, 0xFF); // no value line
            Byte(ar, 0x00);
            ar.WriteLong(0xFFFF0000u);
            ar.WriteShort(0); // no frame
            ar.WriteShort(0); // no second text
            const std::optional<PanelPageBitmap> bitmap = PageBitmap(page, context.registry);
            // The flag tells whether bitmap bytes follow; an unusable picture gives 0 and no data.
            ar.WriteShort(bitmap ? 1 : 0);
            if (bitmap)
                ar.Write(bitmap->data(), bitmap->size());

            for (CDEVPageKey& key : page.Keys)
                if (!CompileKey(ar, key, table, list, context))
                    ++refused;

            WriteTag(ar, "ed");
            ar.WriteLong(0x00000100);
            Byte(ar, page.PageKind);
            Byte(ar, 0);
            Byte(ar, Px(page.ValueRect[0]));
            Byte(ar, Px(page.ValueRect[1]) - 1);
            ar.WriteShort(0);
            ar.WriteShort(0);
            ar.WriteLong(0);
            // This second position lies 9 pixels below the first one.
            Byte(ar, Px(page.ValueRect[0]));
            Byte(ar, Px(page.ValueRect[1] + 18) - 1);
            ar.Write("EF", 2);
        });
    });
    // The messages wait until the block is complete, one for each refused key; when online none is
    // shown.
    if (!context.online)
        for (int i = 0; i < refused; ++i)
            platform::Ui().MessageBox(ConflictingKeyText(page.Name), platform::kMbIconWarning);
}

} // namespace korvalin
