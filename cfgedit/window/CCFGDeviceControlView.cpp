#include "cfgedit/window/CCFGDeviceControlView.h"

#include "cfgedit/layout/CCFGLayoutModel.h"
#include "cfgedit/window/CCFGDeviceLayoutView.h"
#include "cfgedit/window/CCFGProcessingObjectsView.h"
#include "cfgedit/window/ConfigWindowServices.h"
#include "classlib/BoxDescriptorRecord.h"
#include "config/ConfigurationInstance.h"
#include "model/Identity.h"
#include "model/ObjectRegistry.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "platform/ModalWatch.h"

#include <algorithm>

namespace korvalin::cfgwin {

CCFGDeviceControlView::CCFGDeviceControlView(ObjectRegistry& registry, int form)
    : Possessor(&registry), registry_(registry), form_(form)
{
    network_ = static_cast<CDEVInfo*>(registry.Lookup(Identity("DEVICE INFO"), this));
    // The macro window shows the "User Macro" pseudo-device, whose configurations are macros.
    CDEVDeviceInstance* shown = !network_                ? nullptr
                                : form_ == kMacroForm ? network_->GetMacroDevice()
                                                      : network_->GetSelectedDevice();
    if (shown) {
        device_ = static_cast<CDEVDeviceInstance*>(registry.Register(shown, this));
        configuration_ = device_->GetCurrentConfiguration();
    }
}

CCFGDeviceControlView::~CCFGDeviceControlView() = default;

bool CCFGDeviceControlView::DeviceHasProgram() const
{
    return device_ && device_->Type && (device_->Type->DescriptorFlags & 1);
}

void CCFGDeviceControlView::SetPanes(CCFGDeviceLayoutView* layout, CCFGProcessingObjectsView* objects)
{
    layout_ = layout;
    objects_ = objects;
}

void CCFGDeviceControlView::OnInitialUpdate()
{
    if (!device_)
        return;
    FillConfigurationList();
    UpdateTitle();
    UpdatePath();
    metering_ = configuration_ && configuration_->DynamicMetering;
    Changed();
}

void CCFGDeviceControlView::FillConfigurationList()
{
    names_.clear();
    if (!device_)
        return;
    for (const auto& configuration : device_->Configurations)
        names_.push_back(configuration->Name);
    selected_ = device_->CurrentConfiguration;
}

void CCFGDeviceControlView::UpdateTitle()
{
    title_.clear();
    if (device_) {
        const CDEVConfigurationInstance* current = device_->GetCurrentConfiguration();
        title_ = device_->GetPath().GetText() + " - " + (current ? current->Name : std::string());
    }
}

void CCFGDeviceControlView::UpdatePath()
{
    if (!device_) {
        pathText_.clear();
        return;
    }
    pathText_ = device_->GetPath().GetText();
    if (pathText_.empty())
        pathText_ = "(Dummy)";
}

void CCFGDeviceControlView::Changed()
{
    if (changed)
        changed();
}

void CCFGDeviceControlView::SelectConfiguration(int index)
{
    CDEVDeviceInstance::GoOffline();
    if (!device_ || index < 0 || index >= static_cast<int>(names_.size()))
        return;
    if (layout_)
        layout_->ShowModel(nullptr);
    // The pane shows the configuration when the device's notice reaches it, as every other
    // window showing the device follows it then.
    device_->ChooseConfiguration(static_cast<std::size_t>(index));
    device_->SetNeedsLoad(true);
}

void CCFGDeviceControlView::ShowCurrentConfiguration()
{
    if (!device_)
        return;
    const int count = static_cast<int>(device_->Configurations.size());
    if (device_->CurrentConfiguration >= count)
        device_->CurrentConfiguration = 0;
    configuration_ = device_->GetCurrentConfiguration();
    FillConfigurationList();
    if (layout_)
        layout_->ShowModel(configuration_ ? dynamic_cast<CCFGLayoutModel*>(configuration_->Layout.get()) : nullptr);
    UpdateTitle();
    if (objects_)
        objects_->FillClassTree();
    if (configurationShown)
        configurationShown();
    metering_ = configuration_ && configuration_->DynamicMetering;
    Changed();
}

void CCFGDeviceControlView::OnConfigurations()
{
    if (!device_ || !IsDeviceForm() || !Services().configurationsDialog)
        return;
    // The dialog may delete the configuration shown here while it stays open, and the window
    // goes on drawing and checking meanwhile: the panes move to the device's current one.
    // The design may close instead, taking this window with it.
    platform::ModalWatch watch({uikit::WatchKey(*this)});
    const std::optional<int> current = Services().configurationsDialog(*device_, device_->CurrentConfiguration,
                                                                       [this] { ConfigurationsChanged(); });
    if (watch.Lost() || !current || !device_)
        return;
    FillConfigurationList();
    SelectConfiguration(*current);
}

void CCFGDeviceControlView::ConfigurationsChanged()
{
    if (!device_)
        return;
    const bool shownStays = std::any_of(device_->Configurations.begin(), device_->Configurations.end(),
                                        [this](const auto& c) { return c.get() == configuration_; });
    if (!shownStays) {
        ShowCurrentConfiguration();
        return;
    }
    FillConfigurationList();
    UpdateTitle();
    Changed();
}

void CCFGDeviceControlView::SetMetering(bool on)
{
    metering_ = on;
    if (layout_)
        layout_->RestartResourceCheck();
    if (configuration_)
        configuration_->DynamicMetering = on;
    if (device_)
        device_->InvalidateImages();
    Changed();
}

void CCFGDeviceControlView::DeviceGone()
{
    // The layout lets go of the view while the device still holds it.
    if (layout_)
        layout_->ShowModel(nullptr);
    device_ = nullptr;
    configuration_ = nullptr;
    names_.clear();
    selected_ = -1;
    pathText_.clear();
    title_.clear();
    if (objects_)
        objects_->FillClassTree();
    Changed();
    if (deviceGone)
        deviceGone();
}

bool CCFGDeviceControlView::OnNotify(Possession* possession, PossessionNotice& notice)
{
    switch (notice.kind) {
    case kNoticeGoingAway:
        // The pane belongs to its window: it forgets what goes rather than queue itself for
        // deletion as a plain holder would.
        if (device_ && possession == device_)
            DeviceGone();
        else if (possession == network_)
            network_ = nullptr;
        return true;
    case kNoticeDeviceDeleting:
        if (device_ && static_cast<PossessionPointerNotice&>(notice).pointer == device_) {
            // Still owned by the network: letting go here deletes nothing under the notice.
            registry_.Release(device_, this);
            DeviceGone();
        }
        return true;
    case kNoticeDeviceTypeChanged:
        // The type may bring other configurations and layouts: the panes take them afresh.
        if (device_ && possession == device_)
            ShowCurrentConfiguration();
        return true;
    case kNoticeConfigurationDeleted:
        // Sent while the deleted configuration still exists, its layout included.
        if (device_ && static_cast<PossessionTextNotice&>(notice).pointer == device_)
            ConfigurationsChanged();
        return true;
    case kNoticeNameSelected:
        if (device_ && static_cast<PossessionTextNotice&>(notice).pointer == device_)
            ShowCurrentConfiguration();
        return true;
    case kNoticeDeviceRenamed:
        if (device_ && static_cast<PossessionPointerNotice&>(notice).pointer == device_) {
            UpdatePath();
            UpdateTitle();
            Changed();
        }
        return true;
    default:
        return Possessor::OnNotify(possession, notice);
    }
}

}  // namespace korvalin::cfgwin
