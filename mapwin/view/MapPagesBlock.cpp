#include "mapwin/view/MapPagesBlock.h"

#include "mapwin/view/CCVSDataSet.h"
#include "model/StoredList.h"

namespace korvalin::mapwin {

namespace {
/// The least a stored page can take: its class tag and its two empty texts.
constexpr std::uint32_t kLeastPageBytes = 10;
}  // namespace

void MapPagesBlock::Serialize(platform::Archive& archive)
{
    if (archive.IsStoring()) {
        // A page the user deleted stays in memory for its window; it is not part of the design.
        std::vector<CCVSDataSet*> kept;
        for (const auto& page : pages_)
            if (auto* dataSet = dynamic_cast<CCVSDataSet*>(page.get()); dataSet && dataSet->inUse)
                kept.push_back(dataSet);
        archive << static_cast<std::int32_t>(kept.size());
        for (CCVSDataSet* page : kept)
            archive.WriteObject(page);
        return;
    }
    StoredListReader(archive, "map page", kLeastPageBytes).TakeEach<CCVSDataSet>([this](std::unique_ptr<CCVSDataSet>& page) {
        pages_.push_back(std::move(page));
    });
}

}  // namespace korvalin::mapwin
