/*
 * Serves a macro's panel from a map page's item list, and refuses an entry whose panel binds a
 * switchable value that the panel does not report as used.
 */
#include "cfgedit/macro/MacroEntry.h"

#include "config/ConfigurationParts.h"
#include "mapwin/cCVSControl.h"
#include "mapwin/cCVSObjectList.h"
#include "values/Switchable.h"

namespace korvalin {

void PagePanel::WriteDialogDescriptor(mapwin::MapMacroBuilder& builder, ByteOrderArchive& ar)
{
    // Items that are not controls, or that the page does not accept, leave no record.
    for (diagram::CDiagramItem* item : page_.ItemList())
        if (auto* control = dynamic_cast<mapwin::cCVSControl*>(item); control && page_.AcceptsItem(item) != 0)
            control->WriteDescriptorRecord(builder, ar);
}

std::vector<CCOMManagedAES24Link*> PagePanel::CollectBoundValues()
{
    mapwin::BoundValueList values;
    page_.CollectBoundValues(values);
    return values;
}

bool PagePanel::IsValueUsed(const CCOMManagedAES24Link* value)
{
    return page_.IsValueUsed(value) != 0;
}

std::string MacroEntry::CheckComplexControls() const
{
    if (!page)
        return {};
    for (CCOMManagedAES24Link* value : page->CollectBoundValues()) {
        const bool switched = dynamic_cast<CCOMSwitchableContinuous*>(value) != nullptr ||
                              dynamic_cast<CCOMSwitchableDiscrete*>(value) != nullptr;
        // Plain values pass at once; a switchable one must also be reported as used. The first
        // that is not ends the check.
        if (switched && !page->IsValueUsed(value))
            return "Controls whose action is determined by selection in a complex graphical control\n"
                   "may not be used without the complex control panel itself\n"
                   "Please remove or add relevant controls and try again";
    }
    return {};
}

}  // namespace korvalin
