/*
 * Runs one modal sheet over the caller's fields and reports whether OK ended it.
 */
#include "mapwin/properties/cPRPPropSheet.h"

#include "mapwin/properties/PageSet.h"

namespace korvalin::mapwin {

bool RunObjectPropertySheet(const std::string& caption, std::uint32_t mask, ControlPages& fields,
                            const std::vector<uikit::PropertyPage*>& objectPages)
{
    // Declared before the sheet, hence destroyed after it: the sheet uses these pages.
    PageSet pages(fields);
    cPRPPropSheet sheet(caption);
    for (uikit::PropertyPage* page : objectPages)
        sheet.AddPage(*page);
    pages.AddPages(sheet, mask);
    return sheet.DoModal() == uikit::kIdOk;
}

}  // namespace korvalin::mapwin
