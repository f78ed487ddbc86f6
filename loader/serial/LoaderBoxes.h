#pragma once

#include <string>

#include "platform/UiServices.h"

namespace korvalin {

/// Shows a message box with its own title (the loader's boxes are titled by what they report,
/// not with the product title); the product title is restored afterwards.
platform::MessageBoxResult TitledMessageBox(const std::string& text, const std::string& title,
                                            unsigned style = platform::kMbOk);

}  // namespace korvalin
