#pragma once

#include "uikit/Dialog.h"

#include <optional>
#include <string>

namespace korvalin {

/// @brief The shared "Enter new name for" dialog (template 148): one edit (1011) for a name
/// that must not be empty; the caption shows the caller's prompt. After DoModal returns kIdOk
/// the caller reads Text().
class RenameDialog : public uikit::Dialog {
public:
    static constexpr int kTemplateId = 148;
    static constexpr int kEditId = 1011;

    /// `maxLength` 0 leaves the edit's own limit.
    RenameDialog(std::string prompt, std::optional<std::string> initial = std::nullopt, int maxLength = 0);

    const std::string& Text() const { return text_; }
    static uikit::DialogTemplate Layout();

protected:
    bool OnInitDialog() override;
    void DoDataExchange(uikit::DataExchange& dx) override;
    void OnOK() override;

private:
    std::string prompt_;
    std::optional<std::string> initial_;
    int maxLength_;
    std::string text_;
};

}  // namespace korvalin
