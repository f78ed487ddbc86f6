#pragma once

#include "doc/KorvalinDoc.h"

namespace korvalin::ui {

/// @brief The login of a protected design: asks for the user name and the password.
class DesignerLogin : public LoginPrompt {
public:
    bool Ask(const std::vector<std::string>& userNames, std::string& name, std::string& password) override;
};

}  // namespace korvalin::ui
