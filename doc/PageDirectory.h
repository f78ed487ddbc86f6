/*
 * Answers association lookups straight from the document's own page list and caches nothing, so
 * pages added or removed count at once.
 */
#pragma once

#include "doc/KorvalinDoc.h"

namespace korvalin {

/// @brief The design's pages as the data sets associations resolve against.
class PageDirectory final : public DataSetDirectory {
public:
    explicit PageDirectory(const CAPPKorvalinDoc& document) : document_(document) {}

    // Compares addresses only and never dereferences the argument, so a pointer to a page already
    // deleted can be asked about.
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
    AssociatedDataSet* FindDataSetByTitle(const std::string& title, const std::string& suffix) const override
    {
        return document_.FindPageByTitle(title, suffix, true);
    }

private:
    // Not owned: the document must outlive this object.
    const CAPPKorvalinDoc& document_;
};

}  // namespace korvalin
