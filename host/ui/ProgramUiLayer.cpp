/*
 * Hands the window layer pointers to this object's own members, so the object must outlive every
 * use of them; the destructor takes them back in the reverse order of Start.
 */
#include "host/ui/ProgramUiLayer.h"

#include "uikit/ResourceBitmaps.h"

namespace korvalin::ui {

namespace {
// The shared bitmaps start-up loads, in its order.
const std::vector<std::uint32_t> kSharedBitmaps = {216, 217, 237, 238, 269, 8129, 221, 262};
}  // namespace

bool ProgramUiLayer::Start(const std::string& programDirectory)
{
    resources_ = uikit::LoadProgramResources(programDirectory);
    if (!resources_)
        return false;
    uikit::SetProgramResources(&*resources_);
    uikit::ProgramBitmaps().Load(kSharedBitmaps);
    uikit::SetDialogHost(&dialogs_);
    uikit::SetCommonDialogs(&common_);
    return true;
}

ProgramUiLayer::~ProgramUiLayer()
{
    // Also runs after a Start that returned false and installed nothing.
    uikit::SetCommonDialogs(nullptr);
    uikit::SetDialogHost(nullptr);
    uikit::ProgramBitmaps().Clear();
    uikit::SetProgramResources(nullptr);
}

}  // namespace korvalin::ui
