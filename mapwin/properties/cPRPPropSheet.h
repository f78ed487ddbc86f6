#pragma once

#include "uikit/PropertySheet.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvalin::mapwin {

struct ControlPages;

/// The caption of every properties sheet of map objects.
inline constexpr const char* kObjectPropertiesCaption = "Object Properties";

/// @brief The "Object Properties" sheet: OK and Cancel only, no Apply and no Help, opening on
/// its first page.
class cPRPPropSheet : public uikit::PropertySheet {
public:
    explicit cPRPPropSheet(std::string caption = kObjectPropertiesCaption) : PropertySheet(std::move(caption)) {}
};

/// Runs the sheet for objects whose settings the caller loaded into `fields`: the caller's
/// object pages first (not owned), then the shared control pages of `mask`, made fresh for
/// this sheet and gone when it ends. True on OK; then the caller stores the fields back.
bool RunObjectPropertySheet(const std::string& caption, std::uint32_t mask, ControlPages& fields,
                            const std::vector<uikit::PropertyPage*>& objectPages = {});

}  // namespace korvalin::mapwin
