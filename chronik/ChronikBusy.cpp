#include "chronik/ChronikBusy.h"

#include "platform/UiServices.h"

namespace korvalin {

namespace {
bool g_busy = false;  // Chronik has one thread: the user-interface thread
}

bool IsChronikBusy()
{
    return g_busy;
}

void PumpChronikMessages()
{
    const bool outer = g_busy;
    g_busy = true;
    // Reset even when a handler throws, or every later operation would refuse to start.
    struct Restore {
        bool value;
        ~Restore() { g_busy = value; }
    } restore{outer};
    platform::Ui().PumpPendingMessages();
}

}  // namespace korvalin
