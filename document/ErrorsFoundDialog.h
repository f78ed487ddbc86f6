#pragma once

#include "uikit/Dialog.h"

#include <string>
#include <vector>

namespace korvalin {

/// @brief "Errors Found" (template 336): what the validation after reading a design repaired,
/// in a sorted list below the advice to keep a copy of the original file. It changes nothing.
class ErrorsFoundDialog : public uikit::Dialog {
public:
    static constexpr int kTemplateId = 336;
    static constexpr int kListId = 1229;

    explicit ErrorsFoundDialog(std::vector<std::string> errors);
    static uikit::DialogTemplate Layout();

protected:
    bool OnInitDialog() override;

private:
    std::vector<std::string> errors_;
};

}  // namespace korvalin
