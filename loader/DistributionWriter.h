#pragma once

#include <ostream>

#include "loader/EncoderOptions.h"

namespace korvalin {

/// Builds a distribution file from an S-record text file as the options say, reporting on out.
/// Returns 0, 3 (input file missing or not S-records) or 4 (output file not writable). After an
/// input-format error the output file holds what had been written by then.
int WriteDistributionFile(const EncoderOptions& options, std::ostream& out);

}  // namespace korvalin
