#pragma once

namespace korvalin {

/// Registers the class library's archivable classes (value packets, network paths) with the
/// class registry. Programs call it at start-up; tests call it in their set-up.
void RegisterClassLibraryClasses();

}  // namespace korvalin
