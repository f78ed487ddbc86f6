#include "network/DeviceWait.h"

#include "network/NetworkServices.h"
#include "online/DeviceMessageQueue.h"
#include "platform/ModalWatch.h"
#include "platform/Threading.h"
#include "platform/UiServices.h"

#include <algorithm>

namespace korvalin {

namespace {
constexpr std::chrono::milliseconds kLookAgain{5};

platform::Event& Wake()
{
    static platform::Event wake(false, false);
    return wake;
}

// Set and read on the user-interface thread only.
CDEVNetworkHost* waitHost = nullptr;
}  // namespace

void WakeDeviceWaits()
{
    Wake().Set();
}

void SetDeviceWaitHost(CDEVNetworkHost* host)
{
    waitHost = host;
}

CDEVNetworkHost* GetDeviceWaitHost()
{
    return waitHost;
}

bool PumpUntil(std::chrono::steady_clock::time_point deadline, const std::function<bool()>& done)
{
    // A loop under the program's: what it waits for (a device, a transfer, the design) is
    // never destroyed under it. A close, a delete or a lost link asked meanwhile ends it as
    // failed, and a wait begun while one of those waits fails at once (platform::WhenLoopsEnd).
    platform::RunningModal running(nullptr);
    for (;;) {
        if (running.Ended())
            return false;
        platform::Ui().PumpPendingMessages();
        if (running.Ended())
            return false;
        if (waitHost)
            waitHost->DrainIncoming();
        if (done())
            return true;
        // A link that is gone answers nothing more: every wait on it fails at once.
        if (waitHost && !waitHost->IsOnline())
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) + std::chrono::milliseconds(1);
        const auto slice = std::min(left, kLookAgain);
        // A message arriving on the link wakes the wait on the queue; a worker's end or a
        // dispatched reply wakes it through WakeDeviceWaits.
        // Messages left queued (nobody dispatches them) must not turn the wait into a spin.
        DeviceMessageQueue* queue = waitHost ? waitHost->IncomingQueue() : nullptr;
        if (queue && queue->Count() == 0)
            queue->WaitForMessage(slice);
        else
            Wake().Wait(slice);
    }
}

}  // namespace korvalin
