#pragma once

#include "model/Possession.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvalin {
class CAPPKorvalinDoc;
class DesignBlock;
class ObjectRegistry;
}

namespace korvalin::controls {

/// @brief The global presets a preset combo offers, by name, and which of them was recalled
/// last. Every combo copied from one shares its list, so they all show the same preset.
class cCVSPresetList : public Possession {
public:
    /// The name a new combo gives its list, with a number no other object has.
    static constexpr const char* kNameFormat = "Preset Combo:%d";

    cCVSPresetList() = default;
    explicit cCVSPresetList(const Identity& identity) : Possession(identity) {}

    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    /// The identity, then the entries; the current entry is not kept (a loaded list has none).
    void Serialize(platform::Archive& archive) override;
    std::int32_t GetClassId() const override { return kClassIdPresetList; }
    std::int32_t GetClassIdAt(int level) const override
    {
        return level == 0 ? kClassIdPresetList : Possession::GetClassIdAt(level - 1);
    }
    /// A recalled preset (kind 258, a text notice with the preset's name first) becomes the
    /// current entry when the list has it; the holders then hear the same notice.
    bool OnNotify(PossessionNotice& notice) override;

    /// Makes `index` current and tells every holder but `except` (kind 6).
    void SetCurrent(std::int32_t index, Possessor* except);

    /// The design-file block: a 32-bit count, then every registered list as an archived
    /// object. A list read whose identity is registered already is dropped.
    static void SerializeAll(platform::Archive& archive, ObjectRegistry& registry);

    std::vector<std::string> entries;
    std::int32_t current = -1;
};

/// The document's block of preset lists, read and written through `SerializeAll`.
std::unique_ptr<DesignBlock> MakePresetListBlock(CAPPKorvalinDoc& document);

}  // namespace korvalin::controls
