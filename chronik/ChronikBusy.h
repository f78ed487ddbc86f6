#pragma once

namespace korvalin {

/// True while Chronik is processing pending window messages in the middle of a long operation;
/// operations that could start another such pass then refuse to start.
bool IsChronikBusy();

/// Processes the pending window messages with the busy flag set.
void PumpChronikMessages();

/// @brief Marks a command of the list at work for its scope (it may open and close the
/// database, walk the events, show a box on the way). Calls from outside that arrive in a
/// loop it opened wait until it is done.
class ChronikWork {
public:
    ChronikWork();
    ~ChronikWork();
    ChronikWork(const ChronikWork&) = delete;
    ChronikWork& operator=(const ChronikWork&) = delete;
};

/// A command is at work (`ChronikWork`) or pending messages are being processed in the middle
/// of one: a call from outside now would meet the database half way through a change.
bool IsChronikMidCommand();

}  // namespace korvalin
