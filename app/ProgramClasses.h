#pragma once

namespace korvalin {

class CAPPDesignerApp;

/// Registers the archivable classes of every subsystem the program is built from, so that a
/// design file can name any of them, and the makers of the shared property pages. The one
/// place programs call at start-up.
void RegisterProgramClasses();

/// Attaches the parts of the shell built over the application object (the pages' commands and
/// windows); the application calls it once it is made.
void AttachProgramParts(CAPPDesignerApp& app);

}  // namespace korvalin
