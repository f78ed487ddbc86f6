#include "controls/ControlClasses.h"

namespace korvalin {

void RegisterControlClasses()
{
    // No concrete control yet: a page that holds one is refused by name when read.
}

}  // namespace korvalin
