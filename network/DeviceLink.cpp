// What a device tells the device network through the link the online layer installs: going
// offline, the configuration it is to run, and a device that does not respond.
#include "network/DeviceLink.h"

#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "platform/UiServices.h"

namespace korvalin {

namespace {
CDEVDeviceLink* g_deviceLink = nullptr;
/// Device message type that selects the device's current configuration (out) and reports a
/// device that does not respond (in).
constexpr std::uint16_t kMessageSelectConfiguration = 8;
}  // namespace

CDEVDeviceLink* GetDeviceLink()
{
    return g_deviceLink;
}

void SetDeviceLink(CDEVDeviceLink* link)
{
    g_deviceLink = link;
}

void CDEVDeviceInstance::GoOffline()
{
    if (g_deviceLink)
        g_deviceLink->GoOffline();
}

bool CDEVDeviceInstance::SelectConfigurationOnDevice() const
{
    CDEVInfo* network = CDEVInfo::Find(GetRegistry());
    if (!g_deviceLink || !network)
        return false;
    const auto index = static_cast<std::uint16_t>(CurrentConfiguration);
    const std::vector<std::uint8_t> payload = {static_cast<std::uint8_t>(index >> 8),
                                               static_cast<std::uint8_t>(index & 0xFF)};
    return g_deviceLink->SendDeviceMessage(kMessageSelectConfiguration, network->GetPcHandle(), BaseHandle, payload);
}

void CDEVDeviceInstance::SetNotResponding(bool notResponding)
{
    if (!notResponding) {
        Live = 1;
        return;
    }
    Live = 0;
    const std::string path = Path.GetText();
    platform::Ui().MessageBox("Device " + (path.empty() ? std::string("(Dummy)") : path) + " is not responding",
                              platform::kMbOk);
}

}  // namespace korvalin
