#pragma once

namespace korvalin {

/// Registers the run-time classes the design document stores (users, window states).
void RegisterDocClasses();

}  // namespace korvalin
