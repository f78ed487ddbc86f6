#pragma once

namespace korvalin {

/// Makes every configuration made from now on own the configuration editor's layout.
void RegisterConfigurationEditorClasses();

}  // namespace korvalin
