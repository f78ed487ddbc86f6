#include "chronik/ChronikBusy.h"

#include "platform/UiServices.h"

namespace korvalin {

namespace {
bool g_busy = false;  // Chronik has one thread: the user-interface thread
int g_working = 0;
}  // namespace

ChronikWork::ChronikWork()
{
    ++g_working;
}

ChronikWork::~ChronikWork()
{
    --g_working;
}

bool IsChronikMidCommand()
{
    return g_busy || g_working > 0;
}

bool IsChronikBusy()
{
    return g_busy;
}

void PumpChronikMessages()
{
    // Nothing the events run here do can take the records being walked away: every command
    // that reopens, replaces or requeries them refuses while Chronik is busy, and quitting
    // only ends the main loop, which this call returns to first.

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
