#pragma once

namespace korvalin {

/// Makes every configuration made from now on own the configuration editor's layout, and
/// lets devices rebuild their configurations' layouts.
void RegisterConfigurationEditorClasses();

}  // namespace korvalin
