// The application's link and its online side: the network's services, the host they reach
// the application through, the event-log poller, and going on and off line.
#include "app/DesignerApp.h"

#include "app/DesignerNetworkHost.h"
#include "cfgedit/window/CCFGFrame.h"
#include "network/NetworkInfo.h"
#include "network/NetworkServices.h"
#include "network/SimulatedDesignNetwork.h"
#include "online/CommsEndpoint.h"
#include "online/DeviceMessageTypes.h"
#include "platform/ModalWatch.h"
#include "platform/UiServices.h"

namespace korvalin {

namespace {
// The event log's keys; devices are visited on every tick until the user chooses otherwise.
constexpr const char* kLogSection = "Chronik";
constexpr int kDefaultLogFrequency = 100;
}  // namespace

void CAPPDesignerApp::MakeOnlineSide()
{
    DropOnlineSide();
    CDEVInfo* network = document_ ? document_->Network() : nullptr;
    if (!network)
        return;
    networkHost_ = std::make_unique<DesignerNetworkHost>(*this);
    services_ = std::make_unique<CDEVNetworkServices>(*network, *networkHost_, &profile_);
    networkHost_->Attach(services_.get());
    foundDevices_ = &services_->FoundDevices();
    // A design change that makes a live device's load stale takes the designer offline.
    SetDeviceLink(&services_->DeviceLink());
    services_->onDeviceFound = [this](const FoundDeviceRecord&) { Changed(); };
    services_->onPresetRecalled = [this](std::uint16_t group, std::uint16_t index) {
        document_->OnPresetRecalledOnDevice(group, index);
    };
    services_->onCompileStarting = [this] {
        document_->SetModifiedFlag(true);
        document_->DiscardPresetImages();
    };
    background_ = std::make_unique<CDEVBackgroundCompile>(
        *network, [this](CDEVConfigurationInstance& configuration, const ResourceCheckResult& result) {
            cfgwin::RedrawView(configuration, result);
            document_->UpdateAllViews(nullptr);
        });
    MakeLogPoller();
}

void CAPPDesignerApp::SetEventLog(DesignerEventLog* log)
{
    eventLog_ = log ? log : &noEventLog_;
    MakeLogPoller();
}

void CAPPDesignerApp::ApplyLoggingPreferences()
{
    eventLog_->SetPollFrequency(profile_.GetInt(kLogSection, "Frequency", kDefaultLogFrequency));
    eventLog_->SetLoggingEnabled(profile_.GetInt(kLogSection, "Enabled", 0) == 1);
}

void CAPPDesignerApp::MakeLogPoller()
{
    if (logPoller_)
        logPoller_->Stop();
    if (services_)
        services_->SetLogPolling(nullptr);
    logPoller_.reset();
    if (!services_)
        return;
    LogPollingDesign design;
    design.title = [this] { return document_->Title(); };
    design.presetName = [this](std::int32_t position) {
        const auto& presets = document_->presets;
        return position >= 0 && static_cast<std::size_t>(position) < presets.size()
                   ? presets[static_cast<std::size_t>(position)]->name
                   : std::string();
    };
    logPoller_ = eventLog_->MakeLogPoller(*services_, std::move(design));
    eventLog_->SetPollFrequency(profile_.GetInt(kLogSection, "Frequency", kDefaultLogFrequency));
    services_->SetLogPolling(logPoller_.get());
    if (logPoller_ && IsOnline())
        logPoller_->Start();
}

void CAPPDesignerApp::DropOnlineSide()
{
    if (logPoller_)
        logPoller_->Stop();
    background_.reset();
    foundDevices_ = &noFoundDevices_;
    if (services_ && GetDeviceLink() == &services_->DeviceLink())
        SetDeviceLink(nullptr);
    if (networkHost_)
        networkHost_->Attach(nullptr);
    services_.reset();
    logPoller_.reset();
    networkHost_.reset();
}

// ---------------------------------------------------------------------------------------------
// The link

std::optional<std::uint32_t> CAPPDesignerApp::PcHandle()
{
    // The design's network takes handle 0 for the PC; the profile's address 1 to 254 moves
    // it to the top of the handle space.
    if (!document_ || !document_->Network())
        return std::nullopt;
    Network().ApplyPcAddress(profile_.GetInt("Communications", "Address", 0));
    return Network().GetPcHandle();
}

std::vector<std::string> CAPPDesignerApp::CommsEnvironment()
{
    if (!document_ || !document_->Network())
        return {};
    std::string entry = SimulatedDesignNetwork(LogDirectory()).EnvironmentFor(Network(), programDirectory_);
    return entry.empty() ? std::vector<std::string>{} : std::vector<std::string>{std::move(entry)};
}

bool CAPPDesignerApp::StartComms()
{
    bool online = session_->StartComms();
    LinkChanged();
    return online;
}

void CAPPDesignerApp::StopComms()
{
    // The link's objects (a transfer, the devices' waits) may be held by a load's wait or a
    // dialog: asked under them, the link stops once they have ended.
    platform::WhenLoopsEnd(uikit::WatchKey(*this), [this] { StopCommsNow(); });
}

void CAPPDesignerApp::StopCommsNow()
{
    session_->StopComms();
    LinkChanged();
}

void CAPPDesignerApp::LinkChanged()
{
    // Whoever started or stopped the link, the design's views follow (the network window
    // offers no load while offline).
    if (document_)
        document_->UpdateAllViews(nullptr);
    Changed();
}

void CAPPDesignerApp::OnCommsStarted()
{
    if (services_) {
        services_->ClearFoundDevices();
        services_->Network().OnCommsStarted();
    }
    // Every device is prepared: the round of their event files begins.
    if (logPoller_)
        logPoller_->Start();
}

void CAPPDesignerApp::OnCommsStopped()
{
    // Also reached when the link fails: the link is still up here, so the views learn of the
    // change once it is down. Outputs read nothing while offline.
    if (logPoller_)
        logPoller_->Stop();
    if (services_) {
        services_->ClearFoundDevices();
        services_->Network().ResetOutputValues();
        services_->Network().OnCommsStopped();
    }
    PostChanged();
}

void CAPPDesignerApp::PostChanged()
{
    std::weak_ptr<CAPPDesignerApp*> alive = alive_;
    platform::Ui().PostToUiThread([alive] {
        if (auto app = alive.lock())
            (*app)->LinkChanged();
    });
}

void CAPPDesignerApp::OnDeviceMessagesPosted()
{
    if (networkHost_) {
        networkHost_->DrainIncoming();
        return;
    }
    // No design network: only the network's request to let go of the link means anything.
    session_->DrainDeviceMessages(
        [this](const DeviceMessage& message) {
            if (message.Type() == kMsgStopLink && message.Destination() == kStopAddress) {
                StopComms();
                return false;
            }
            return true;
        },
        false);
}

void CAPPDesignerApp::Changed()
{
    if (changed_)
        changed_();
}

}  // namespace korvalin
