#pragma once

// The network window's view of a session of the real `comms` in the tests: what the form and
// its dialogs send on the user-interface thread is recorded, and pauses are kept short.
#include "OnlineRoadSupport.h"

#include "classlib/PRSInfo.h"
#include "netwin/NetworkView.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace korvalin::test {

/// The form's view of a session: sends recorded, pauses kept short.
class SessionWindowHost : public NetworkWindowHost {
public:
    SessionWindowHost(CommsSession& session, CDEVNetworkServices& services, OnlineLinkHost& link,
                      const PRSInfo& library)
        : session_(session), services_(services), link_(link), library_(library)
    {
    }
    CDEVNetworkServices* Services() override { return &services_; }
    bool IsOnline() override { return session_.IsOnline(); }
    bool StartComms() override { return session_.StartComms(); }
    void StopComms() override { session_.StopComms(); }
    platform::Profile& Profile() override { return link_.Profile(); }
    const PRSInfo* Library() override { return &library_; }
    bool Send(std::uint32_t type, std::uint32_t from, std::uint32_t to,
              const std::vector<std::uint8_t>& payload) override
    {
        sent.push_back({type, to, payload});
        return NetworkWindowHost::Send(type, from, to, payload);
    }
    void Pause(std::chrono::milliseconds) override { NetworkWindowHost::Pause(std::chrono::milliseconds(5)); }

    struct Sent {
        std::uint32_t type;
        std::uint32_t to;
        std::vector<std::uint8_t> payload;
    };
    std::vector<Sent> sent;

private:
    CommsSession& session_;
    CDEVNetworkServices& services_;
    OnlineLinkHost& link_;
    const PRSInfo& library_;
};

}  // namespace korvalin::test
