#pragma once

#include "document/KorvalinDoc.h"

namespace korvalin {

/// @brief The design's pages as the data sets associations resolve against.
class PageDirectory final : public DataSetDirectory {
public:
    explicit PageDirectory(const CAPPKorvalinDoc& document) : document_(document) {}

    bool HoldsDataSet(const AssociatedDataSet* dataSet) const override
    {
        for (const auto& page : document_.pages)
            if (static_cast<const AssociatedDataSet*>(page.get()) == dataSet)
                return true;
        return false;
    }
    AssociatedDataSet* FindDataSet(const std::string& typeName, std::int32_t number) const override
    {
        return document_.FindPage(typeName, number);
    }
    /// The first page of that full title the user has not deleted. A page in use, open or not,
    /// is what a window link by title opens: skipping pages in use (or open ones) would leave
    /// every link by title without a target, and a panel's pages made again under new options
    /// are open when their links look for them.
    AssociatedDataSet* FindDataSetByTitle(const std::string& title, const std::string& suffix) const override
    {
        const std::string wanted = title + suffix;
        for (const auto& page : document_.pages)
            if (page->inUse && page->GetTitle(true) == wanted)
                return page.get();
        return nullptr;
    }

private:
    const CAPPKorvalinDoc& document_;
};

}  // namespace korvalin
