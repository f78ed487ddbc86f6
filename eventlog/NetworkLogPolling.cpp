/*
 * Answers a log poller's questions about an online design from the network's services and the
 * design's own callbacks. Devices are looked up afresh by base handle on every query, so no device
 * pointer is kept between calls. An event-file read begins with StartLogRead, then PollLogRead is
 * repeated until it returns something other than Busy.
 */
#include "eventlog/NetworkLogPolling.h"

#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "network/NetworkServices.h"

namespace korvalin {

namespace {

CDEVDeviceInstance* DeviceAt(const CDEVInfo& network, std::uint32_t handle)
{
    for (CDEVDeviceInstance* device : network.GetDevices())
        if (device->BaseHandle == handle)
            return device;
    return nullptr;
}

}  // namespace

CDEVNetworkLogHost::CDEVNetworkLogHost(CDEVNetworkServices& services, LogPollingDesign design)
    : services_(services), design_(std::move(design))
{
}

std::vector<std::uint32_t> CDEVNetworkLogHost::DeviceHandles()
{
    std::vector<std::uint32_t> handles;
    for (const CDEVDeviceInstance* device : services_.Network().GetDevices())
        handles.push_back(device->BaseHandle);
    return handles;
}

std::optional<LogPollerHost::Device> CDEVNetworkLogHost::FindDevice(std::uint32_t handle)
{
    // A handle whose device has left the network gives nullopt, which differs from a device that
    // is present but not live.
    const CDEVDeviceInstance* device = DeviceAt(services_.Network(), handle);
    if (!device)
        return std::nullopt;
    return Device{device->GetPath().GetText(), device->Live != 0};
}

std::string CDEVNetworkLogHost::ConfigurationName(std::uint32_t handle, std::int32_t number)
{
    const CDEVDeviceInstance* device = DeviceAt(services_.Network(), handle);
    // With two configurations, numbers 0 and 1 give a name, while -1 and 2 give an empty string.
    if (!device || number < 0 || static_cast<std::size_t>(number) >= device->Configurations.size())
        return {};
    return device->Configurations[static_cast<std::size_t>(number)]->Name;
}

std::string CDEVNetworkLogHost::PresetName(std::int32_t position)
{
    // A design that set no callback gives an empty name.
    return design_.presetName ? design_.presetName(position) : std::string();
}

void CDEVNetworkLogHost::SendClock()
{
    services_.SendClock();
}

bool CDEVNetworkLogHost::StartLogRead(std::uint32_t handle)
{
    return services_.StartDeviceFileRead(handle, kEventFile);
}

LogPollerHost::Read CDEVNetworkLogHost::PollLogRead(std::vector<std::uint8_t>& block)
{
    bool succeeded = false;
    std::string text;
    // While the transfer has no result yet, `block` keeps its old contents.
    if (!services_.GetTransferResult(succeeded, text))
        return Read::Busy;
    // Taken before success is checked, so `block` is replaced after a failed read too; rely on it
    // only with Done.
    block = services_.TakeReadFile();
    return succeeded ? Read::Done : Read::Failed;
}

std::string CDEVNetworkLogHost::DesignTitle()
{
    return design_.title ? design_.title() : std::string();
}

std::uint32_t CDEVNetworkLogHost::DesignFileId()
{
    return services_.Network().GetDesignFileId();
}

bool CDEVNetworkLogHost::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    return services_.PumpUntil(done, timeout);
}

}  // namespace korvalin
