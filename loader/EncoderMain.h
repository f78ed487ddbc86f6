#pragma once

#include <ostream>

namespace korvalin {

/// The encoder's command-line entry: parses the options, reports them and writes the
/// distribution file, printing to out. Returns 0 when the file was produced, else 1.
int EncoderMain(int argc, const char* const* argv, std::ostream& out);

}  // namespace korvalin
