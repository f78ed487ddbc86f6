#pragma once

namespace korvalin {

/// Registers the object model's archivable classes with the class registry, so that archives
/// can create them by name. Programs call it at start-up; tests call it in their set-up.
void RegisterModelClasses();

}  // namespace korvalin
