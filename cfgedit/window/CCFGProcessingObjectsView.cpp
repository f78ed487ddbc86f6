/*
 * Runs the class tree, the Compile command and the usage gauge of a configuration window's side
 * pane. Device and configuration are read through the control pane, so until SetPanes supplies it
 * the tree stays empty and there is no gauge. ShowUpdating and ShowUsage open and close one gauge
 * cycle around a check. As the tree's drop site, the pane tells where a drag stands and passes the
 * drop on to the layout.
 */
#include "cfgedit/window/CCFGProcessingObjectsView.h"

#include "cfgedit/window/CCFGDeviceControlView.h"
#include "cfgedit/window/CCFGDeviceLayoutView.h"
#include "cfgedit/window/ConfigWindowServices.h"
#include "classlib/ConfigurationDescriptorRecord.h"
#include "config/CompileRun.h"
#include "config/ConfigurationInstance.h"
#include "network/DeviceInstance.h"
#include "network/LoadDevice.h"
#include "network/NetworkInfo.h"
#include "platform/UiServices.h"

#include <algorithm>

namespace korvalin::cfgwin {

namespace {

/// A compile run's view that shows nothing: the run without the compile dialog.
class QuietCompileView final : public CompileRunView {
public:
    // Lines are kept rather than shown, so that a failed run can list them in its message box.
    void AddLine(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

/// The compile without its dialog: a failure is told, never passed over.
void CompileWithoutDialog(CDEVDeviceInstance& device)
{
    CDEVCompileRunDevice runDevice(device);
    QuietCompileView view;
    CompileErrorRecord error;
    DeviceCompileRun run({&runDevice}, &error, view);
    if (run.Run() == DeviceCompileRun::kCompiled)
        return;
    std::string text = "The device " + device.GetPath().GetText() + " did not compile.";
    for (const std::string& line : view.lines)
        text += "\n" + line;
    platform::Ui().MessageBox(text, platform::kMbOk | platform::kMbIconError);
}

}  // namespace

// The tree receives this pane as its drop site.
CCFGProcessingObjectsView::CCFGProcessingObjectsView() : tree_(nullptr, this)
{
    OnCommand(kCompileCommand, [this] { OnCompile(); });
    OnCommandUpdate(kCompileCommand, [this](uikit::CommandUi& ui) { ui.Enable(HasGauge()); });
}

CCFGProcessingObjectsView::~CCFGProcessingObjectsView() = default;

void CCFGProcessingObjectsView::SetPanes(CCFGDeviceControlView* control, CCFGDeviceLayoutView* layout)
{
    control_ = control;
    layout_ = layout;
}

bool CCFGProcessingObjectsView::HasGauge() const { return control_ && control_->IsDeviceForm(); }

ObjectsPaneLayout CCFGProcessingObjectsView::LayoutFor(gfx::Size client, gfx::Size baseUnits) const
{
    const int margin = 3 * baseUnits.cx / 4;
    const int gap = 3 * baseUnits.cy / 8;
    const int treeTop = 3 * baseUnits.cy / 2;
    const int labelTop = baseUnits.cy / 4;
    const bool gauge = HasGauge();
    // The bottom is where the tree ends. With base units 8 by 16, gap is 6, so a client height of
    // 300 gives 240 with a gauge: button 246 to 268, gauge 274 to 294, one gap left below. The
    // floor of 4 gaps plus 42 stops very low windows from pushing these places further up.
    const int bottom = std::max(client.cy, 4 * gap + 42) - (gauge ? 3 * gap + 42 : gap);
    const int right = client.cx - margin;
    ObjectsPaneLayout layout;
    layout.label = {margin, labelTop, right, labelTop + treeTop};
    layout.tree = {margin, treeTop, right, bottom};
    if (gauge) {
        layout.compileButton = {margin, bottom + gap, right, bottom + gap + 22};
        layout.gauge = {margin, bottom + 2 * gap + 22, right, bottom + 2 * gap + 42};
    }
    return layout;
}

void CCFGProcessingObjectsView::OnInitialUpdate() { FillClassTree(); }

void CCFGProcessingObjectsView::FillClassTree()
{
    // Clearing comes before the checks, so an early return leaves an empty tree and no classes of
    // an earlier fill.
    tree_.DeleteAllItems();
    CDEVDeviceInstance* device = control_ ? control_->Device() : nullptr;
    CDEVConfigurationInstance* configuration = control_ ? control_->Configuration() : nullptr;
    if (!device || !control_->Network())
        return;
    tree_.SetLibrary(control_->Network()->GetLibrary());
    // The configuration's own descriptor wins; the device's class serves when there is no
    // configuration or it has no descriptor.
    const ConfigurationDescriptorRecord* entry =
        configuration && configuration->ConfigurationDescriptor ? configuration->ConfigurationDescriptor
                                                                : device->ConfigurationClass;
    if (entry)
        tree_.Fill(entry->UsableClasses);
}

void CCFGProcessingObjectsView::ShowUpdating()
{
    // A repeated request while the gauge already says so causes no second repaint.
    if (!HasGauge() || gauge_.updating)
        return;
    gauge_.updating = true;
    if (gauge_.Host())
        gauge_.Host()->Invalidate(gauge_.Host()->ClientRect());
}

void CCFGProcessingObjectsView::ShowUsage(std::optional<int> percent)
{
    if (percent)
        gauge_.value = *percent;
    // Cleared even without a figure, or a check that failed would leave the gauge updating and
    // ShowUpdating would return early from then on.
    gauge_.updating = false;
    if (gauge_.Host())
        gauge_.Host()->Invalidate(gauge_.Host()->ClientRect());
}

void CCFGProcessingObjectsView::OnCompile()
{
    CDEVDeviceInstance::GoOffline();
    CDEVDeviceInstance* device = control_ ? control_->Device() : nullptr;
    if (!device)
        return;
    // Images are dropped before the program check, so this also happens for a device that has no
    // program to compile.
    if (CDEVConfigurationInstance* configuration = control_->Configuration())
        configuration->InvalidateImages();
    if (!control_->DeviceHasProgram())
        return;
    // A compile service, when set, takes the place of the run without a dialog.
    if (Services().compile)
        Services().compile(*device);
    else
        CompileWithoutDialog(*device);
}

ClassDropSite::Kind CCFGProcessingObjectsView::WindowAt(gfx::Point screen) const
{
    // The layout is tested first, so it wins where both rectangles contain the point.
    if (layout_ && layout_->Host()) {
        const gfx::Point p = layout_->Host()->ScreenToClient(screen);
        if (layout_->Host()->ClientRect().Contains(p))
            return Kind::LayoutView;
    }
    if (tree_.Host() && tree_.Host()->ClientRect().Contains(tree_.Host()->ScreenToClient(screen)))
        return Kind::Tree;
    return Kind::Elsewhere;
}

gfx::Point CCFGProcessingObjectsView::ScreenToLayout(gfx::Point screen) const
{
    // Without a layout window the point comes back unchanged, still in screen coordinates.
    return layout_ && layout_->Host() ? layout_->Host()->ScreenToClient(screen) : screen;
}

void CCFGProcessingObjectsView::DropProcessingObject(std::uint32_t classId, gfx::Point layoutClient)
{
    if (layout_)
        layout_->DropProcessingObject(classId, layoutClient);
}

}  // namespace korvalin::cfgwin
