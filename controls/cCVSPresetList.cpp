/*
 * Keeps a list of preset names with the index of the current one, for the holders that share it.
 * Recalls come in by name through OnNotify, which turns the name into an index; SetCurrent takes
 * an index directly, stores it and tells the holders. The lists go to and from the design file
 * through a block that passes the document's registry to SerializeAll.
 */
#include "controls/cCVSPresetList.h"

#include "controls/cCVSDropListBox.h"
#include "document/KorvalinDoc.h"
#include "model/RegisteredObjectBlock.h"

#include <algorithm>

namespace korvalin::controls {

const platform::RuntimeClass& cCVSPresetList::Class()
{
    static const platform::RuntimeClass c =
        platform::MakeRuntimeClass<cCVSPresetList>("cCVSPresetList", 1, &Identity::Class());
    return c;
}

void cCVSPresetList::Serialize(platform::Archive& archive)
{
    Identity::Serialize(archive);
    SerializeTexts(entries, archive);
    // The index is not in the stream, and an old one could point past the entries just read.
    if (archive.IsLoading())
        current = -1;
}

bool cCVSPresetList::OnNotify(PossessionNotice& notice)
{
    if (notice.kind != kNoticeNameSelected)
        return Possession::OnNotify(notice);
    // The presets send a text notice whose first text is the recalled preset's name.
    const std::string& name = static_cast<PossessionTextNotice&>(notice).firstText;
    // The first of equal names wins; a name that is not in the list leaves the current entry as it
    // was.
    if (const auto at = std::find(entries.begin(), entries.end(), name); at != entries.end())
        current = static_cast<std::int32_t>(at - entries.begin());
    return true;
}

void cCVSPresetList::SetCurrent(std::int32_t index, Possessor* except)
{
    current = index;
    PossessionValueNotice changed(kNoticeValueChanged, index);
    NotifyHolders(changed, except, true, false);
}

void cCVSPresetList::SerializeAll(platform::Archive& archive, ObjectRegistry& registry)
{
    SerializeRegisteredObjects<cCVSPresetList>(archive, registry, kClassIdPresetList, "preset list");
}

namespace {

class PresetListBlock : public DesignBlock {
public:
    explicit PresetListBlock(CAPPKorvalinDoc& document) : document_(document) {}
    void Serialize(platform::Archive& archive) override { cCVSPresetList::SerializeAll(archive, document_.Registry()); }

private:
    CAPPKorvalinDoc& document_;
};

}  // namespace

std::unique_ptr<DesignBlock> MakePresetListBlock(CAPPKorvalinDoc& document)
{
    return std::make_unique<PresetListBlock>(document);
}

}  // namespace korvalin::controls
