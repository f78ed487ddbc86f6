#pragma once

#include "network/EventLogHook.h"
#include "eventlog/DeviceLogPoller.h"

namespace korvalin {

class CDEVNetworkServices;
class CLogViewerClient;

/// @brief The poller's view of a design online: its devices and configurations from the
/// network object, the clock and the event-file reads through the network's services, the
/// title and presets from the design.
class CDEVNetworkLogHost : public LogPollerHost {
public:
    static constexpr std::uint16_t kEventFile = 1;

    CDEVNetworkLogHost(CDEVNetworkServices& services, LogPollingDesign design);

    std::vector<std::uint32_t> DeviceHandles() override;
    std::optional<Device> FindDevice(std::uint32_t handle) override;
    std::string ConfigurationName(std::uint32_t handle, std::int32_t number) override;
    std::string PresetName(std::int32_t position) override;
    void SendClock() override;
    bool StartLogRead(std::uint32_t handle) override;
    Read PollLogRead(std::vector<std::uint8_t>& block) override;
    std::string DesignTitle() override;
    std::uint32_t DesignFileId() override;
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) override;

private:
    CDEVNetworkServices& services_;
    LogPollingDesign design_;
};

/// @brief The poller of a design's network as the application owns it: the poller and its
/// host in one object, driven through the network's services.
class CDEVNetworkLogPolling : public CDEVLogPolling {
public:
    CDEVNetworkLogPolling(CDEVNetworkServices& services, LogPollingDesign design, CLogViewerClient& client)
        : host_(services, std::move(design)), poller_(host_, client)
    {
    }
    void Start() override { poller_.Start(); }
    void Stop() override { poller_.Stop(); }
    void SetActive(bool active) override { poller_.SetActive(active); }
    void ReadNow(std::uint32_t handle) override { poller_.ReadNow(handle); }
    bool Tick() override { return poller_.Tick(); }
    CDEVLogPoller& Poller() { return poller_; }

private:
    CDEVNetworkLogHost host_;
    CDEVLogPoller poller_;
};

}  // namespace korvalin
