#pragma once

// A design online through the real `comms`: the link's session with a profile in a scratch
// folder, the network's online side on it, and the simulated network from a description the
// test writes. The bench of value round trips builds on it too.

#include "comms/SimulationCommands.h"
#include "network/DeviceData.h"
#include "network/DeviceInstance.h"
#include "network/NetworkServices.h"
#include "online/CommsEndpoint.h"
#include "online/CommsSession.h"
#include "online/DeviceMessageTypes.h"
#include "platform/Profile.h"
#include "platform/WireBytes.h"

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace korvalin::test {

/// How long a test waits for what the devices answer before it fails: ample for a slow, loaded
/// machine, which a test passing never waits out.
inline constexpr std::chrono::seconds kOnlineWait{30};

/// The application as the link sees it: the design's PC handle, a scratch folder for the
/// profile and the link's log; posted device messages go to the network's dispatcher.
class OnlineLinkHost : public CommsSessionHost {
public:
    explicit OnlineLinkHost(std::string folder) : folder_(std::move(folder)), profile_(folder_ + "/Korvalin.INI") {}
    platform::Profile& Profile() override { return profile_; }
    std::optional<std::uint32_t> PcHandle() override { return pcHandle; }
    std::string LogDirectory() override { return folder_; }
    void OnDeviceMessagesPosted() override
    {
        if (networkHost)
            networkHost->DrainIncoming();
    }
    std::uint32_t pcHandle = 0;
    CDEVSessionHost* networkHost = nullptr;

private:
    std::string folder_;
    platform::Profile profile_;
};

/// The session's host that also shows a test every message the designer hands the link.
class WatchedSessionHost : public CDEVSessionHost {
public:
    using CDEVSessionHost::CDEVSessionHost;
    bool Send(const DeviceMessage& message) override
    {
        if (watch)
            watch(message);
        return CDEVSessionHost::Send(message);
    }
    bool SendRun(const DeviceMessageRun& run) override
    {
        if (watch)
            run.ForEachMessage(watch);
        return CDEVSessionHost::SendRun(run);
    }
    std::function<void(const DeviceMessage&)> watch;
};

/// @brief The network's online side on a session of the real `comms`: the link's session, its
/// host and the network's services, made in order and dropped with the link stopped first.
struct OnlineSide {
    OnlineSide(OnlineLinkHost& link, CDEVInfo& network) : link(link), session(link), host(session), services(network, host)
    {
        host.Attach(&services);
        link.networkHost = &host;
    }
    ~OnlineSide()
    {
        session.StopComms();
        link.networkHost = nullptr;
    }
    OnlineLinkHost& link;
    CommsSession session;
    WatchedSessionHost host;
    CDEVNetworkServices services;
};

/// The device id the descriptions give device `n`.
inline std::array<std::uint8_t, 8> SimulatedId(std::uint8_t n)
{
    return {0x4B, 0x56, 0, 0, 0, 0, 0, n};
}

/// The check word a device reports after a load of the design's files: the CRC of every file
/// it holds folded in name order, built again from the design.
inline std::uint16_t ExpectedDataCheckWord(CDEVInfo& network, CDEVDeviceInstance& device)
{
    DeviceDataSources none;
    GenerateDeviceData(network, device, none);
    const CDEVDeviceData& data = DeviceDataOf(device);
    std::map<std::string, ByteBlock> files = {{"*Configs*", *data.configurationNames},
                                              {"*EventFilter*", *data.eventFilter},
                                              {"*Presets*", BuildPresetsSection(device, none)}};
    for (auto& configuration : device.Configurations)
        files[configuration->Name] = configuration->DownloadImage;
    DiscardDeviceData(device);
    std::uint16_t check = 0;
    for (const auto& [name, bytes] : files) {
        check = static_cast<std::uint16_t>(check ^ wire::Crc16Arc(bytes.data(), bytes.size()));
        check = static_cast<std::uint16_t>((check << 1) | (check >> 15));
    }
    return check == 0 ? 1 : check;
}

/// A scratch folder with a network description, chosen for `comms` through the environment.
class SimulatedNetworkFile {
public:
    explicit SimulatedNetworkFile(const std::string& description)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvalin-net-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data());
        std::ofstream(folder_ + "/network.txt") << description;
        ::setenv("KORVALIN_COMMS_NETWORK", (folder_ + "/network.txt").c_str(), 1);
    }
    ~SimulatedNetworkFile()
    {
        ::unsetenv("KORVALIN_COMMS_NETWORK");
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    const std::string& Folder() const { return folder_; }

private:
    std::string folder_;
};

/// Sends a simulation command to the device with id `n`.
inline bool Simulate(comms::SimulationCommand command, std::uint8_t n, std::vector<std::uint8_t> arguments = {})
{
    auto bytes = comms::MakeSimulationCommand(command, SimulatedId(n), arguments);
    return CommsEndpoint::Route(CommsEndpoint::kLinkId, CommsMessage(bytes.data(), bytes.size()));
}

inline std::vector<std::uint8_t> Words(std::initializer_list<std::uint32_t> words)
{
    std::vector<std::uint8_t> out;
    for (std::uint32_t w : words) {
        std::uint8_t b[4];
        wire::PutBe32(b, w);
        out.insert(out.end(), b, b + 4);
    }
    return out;
}

/// Gives the device with id `n` its handle, as a load does, and waits for its answer.
inline bool SetHandle(CDEVNetworkServices& services, std::uint8_t n, std::uint32_t handle,
                      std::chrono::milliseconds wait = kOnlineWait)
{
    auto id = SimulatedId(n);
    std::vector<std::uint8_t> payload(id.begin(), id.end());
    auto word = Words({handle});
    payload.insert(payload.end(), word.begin(), word.end());
    services.ExpectAck(CDEVNetworkServices::AckKind::Handle, handle);
    DeviceMessage message(kBroadcastHandle, services.Network().GetPcHandle(), kMsgSetHandle, payload.data(),
                          payload.size());
    CommsEndpoint::Route(CommsEndpoint::kLinkId, message);
    return services.WaitForAck(CDEVNetworkServices::AckKind::Handle, wait);
}

}  // namespace korvalin::test
