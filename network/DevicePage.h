#pragma once

#include "model/Identity.h"
#include "platform/Archive.h"
#include "platform/RuntimeClass.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korvalin {

class CDEVDeviceInstance;

/// @brief One key of a remote-panel page: what pressing it does (kind), its label, the page or
/// preset it goes to, the value or store it acts on, and how the panel shows it.
struct CDEVPageKey {
    std::array<std::int32_t, 4> Rect{};
    std::int32_t Kind = 0;
    std::string TargetPage;
    std::string Label;
    std::string Password;
    std::int32_t PasswordStyle = 0;
    std::string PresetName;
    std::int32_t StateIndex = 0;
    std::int32_t Single = 1;
    std::int32_t ListOnEncoder = 0;
    std::int32_t DirectAction = 0;
    std::int32_t HasList = 0;
    std::uint8_t OnGlyph = 0x81;
    std::uint8_t OffGlyph = 0x7F;
    Identity TargetLink;
    std::int32_t Inverted = 0;
    std::int32_t ReservedFlag = 0;
    std::vector<std::uint8_t> OptionList;
    std::array<std::int32_t, 8> ParameterRef{};

    /// Every field but the rectangle back to its cleared state.
    void Clear();
    void Serialize(platform::Archive& ar, int version);
};

/// @brief One page of a remote-panel device in its stored form: name, title, the two text
/// areas, the background bitmap and the six keys. The page designer and the page compiler
/// are still to come; the page keeps every stored field so that a design keeps its pages.
class CDEVPage : public platform::Object {
public:
    /// The encoder follows the selected key: the one page kind there is.
    static constexpr std::int32_t kPageKind = 16;
    static constexpr std::size_t kKeyCount = 6;

    CDEVPage();

    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    void Serialize(platform::Archive& ar) override;

    /// Tells the owning device that it must be loaded again.
    void MarkDeviceChanged();
    void SetName(const std::string& name);
    void SetTitle(const std::string& title);

    CDEVDeviceInstance* Device = nullptr;
    std::int32_t HasBitmap = 0;
    std::string Name;
    std::string Title;
    std::array<CDEVPageKey, kKeyCount> Keys;
    std::array<std::int32_t, 4> TitleRect{};
    std::array<std::int32_t, 4> ValueRect{170, 0, 0, 0};
    std::int32_t PageKind = kPageKind;
    Identity ValueLink;
    std::string ValueText;
    Identity BitmapLink;
};

}  // namespace korvalin
