#pragma once

namespace korvalin {

/// Registers the archivable classes of every subsystem the program is built from, so that a
/// design file can name any of them. The one place programs call at start-up.
void RegisterProgramClasses();

}  // namespace korvalin
