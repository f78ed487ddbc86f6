// The control panels of devices and processing objects as the document opens and closes them.
#include "document/DocumentWindows.h"
#include "document/KorvalinDoc.h"

#include "network/NetworkInfo.h"
#include "platform/ModalWatch.h"

#include <algorithm>

namespace korvalin {

namespace {
ControlPanelOpener& InstalledOpener()
{
    static ControlPanelOpener opener;
    return opener;
}

// The instance a notice of kind 65 (a device) or 81 (a processing object) names.
CDEVInstanceBase* InstanceOf(PossessionNotice& notice)
{
    void* pointer = static_cast<PossessionPointerNotice&>(notice).pointer;
    if (pointer == nullptr)
        return nullptr;
    if (notice.kind == kNoticeDeviceDeleting)
        return static_cast<CDEVDeviceInstance*>(pointer);
    return static_cast<CDEVProcessingObjectInstance*>(pointer);
}
}  // namespace

void SetControlPanelOpener(ControlPanelOpener opener) { InstalledOpener() = std::move(opener); }

DesignPage* CAPPKorvalinDoc::OpenControlPanel(CDEVInstanceBase& owner, std::size_t panelIndex)
{
    return InstalledOpener() ? InstalledOpener()(*this, owner, panelIndex) : nullptr;
}

bool CAPPKorvalinDoc::OnNotify(Possession* possession, PossessionNotice& notice)
{
    return OnOwnerNotice(possession, notice);
}

bool CAPPKorvalinDoc::OnOwnerNotice(Possession* possession, PossessionNotice& notice)
{
    if (notice.kind != kNoticeDeviceDeleting && notice.kind != kNoticeObjectRemoving)
        return PossessionOwner::OnNotify(possession, notice);
    CDEVInstanceBase* instance = InstanceOf(notice);
    if (instance == nullptr)
        return true;
    instance->Associations.Resolve(DataSets());
    auto* page = dynamic_cast<DesignPage*>(instance->Associations.GetDataSet(0));
    const bool ours = std::any_of(pages.begin(), pages.end(), [&](const auto& p) { return p.get() == page; });
    if (page != nullptr && ours) {
        page->inUse = false;
        // The panel's window goes once no loop runs that may hold it, if the page is still ours.
        platform::WhenLoopsEnd(uikit::WatchKey(*this), [this, page] {
            const bool still = std::any_of(pages.begin(), pages.end(), [&](const auto& p) { return p.get() == page; });
            if (still && windows_ != nullptr)
                windows_->CloseFrameOf(*page);
        });
    }
    return true;
}

}  // namespace korvalin
