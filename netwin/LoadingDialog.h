#pragma once

#include "network/LoadDevice.h"
#include "uikit/Dialog.h"

#include <string>

namespace korvalin {

/// @brief The "Loading..." progress dialog (template 294): a status line and a Cancel button
/// that only records the wish, leaving the window open for whoever runs the load to stop it.
/// Device loads and software loads show it modeless.
class LoadingDialog : public uikit::Dialog, public CDEVLoadingDialog {
public:
    static constexpr int kTemplateId = 294;
    static constexpr int kStatus = 1011;
    static constexpr int kCancel = 206;

    LoadingDialog();
    static uikit::DialogTemplate Layout();

    /// Opens the window (modeless) with Cancel not yet pressed.
    void Create() override;
    void Destroy() override;
    /// Shows the text, then lets pending window messages through.
    void SetStatus(const std::string& text) override;
    bool Cancelled() const override { return cancelled_; }
    void ClearCancelled() { cancelled_ = false; }
    bool IsOpen() const { return open_; }

protected:
    /// The close box and Esc are Cancel too: the window stays.
    void OnCancel() override { cancelled_ = true; }
    void OnOK() override {}

private:
    bool cancelled_ = false;
    bool open_ = false;
};

}  // namespace korvalin
