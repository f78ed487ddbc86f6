/*
 * Joins the three panes of a configuration window and keeps the live frames in a file-local list.
 * Construction introduces the panes to one another; InitialUpdate later fills them and sets the
 * heights OnSize works from. RedrawView searches the list to bring a finished check's usage to the
 * right gauge.
 */
#include "cfgedit/window/CCFGFrame.h"

#include "cfgedit/window/ConfigWindowRules.h"
#include "config/ConfigurationCompiler.h"
#include "network/DeviceInstance.h"

#include <algorithm>

namespace korvalin::cfgwin {

namespace {
std::vector<CCFGFrame*>& Frames()
{
    static std::vector<CCFGFrame*> frames;
    return frames;
}
}  // namespace

CCFGFrame::CCFGFrame(ObjectRegistry& registry) : CCFGFrame(registry, kDeviceForm) {}

CCFGFrame::CCFGFrame(ObjectRegistry& registry, int form) : control_(registry, form)
{
    control_.SetPanes(&layout_, &objects_);
    objects_.SetPanes(&control_, &layout_);
    layout_.SetPanes(&control_, &objects_);
    AddPane(control_);
    AddPane(objects_);
    AddPane(layout_);
    // The side panes hand the layout commands that reach them to the layout.
    control_.ForwardCommandsTo(&layout_);
    objects_.ForwardCommandsTo(&layout_);
    Frames().push_back(this);
}

// Leaving the list here keeps RedrawView from reaching a destroyed frame.
CCFGFrame::~CCFGFrame() { std::erase(Frames(), this); }

bool CCFGFrame::ShowsSidePanes() const { return control_.DeviceHasProgram(); }

void CCFGFrame::InitialUpdate(int formHeight)
{
    control_.OnInitialUpdate();
    objects_.OnInitialUpdate();
    layout_.OnInitialUpdate();
    // The row must start above zero, since ControlRowHeight leaves a row of 0 at 0.
    formHeight_ = controlRow_ = formHeight;
    SetTitle(control_.Title());
    SetActiveView(&layout_);
}

int CCFGFrame::OnSize(int clientHeight)
{
    // The last result is fed back in: with a form of 200, a client height of 220 gives 160, and a
    // later 400 gives 200 again.
    controlRow_ = cfgwin::ControlRowHeight(formHeight_, controlRow_, clientHeight);
    return controlRow_;
}

void RedrawView(const CDEVConfigurationInstance& configuration, const ResourceCheckResult& result)
{
    for (CCFGFrame* frame : Frames())
        if (frame->ControlPane().Configuration() == &configuration)
            frame->ObjectsPane().ShowUsage(result.UsagePercent ? std::optional<int>(*result.UsagePercent) : std::nullopt);
}

}  // namespace korvalin::cfgwin
