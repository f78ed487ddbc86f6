#pragma once

#include "uikit/CommonDialogs.h"

class QWidget;

namespace korvalin::uikit::ui {

/// @brief The common dialogs on Qt: file, colour, font and print dialogs owned by a parent
/// window.
class QtCommonDialogs : public CommonDialogs {
public:
    explicit QtCommonDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }

    std::optional<std::string> AskFile(const FileDialogRequest& request) override;
    std::optional<gfx::Colour> AskColour(gfx::Colour initial) override;
    std::optional<FontChoice> AskFont(const FontChoice& initial) override;

private:
    QWidget* parent_;
};

}  // namespace korvalin::uikit::ui
