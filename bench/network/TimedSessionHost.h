#pragma once

// The link as the network sees it in the online benchmarks, timing every message handed to it:
// what a benchmark takes away from its total to find the share of its own code.

#include "network/NetworkServices.h"

#include <chrono>

namespace korvalin::bench {

class TimedSessionHost : public CDEVSessionHost {
public:
    using Clock = std::chrono::steady_clock;
    using CDEVSessionHost::CDEVSessionHost;
    bool Send(const DeviceMessage& message) override
    {
        const auto start = Clock::now();
        const bool sent = CDEVSessionHost::Send(message);
        inLink += Clock::now() - start;
        ++messages;
        return sent;
    }
    bool SendRun(const DeviceMessageRun& run) override
    {
        const auto start = Clock::now();
        const bool sent = CDEVSessionHost::SendRun(run);
        inLink += Clock::now() - start;
        messages += static_cast<long>(run.Count());
        return sent;
    }
    Clock::duration inLink{};
    long messages = 0;
};

}  // namespace korvalin::bench
