#include "mapwin/view/MapPagesBlock.h"

#include "mapwin/view/CCVSDataSet.h"

namespace korvalin::mapwin {

namespace {
/// The least a stored page can take: its class tag and its two empty texts.
constexpr std::uint64_t kLeastPageBytes = 10;

[[noreturn]] void Refuse(const char* what)
{
    throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat, what);
}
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
    std::int32_t count = 0;
    archive >> count;
    if (count < 0)
        Refuse("a negative count of map pages");
    archive.RequireAvailable(static_cast<std::uint64_t>(count) * kLeastPageBytes);
    for (std::int32_t i = 0; i < count; ++i) {
        std::unique_ptr<platform::Object> object(archive.TakeObject(&korvalin::CCVSDataSet::Class()));
        auto* page = dynamic_cast<CCVSDataSet*>(object.get());
        if (!page)
            Refuse("an empty map page entry");
        object.release();
        pages_.emplace_back(page);
    }
}

}  // namespace korvalin::mapwin
