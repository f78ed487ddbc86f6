// comms: the communications process. Started by the designer (or the loader) with the words
// <baud rate> <port digit> <PC handle as 0x...>, it relays frames between its standard input
// and output and a simulated network of devices described by NetworkDescription.
#include "comms/ChildLink.h"
#include "comms/HandStart.h"
#include "comms/RaiseChannel.h"
#include "comms/SimulatedNetwork.h"

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <optional>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace korvalin;
using namespace korvalin::comms;

namespace {
class LinkOutbox : public Outbox {
public:
    explicit LinkOutbox(ChildLink& link) : link_(link) {}
    void Send(const DeviceMessage& message) override { link_.SendDeviceMessage(message); }

private:
    ChildLink& link_;
};

bool ParseHandle(const char* text, std::uint32_t& handle)
{
    char* end = nullptr;
    unsigned long long value = std::strtoull(text, &end, 16);
    if (end == text || *end != '\0' || value > 0xFFFFFFFFull)
        return false;
    handle = static_cast<std::uint32_t>(value);
    return true;
}

bool IsStopMessage(const std::vector<std::uint8_t>& payload)
{
    return payload.size() == 4 && payload[0] == 0 && payload[1] == 0 && payload[2] == 0 && payload[3] == 0;
}
}  // namespace

int main(int argc, char** argv)
{
    // A designer that has gone shows as a failed write, not as a signal.
    std::signal(SIGPIPE, SIG_IGN);
    if (std::optional<int> status = RunHandCommand(argc, argv))
        return *status;
    ChildLink link(STDIN_FILENO, STDOUT_FILENO);
    std::string error;
    if (!link.Open(error)) {
        // Most often a person started it outside a link: say how it is meant to be used.
        std::fprintf(stderr, "comms: %s\n\n%s", error.c_str(), HandStartExplanation());
        return 2;
    }

    std::uint32_t pcHandle = 0;
    NetworkDescription description;
    LinkOutbox outbox(link);
    // The loader starts us with two words: its own handle is 0.
    bool usable = argc == 3 || (argc >= 4 && ParseHandle(argv[3], pcHandle));
    if (!usable)
        error = "usage: comms <baud rate> <port> [<PC handle>]";
    else
        usable = NetworkDescription::Load(description, error);
    SimulatedNetwork devices(pcHandle, outbox);
    if (usable)
        usable = devices.Build(description, error);

    link.SignalReady();
    if (!usable) {
        std::fprintf(stderr, "comms: %s\n", error.c_str());
        link.SendErrorReport(error);
    } else {
        link.SendStatus(kStatusReady);
    }

    // A person's requests for events (comms --raise) reach the devices while the link runs.
    std::optional<RaiseChannel> raises;
    if (usable)
        raises.emplace(devices);

    // The devices' timed work: held replies and periodic reports of subscribed values.
    std::mutex tickerMutex;
    std::condition_variable tickerStop;
    bool stopping = false;
    std::thread ticker([&] {
        std::unique_lock lock(tickerMutex);
        while (!tickerStop.wait_for(lock, std::chrono::milliseconds(10), [&] { return stopping; }))
            if (usable)
                devices.Tick(std::chrono::steady_clock::now());
    });

    std::uint32_t word2 = 0;
    std::vector<std::uint8_t> payload;
    while (link.ReadFrame(word2, payload)) {
        if (word2 == kFrameRawMessage) {
            if (IsStopMessage(payload))
                break;
            if (usable)
                devices.Control(payload);
            continue;
        }
        if (usable)
            devices.ReceiveWire(payload);
    }
    {
        std::lock_guard lock(tickerMutex);
        stopping = true;
    }
    tickerStop.notify_all();
    ticker.join();
    link.Flush(std::chrono::milliseconds(200));
    return 0;
}
