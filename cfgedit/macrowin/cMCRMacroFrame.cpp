#include "cfgedit/macrowin/cMCRMacroFrame.h"

#include "document/KorvalinDoc.h"
#include "mapwin/view/cCVSDevicelessView.h"
#include "network/DeviceInstance.h"

#include <algorithm>
#include <utility>

namespace korvalin::macrowin {

namespace {
/// The macro page shown first: the one the design handed over as the next view's (it is taken,
/// so no later view finds a page that a Delete may have removed), else the one of the macro
/// device's current configuration.
mapwin::CCVSDataSet* CurrentPage(CAPPKorvalinDoc& document)
{
    const auto& pages = document.macroPages;
    if (std::any_of(pages.begin(), pages.end(), [&](const auto& p) { return p.get() == document.nextViewPage; }))
        return dynamic_cast<mapwin::CCVSDataSet*>(std::exchange(document.nextViewPage, nullptr));
    const CDEVDeviceInstance* device = document.MacroDevice();
    const auto index = static_cast<std::size_t>(device ? std::max(device->CurrentConfiguration, 0) : 0);
    return index < document.macroPages.size() ? dynamic_cast<mapwin::CCVSDataSet*>(document.macroPages[index].get())
                                              : nullptr;
}
}  // namespace

cMCRMacroFrame::cMCRMacroFrame(CAPPKorvalinDoc& document)
    : CCFGFrame(document.Registry(), cfgwin::kMacroForm), document_(document), form_(document, *this)
{
    if (mapwin::CCVSDataSet* page = CurrentPage(document)) {
        panel_ = std::make_unique<mapwin::cCVSDevicelessView>(document, *page);
        AddPane(*panel_);
    }
    // A macro is never loaded into a device: its layout needs no resource check.
    LayoutView().resourceCheckAllowed = false;
    form_.SetPanelView(panel_.get());
    document_.macroFrame = this;
}

cMCRMacroFrame::~cMCRMacroFrame()
{
    if (document_.macroFrame == this)
        document_.macroFrame = nullptr;
    // The panel lets go of its page before the panes go; the form is gone before the pane.
    ControlPane().configurationShown = nullptr;
    form_.SetPanelView(nullptr);
    panel_.reset();
}

void cMCRMacroFrame::InitialUpdate(int formHeight)
{
    if (panel_)
        panel_->OnInitialUpdate();
    CCFGFrame::InitialUpdate(formHeight);
    form_.FillGroupList();
}

cMCRMacroFrame* cMCRMacroFrame::FrameOf(const CAPPKorvalinDoc& document)
{
    return dynamic_cast<cMCRMacroFrame*>(document.macroFrame);
}

}  // namespace korvalin::macrowin
