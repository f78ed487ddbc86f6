// The entry points of the preference pages, the gallery, the kit list and the title block page
// are joined in here; until then their commands stay disabled.
#include "app/ShellPages.h"

#include "app/DesignerCommands.h"

namespace korvalin::shellpages {

bool IsShellPageCommand(uikit::CommandId id)
{
    return id == dcmd::kPreferences || id == dcmd::kImageGallery || id == dcmd::kKitList ||
           id == dcmd::kFileProperties;
}

bool IsAvailable(CAPPDesignerApp&, uikit::CommandId)
{
    return false;
}

void Run(CAPPDesignerApp&, uikit::CommandId)
{
}

}  // namespace korvalin::shellpages
