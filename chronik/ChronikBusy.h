#pragma once

namespace korvalin {

/// True while Chronik is processing pending window messages in the middle of a long operation;
/// operations that could start another such pass then refuse to start.
bool IsChronikBusy();

/// Processes the pending window messages with the busy flag set.
void PumpChronikMessages();

}  // namespace korvalin
