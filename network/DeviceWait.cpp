#include "network/DeviceWait.h"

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
}  // namespace

void WakeDeviceWaits()
{
    Wake().Set();
}

bool PumpUntil(std::chrono::steady_clock::time_point deadline, const std::function<bool()>& done)
{
    for (;;) {
        platform::Ui().PumpPendingMessages();
        if (done())
            return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) + std::chrono::milliseconds(1);
        Wake().Wait(std::min(left, kLookAgain));
    }
}

}  // namespace korvalin
