/*
 * Models one page of a remote panel: its titles, value field, background image and keys, and the
 * rules for editing, storing and loading them. Keys refer to values and preset stores by identity;
 * the page takes one registry reference per target object, so that notices about that object reach
 * OnNotify, which clears or renumbers the keys concerned. Code that changes a key's target
 * therefore works between UnregisterLinks and RegisterLinks. Edits that affect the panel end in
 * MarkDeviceChanged, which makes the owning device need a new load. Serialize writes the newest
 * layout and reads older ones by design file version.
 */
#include "network/DevicePage.h"

#include "config/InstanceBase.h"
#include "model/CurrentDocument.h"
#include "model/ObjectRegistry.h"
#include "model/Possession.h"
#include "network/DeviceInstance.h"
#include "platform/WireBytes.h"
#include "values/ManagedValue.h"
#include "values/PresetStores.h"

namespace korvalin
{

namespace
{
// Design file versions from which a key stores StateIndex, a key stores Single and ListOnEncoder,
// and a page stores its bitmap flag and link. Reading an older file leaves those members as they
// were.
constexpr int kStateIndexVersion = 30;
constexpr int kSingleVersion = 40;
constexpr int kBitmapVersion = 43;
/// The key rectangles' left edges of a new page: three keys a row.
constexpr std::int32_t kKeyLefts[CDEVPage::kKeyCount] = {0, 85, 170, 0, 85, 170};

// Object type ids of the map controls a key can take.
constexpr std::int32_t kFader = 5;
constexpr std::int32_t kContinuousSix = 6;
constexpr std::int32_t kRotary = 12;
constexpr std::int32_t kComboBox = 13;
constexpr std::int32_t kSwitch = 14;
constexpr std::int32_t kSpin = 20;
constexpr std::int32_t kEdit = 21;
constexpr std::int32_t kPresetBar = 24;

// No count is written, so N is part of the file layout: changing the size of an array stored this
// way makes existing designs unreadable.
template <std::size_t N> void SerializeWords(platform::Archive& ar, std::array<std::int32_t, N>& words)
{
    for (std::size_t i = 0; i < N; ++i) {
        std::int32_t v = words[i];
        if (ar.IsStoring())
            ar << v;
        else
            ar >> v;
        words[i] = v;
    }
}

void SerializeRect(platform::Archive& ar, std::array<std::int32_t, 4>& rect)
{
    SerializeWords(ar, rect);
}

void SerializeText(platform::Archive& ar, std::string& text)
{
    if (ar.IsStoring())
        ar.WriteString(text);
    else
        text = ar.ReadString();
}

/// The framework's byte-array form: a 16-bit count, or 0xFFFF and a 32-bit count, then the
/// bytes.
void SerializeBytes(platform::Archive& ar, std::vector<std::uint8_t>& bytes)
{
    if (ar.IsStoring()) {
        // A size of exactly 0xFFFF needs the long form too, because that 16-bit value is the
        // marker for it: 65534 bytes store a 2-byte count, 65535 bytes store the marker and then
        // 65535 as 32 bits.
        if (bytes.size() < 0xFFFF) {
            ar << static_cast<std::uint16_t>(bytes.size());
        } else {
            ar << std::uint16_t{0xFFFF} << static_cast<std::uint32_t>(bytes.size());
        }
        if (!bytes.empty())
            ar.Write(bytes.data(), bytes.size());
        return;
    }
    std::uint16_t shortCount = 0;
    ar >> shortCount;
    std::uint32_t count = shortCount;
    if (shortCount == 0xFFFF)
        ar >> count;
    // The count comes from the file, so it is checked against the remaining data before the buffer
    // is sized by it.
    ar.RequireAvailable(count);
    bytes.resize(count);
    if (count)
        ar.ReadExact(bytes.data(), count);
}

// Throws and never returns, so callers need no return after it; the object being read is left
// partly filled.
[[noreturn]] void Damaged(const char* what)
{
    throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat, what);
}

// Element numbers below kKeyCount are key indices; the title and the value field have numbers of
// their own. The test for negative numbers has to come before the callers' casts to size_t, which
// would turn them into huge indices.
bool ValidKeyElement(int element)
{
    return element >= 0 && element < static_cast<int>(CDEVPage::kKeyCount);
}
} // namespace

// One entry is the value as four big-endian bytes, the text, a closing zero and, if needed, a
// second zero that keeps the entry's length even. Value 1 with "A" gives 00 00 00 01 41 00, six
// bytes; with "AB" the text and its zero take three bytes, so one more zero makes eight.
void AppendPanelOption(std::vector<std::uint8_t>& list, std::int32_t value, std::string_view text)
{
    std::uint8_t word[4];
    wire::PutBe32(word, static_cast<std::uint32_t>(value));
    list.insert(list.end(), word, word + 4);
    list.insert(list.end(), text.begin(), text.end());
    list.push_back(0);
    if ((text.size() + 1) % 2)
        list.push_back(0);
}

// The rectangle belongs to the key's place on the page, not to its assignment, so it survives. The
// registry is not touched here; references are the page's business.
void CDEVPageKey::Clear()
{
    const auto rect = Rect;
    *this = CDEVPageKey{};
    Rect = rect;
}

// The order of the fields is the file format. The version matters for reading only, and a new
// field has to go at the end of the key behind a version test of its own.
void CDEVPageKey::Serialize(platform::Archive& ar, int version)
{
    const bool storing = ar.IsStoring();
    if (storing)
        ar << Kind;
    else
        ar >> Kind;
    SerializeRect(ar, Rect);
    SerializeText(ar, TargetPage);
    SerializeText(ar, Label);
    SerializeText(ar, Password);
    if (storing)
        ar << PasswordStyle;
    else
        ar >> PasswordStyle;
    SerializeText(ar, PresetName);
    TargetLink.Serialize(ar);
    if (storing) {
        ar << OnGlyph << OffGlyph << DirectAction << Inverted << HasList;
    } else {
        ar >> OnGlyph >> OffGlyph >> DirectAction >> Inverted >> HasList;
    }
    SerializeBytes(ar, OptionList);
    SerializeWords(ar, ParameterRef);
    if (storing) {
        ar << ReservedFlag << StateIndex << Single << ListOnEncoder;
        return;
    }
    ar >> ReservedFlag;
    if (version >= kStateIndexVersion)
        ar >> StateIndex;
    // A design of version 35, for example, supplies StateIndex but neither of these two, so they
    // keep their defaults in a newly made page.
    if (version >= kSingleVersion)
        ar >> Single >> ListOnEncoder;
    // The designer makes no other kinds or styles: anything else is a damaged record.
    if (Kind < 0 || Kind > kPageKeyHighestKind)
        Damaged("a panel key of unknown kind");
    if (PasswordStyle < kPasswordNone || PasswordStyle > kPasswordText)
        Damaged("a panel key of unknown password style");
}

const platform::RuntimeClass& CDEVPage::Class()
{
    static const platform::RuntimeClass c = platform::MakeRuntimeClass<CDEVPage>("CDEVPage", 1);
    return c;
}

CDEVPage::CDEVPage() : Possessor(GetDesignRegistry())
{
    for (std::size_t i = 0; i < kKeyCount; ++i)
        Keys[i].Rect[0] = kKeyLefts[i];
}

CDEVPage::~CDEVPage() = default;

// A page has no device until AddPage or the step after loading sets one; until then changes mark
// nothing.
void CDEVPage::MarkDeviceChanged()
{
    if (Device)
        Device->SetNeedsLoad(true);
}

void CDEVPage::SetName(const std::string& name)
{
    Name = name;
    MarkDeviceChanged();
}

void CDEVPage::SetTitle(const std::string& title)
{
    Title = title;
    MarkDeviceChanged();
}

void CDEVPage::SetElementRect(int element, const std::array<std::int32_t, 4>& rect)
{
    if (ValidKeyElement(element))
        Keys[static_cast<std::size_t>(element)].Rect = rect;
    else if (element == kPageElementTitle)
        TitleRect = rect;
    else if (element == kPageElementValue)
        ValueRect = rect;
}

// For an element number that is neither a key, the title nor the value field, the caller's
// rectangle stays unchanged, so it should be initialised beforehand.
void CDEVPage::GetElementRect(int element, std::array<std::int32_t, 4>& rect) const
{
    if (ValidKeyElement(element))
        rect = Keys[static_cast<std::size_t>(element)].Rect;
    else if (element == kPageElementTitle)
        rect = TitleRect;
    else if (element == kPageElementValue)
        rect = ValueRect;
}

std::int32_t CDEVPage::GetElementKind(int element) const
{
    if (ValidKeyElement(element))
        return Keys[static_cast<std::size_t>(element)].Kind;
    return element == kPageElementValue ? PageKind : 0;
}

// Tells which tools may be applied to the element, judged by the key's kind; the title and the
// value field allow none.
std::int32_t CDEVPage::GetEditMask(int element) const
{
    if (!ValidKeyElement(element))
        return 0;
    const CDEVPageKey& key = Keys[static_cast<std::size_t>(element)];
    switch (key.Kind) {
    case kPageKeyNone:
        return kPageToolPage | kPageToolPreset;
    case kPageKeyPage:
    case kPageKeyPageAndPreset:
        return kPageToolPage | kPageToolPreset | kPageToolPassword | kPageToolText;
    case kPageKeyEncoder:
        return kPageToolText;
    case kPageKeyDiscrete:
        return kPageToolAction | kPageToolText;
    case kPageKeyStoreList:
        return kPageToolPreset | kPageToolAction | kPageToolText;
    case kPageKeyPreset:
        // A preset key can also take a page change when it names its preset. One made from a
        // preset bar has an empty PresetName and so offers only the preset and text tools.
        return kPageToolPreset | kPageToolText | (key.PresetName.empty() ? 0 : kPageToolPage);
    default:
        return 0;
    }
}

// Tells which tools are already in effect on the key. Each bit returned here is also allowed by
// GetEditMask for the same key, and the password counts only for the kinds that change the page.
std::int32_t CDEVPage::GetSetMask(int element) const
{
    if (!ValidKeyElement(element))
        return 0;
    const CDEVPageKey& key = Keys[static_cast<std::size_t>(element)];
    const std::int32_t password = key.PasswordStyle != kPasswordNone ? kPageToolPassword : 0;
    switch (key.Kind) {
    case kPageKeyPage:
        return kPageToolPage | password;
    case kPageKeyPageAndPreset:
        return kPageToolPage | kPageToolPreset | password;
    case kPageKeyStoreList:
    case kPageKeyPreset:
        return kPageToolPreset;
    default:
        return 0;
    }
}

void CDEVPage::MoveKey(std::size_t destination, std::size_t source)
{
    // Moving a key onto itself has to stop here, as the Clear of the source below would wipe it.
    if (destination == source || destination >= kKeyCount || source >= kKeyCount)
        return;
    // The assignment copies the whole key, rectangle included, so the destination's own place is
    // saved and put back.
    const auto rect = Keys[destination].Rect;
    Keys[destination] = Keys[source];
    Keys[destination].Rect = rect;
    Keys[source].Clear();
    MarkDeviceChanged();
}

void CDEVPage::DeleteKey(std::size_t index)
{
    if (index >= kKeyCount)
        return;
    // Several keys may share one reference to the same object. Releasing all links and registering
    // them again after the change keeps the reference as long as another key still shows the
    // object.
    UnregisterLinks();
    Keys[index].Clear();
    RegisterLinks();
    MarkDeviceChanged();
}

// Turns a map control dropped on a key into the panel's form of it, chosen by the control's type.
// A control of another type, or one without a bound value, leaves the assignment alone.
void CDEVPage::AssignControl(std::size_t index, const CDEVPanelControl& control)
{
    if (index >= kKeyCount)
        return;
    UnregisterLinks();
    CDEVPageKey& key = Keys[index];
    const std::int32_t type = control.GetObjectType();
    // Copies the value's identity, label and parameter reference into the key. It overwrites all
    // of ParameterRef, so it has to run before FillPanelFormat, which is handed the same array.
    auto fillFromValue = [&](CCOMManagedAES24Link& value) {
        key.TargetLink = value.GetIdentity();
        key.Label = value.GetMethodName();
        CDEVParameterRef reference;
        reference.words[0] = 0, reference.words[1] = 1, reference.words[2] = 2;
        value.FillParameterRef(reference);
        std::copy(std::begin(reference.words), std::end(reference.words), key.ParameterRef.begin());
    };
    switch (type) {
    case kFader:
    case kContinuousSix:
    case kRotary:
    case kSpin:
    case kEdit:
        if (CCOMManagedAES24Link* value = control.GetBoundValue()) {
            key.ReservedFlag = 0;
            key.Kind = kPageKeyEncoder;
            fillFromValue(*value);
            control.FillPanelFormat(key.ParameterRef, key.OptionList);
        }
        break;
    case kComboBox:
    case kSwitch:
        if (CCOMManagedAES24Link* value = control.GetBoundValue()) {
            key.Kind = kPageKeyDiscrete;
            key.OptionList.clear();
            fillFromValue(*value);
            // A switch gets a fixed list of its own: value 0 with the off glyph and value 1 with
            // the on glyph, six bytes each, twelve in all. A combo box takes its list from the
            // control.
            if (type == kSwitch) {
                AppendPanelOption(key.OptionList, 0, std::string(1, static_cast<char>(key.OffGlyph)));
                AppendPanelOption(key.OptionList, 1, std::string(1, static_cast<char>(key.OnGlyph)));
                key.HasList = 0;
            } else {
                control.FillPanelFormat(key.ParameterRef, key.OptionList);
                key.HasList = 1;
            }
        }
        break;
    case kPresetBar: {
        ObjectRegistry* registry = GetRegistry();
        // The cast gives null both when the identity is not found and when it belongs to an object
        // of another class; either way the key gets no target.
        auto* store =
            registry ? dynamic_cast<cLocalPresetStore*>(registry->Find(control.GetStoreIdentity())) : nullptr;
        const std::vector<cLocalPreset*> states = store ? store->GetStates() : std::vector<cLocalPreset*>{};
        if (store && !states.empty()) {
            key.StateIndex = store->current;
            key.TargetLink = store->GetIdentity();
            key.Kind = kPageKeyPreset;
            // The store's current index may lie outside its list, for example when negative; the
            // label is then empty instead of being read past the ends.
            const bool inRange =
                store->current >= 0 && static_cast<std::size_t>(store->current) < states.size();
            key.Label = inRange ? states[static_cast<std::size_t>(store->current)]->name : std::string();
            key.PresetName.clear();
        }
        key.Single = 1;
        break;
    }
    default:
        break;
    }
    RegisterLinks();
    MarkDeviceChanged();
}

// Keys hold the name of their target page, not a pointer, so a rename has to be passed to each
// page whose keys may lead there.
void CDEVPage::RenameTargetPage(const std::string& oldName, const std::string& newName)
{
    for (CDEVPageKey& key : Keys)
        if (key.TargetPage == oldName)
            key.TargetPage = newName;
    MarkDeviceChanged();
}

// A matching key is cleared completely, so one that also recalls a preset loses that as well. The
// result tells whether at least one key matched.
bool CDEVPage::ClearKeysTargeting(const std::string& name)
{
    bool cleared = false;
    if (name.empty())
        return false;  // keys without a page change have an empty target too
    for (CDEVPageKey& key : Keys) {
        if (key.TargetPage != name)
            continue;
        key.Clear();
        cleared = true;
    }
    if (cleared)
        MarkDeviceChanged();
    return cleared;
}

// Reading a page does not call this, so key links hold no reference until it runs. A target that
// the registry cannot find yet is skipped without an error.
void CDEVPage::RegisterLinks()
{
    ObjectRegistry* registry = GetRegistry();
    if (!registry)
        return;
    for (CDEVPageKey& key : Keys)
        if (key.HasTargetKind() && key.HasTarget()) {
            Possession* target = registry->Find(key.TargetLink);
            // One reference per object, however many keys show it.
            if (target && !Holds(target))
                registry->Lookup(key.TargetLink, this);
        }
}

// Has to run before the keys change, because their current links tell it what to release. When two
// keys share a target, the second finds it no longer held and is skipped.
void CDEVPage::UnregisterLinks()
{
    ObjectRegistry* registry = GetRegistry();
    if (!registry)
        return;
    for (CDEVPageKey& key : Keys) {
        if (!key.HasTargetKind() || !key.HasTarget())
            continue;
        Possession* target = registry->Find(key.TargetLink);
        // The background image keeps its own reference.
        if (target && Holds(target) && !(HasBitmap && BitmapLink.IsEqual(*target)))
            registry->Release(target, this);
    }
}

void CDEVPage::ChangedByNotice()
{
    if (View)
        View->InvalidatePage();
    MarkDeviceChanged();
}

bool CDEVPage::OnNotify(Possession* possession, PossessionNotice& notice)
{
    if (!possession)
        return Possessor::OnNotify(possession, notice);
    // Both kinds handled here return true even when no key was concerned; everything else is left
    // to the base class.
    if (notice.kind == kNoticeGoingAway) {
        bool changed = false;
        for (CDEVPageKey& key : Keys)
            if (key.HasTargetKind() && key.HasTarget() && key.TargetLink.IsEqual(*possession)) {
                key.Clear();
                changed = true;
            }
        if (HasBitmap && BitmapLink.IsEqual(*possession)) {
            // Clearing the flag is enough to drop the image, since the link is used only while the
            // flag is set.
            HasBitmap = 0;
            changed = true;
        }
        if (changed)
            ChangedByNotice();
        return true;
    }
    if (notice.kind == kNoticePresetRemoved) {
        // The cast relies on this notice kind being sent as a PossessionValueNotice, whose value
        // is the index of the removed state.
        const std::int32_t removed = static_cast<PossessionValueNotice&>(notice).value;
        bool changed = false;
        for (CDEVPageKey& key : Keys) {
            if (!key.HasTargetKind() || !key.HasTarget() || !key.TargetLink.IsEqual(*possession))
                continue;
            // Keeps the indices in step with the store's shortened list: when state 2 is removed,
            // a key on 2 is cleared, a key on 3 moves to 2 and a key on 1 stays.
            if (key.StateIndex == removed) {
                key.Clear();
                changed = true;
            } else if (key.StateIndex > removed) {
                --key.StateIndex;
                changed = true;
            }
        }
        if (changed)
            ChangedByNotice();
        return true;
    }
    return Possessor::OnNotify(possession, notice);
}

void CDEVPage::Serialize(platform::Archive& ar)
{
    const int version = DesignFileVersion(ar);
    const bool storing = ar.IsStoring();
    SerializeText(ar, Name);
    SerializeText(ar, Title);
    SerializeRect(ar, TitleRect);
    SerializeRect(ar, ValueRect);
    if (storing)
        ar << PageKind;
    else
        ar >> PageKind;
    ValueLink.Serialize(ar);
    SerializeText(ar, ValueText);
    if (storing || version >= kBitmapVersion) {
        if (storing)
            ar << HasBitmap;
        else
            ar >> HasBitmap;
        BitmapLink.Serialize(ar);
        // Storing writes the flag as it stands, but a value other than 0 or 1 on reading means
        // that the data is damaged or the reader is out of step.
        if (!storing && HasBitmap != 0 && HasBitmap != 1)
            Damaged("a panel page with a damaged bitmap flag");
    }
    for (CDEVPageKey& key : Keys)
        key.Serialize(ar, version);
    if (storing)
        return;
    // Every page the panel knows follows the selected key with its encoder.
    PageKind = kPageKind;
    // The page becomes a holder of its image here, because RegisterLinks covers the keys alone;
    // that is how it hears when the image goes away.
    if (version >= kBitmapVersion && HasBitmap)
        if (ObjectRegistry* registry = GetRegistry())
            registry->Lookup(BitmapLink, this);
}

void SerializePageList(platform::Archive& ar, std::vector<std::unique_ptr<CDEVPage>>& pages)
{
    if (ar.IsStoring()) {
        SerializeOwnedList(ar, pages);
        return;
    }
    // Made before the list is cleared, so an exception from its constructor leaves the present
    // pages untouched. The pages read have no Device yet.
    StoredListReader reader(ar, "page", CDEVPage::kMinStoredBytes);
    pages.clear();
    pages.reserve(reader.Count());
    reader.TakeEach<CDEVPage>([&pages](std::unique_ptr<CDEVPage>& page) { pages.push_back(std::move(page)); });
}

CDEVPage* CDEVDeviceInstance::AddPage(const std::string& name, const std::string& title)
{
    auto page = std::make_unique<CDEVPage>();
    // Set before the titles, so that both setters already mark the device for loading.
    page->Device = this;
    page->SetName(name);
    page->SetTitle(title);
    Pages.push_back(std::move(page));
    // The device owns the page. The pointer stays valid when the list grows, because only the
    // owning pointers move, not the pages.
    return Pages.back().get();
}

} // namespace korvalin
