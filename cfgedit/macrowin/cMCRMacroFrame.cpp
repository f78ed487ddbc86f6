#include "cfgedit/macrowin/cMCRMacroFrame.h"

#include "doc/KorvalinDoc.h"
#include "mapwin/view/cCVSDevicelessView.h"
#include "network/DeviceInstance.h"

#include <algorithm>

namespace korvalin::macrowin {

namespace {
/// The macro page shown first: the one of the macro device's current configuration.
mapwin::CCVSDataSet* CurrentPage(CAPPKorvalinDoc& document)
{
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
