#pragma once

#include <optional>
#include <string>

namespace korvalin::comms {

/// What a person who starts `comms` in a terminal is told: how it is meant to be started and
/// how to check a network description by hand.
const char* HandStartExplanation();

/// The words a person may give `comms` itself: "--check FILE" reads a network description as
/// the process would and says whether it is sound (exit status 0) or what is wrong with it (1);
/// "--help" explains. Nothing when the words are the link's own (the process then runs).
std::optional<int> RunHandCommand(int argc, char** argv);

}  // namespace korvalin::comms
