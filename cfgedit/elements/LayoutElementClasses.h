#pragma once

namespace korvalin {

/// Lets every configuration layout make, read and paste its free texts and pictures.
void RegisterLayoutElementClasses();

}  // namespace korvalin
