#pragma once

#include "document/KorvalinDoc.h"

#include <memory>
#include <string>
#include <vector>

namespace korvalin {

/// Makes a new page of a type ("Map Window", "Macro Window") in the document's registry.
using PageMaker = std::unique_ptr<DesignPage> (*)(CAPPKorvalinDoc& document, const std::string& typeName);
/// Makes the block that stores `list` (the map-window or the macro-window pages).
using PageBlockMaker = std::unique_ptr<DesignBlock> (*)(CAPPKorvalinDoc& document,
                                                        std::vector<std::unique_ptr<DesignPage>>& list);
/// The map windows install the pages with their objects at start-up (`RegisterMapViewClasses`);
/// without them a page is a plain `DesignPage` and the page blocks are empty.
void SetPageMakers(PageMaker page, PageBlockMaker block);
/// A new page of that type, not yet listed.
std::unique_ptr<DesignPage> MakeDesignPage(CAPPKorvalinDoc& document, const std::string& typeName);
/// The page blocks of a new document (the empty block without makers).
std::unique_ptr<DesignBlock> MakePageBlock(CAPPKorvalinDoc& document, std::vector<std::unique_ptr<DesignPage>>& list);

}  // namespace korvalin
