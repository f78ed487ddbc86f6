#pragma once

#include "uikit/Dialog.h"

#include <string>

namespace korvalin {

/// @brief "Change Object Name" (template 362): the layout view's rename of a processing
/// object. The view sets Text before showing it and reads it back after OK.
class CCFGRenameDialog : public uikit::Dialog {
public:
    static constexpr int kTemplateId = 362;
    static constexpr int kNameEdit = 1252;

    CCFGRenameDialog() : Dialog(Layout()) {}
    static uikit::DialogTemplate Layout();

    std::string Text;

protected:
    void DoDataExchange(uikit::DataExchange& dx) override;
};

}  // namespace korvalin
