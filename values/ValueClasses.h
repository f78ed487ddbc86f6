#pragma once

namespace korvalin {

/// Registers the stored classes of values, stores and links with the class registry, so that
/// design files can create them by name. Programs call it at start-up; tests in their set-up.
void RegisterValueClasses();

}  // namespace korvalin
