#include "network/DevicePage.h"

#include "model/CurrentDocument.h"
#include "network/DeviceInstance.h"

namespace korvalin {

namespace {
constexpr int kStateIndexVersion = 30;
constexpr int kSingleVersion = 40;
constexpr int kBitmapVersion = 43;
/// The key rectangles' left edges of a new page: three keys a row.
constexpr std::int32_t kKeyLefts[CDEVPage::kKeyCount] = {0, 85, 170, 0, 85, 170};

template <std::size_t N>
void SerializeWords(platform::Archive& ar, std::array<std::int32_t, N>& words)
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
    ar.RequireAvailable(count);
    bytes.resize(count);
    if (count)
        ar.ReadExact(bytes.data(), count);
}
}  // namespace

void CDEVPageKey::Clear()
{
    const auto rect = Rect;
    *this = CDEVPageKey{};
    Rect = rect;
}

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
    if (version >= kSingleVersion)
        ar >> Single >> ListOnEncoder;
}

const platform::RuntimeClass& CDEVPage::Class()
{
    static const platform::RuntimeClass c = platform::MakeRuntimeClass<CDEVPage>("CDEVPage", 1);
    return c;
}

CDEVPage::CDEVPage()
{
    for (std::size_t i = 0; i < kKeyCount; ++i)
        Keys[i].Rect[0] = kKeyLefts[i];
}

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
    }
    for (CDEVPageKey& key : Keys)
        key.Serialize(ar, version);
    // Every page the panel knows follows the selected key with its encoder.
    if (!storing)
        PageKind = kPageKind;
}

CDEVPage* CDEVDeviceInstance::AddPage(const std::string& name, const std::string& title)
{
    auto page = std::make_unique<CDEVPage>();
    page->Device = this;
    page->SetName(name);
    page->SetTitle(title);
    Pages.push_back(std::move(page));
    return Pages.back().get();
}

}  // namespace korvalin
