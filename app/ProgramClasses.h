#pragma once

namespace korvalin {

/// Registers the archivable classes of every subsystem the program is built from, so that a
/// design file can name any of them, and the makers of the shared property pages. The one
/// place programs call at start-up.
void RegisterProgramClasses();

}  // namespace korvalin
