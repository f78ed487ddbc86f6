#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvalin {

class BoxDescriptorRecord;
class CDEVLogPolling;
class CDEVNetworkServices;

/// @brief What the event-log poller asks of the open design besides its network: the title
/// its events are filed under and the names of its global presets (empty for none).
struct LogPollingDesign {
    std::function<std::string()> title;
    std::function<std::string(std::int32_t position)> presetName;
};

/// @brief The event-log client as the application object drives it: created and given the
/// event vocabulary at start-up, given the library's device types, shown on request, released
/// at exit. The default does nothing (no viewer). The event log fills it in, so that it needs
/// nothing of the application that drives it.
class DesignerEventLog {
public:
    virtual ~DesignerEventLog() = default;
    virtual void Create() {}
    virtual void LoadClasses() {}
    virtual void BuildDefinedMasks(const std::vector<BoxDescriptorRecord*>& deviceTypes) { (void)deviceTypes; }
    virtual void SetVisible() {}
    virtual void Release() {}
    /// How often the devices' event logs are collected: 0 ("Hardly ever") to 100 ("All the time").
    virtual void SetPollFrequency(int frequency) { (void)frequency; }
    /// The user switched logging on or off.
    virtual void SetLoggingEnabled(bool enabled) { (void)enabled; }
    /// While held (the designer's start), the event log's messages wait; let go, they are said.
    virtual void HoldMessages(bool hold) { (void)hold; }
    /// The poller of the devices' event files for a design's network (null: no event log).
    virtual std::unique_ptr<CDEVLogPolling> MakeLogPoller(CDEVNetworkServices& services, LogPollingDesign design);
};

}  // namespace korvalin
