#pragma once

#include "uikit/Dialog.h"

namespace korvalin {

/// @brief The Welcome dialog of the first start (template 138): two check boxes the start
/// action reads afterwards, whichever button closed it.
class CAPPWelcomeDialog : public uikit::Dialog {
public:
    static constexpr int kTemplateId = 138;
    static constexpr int kDontShowId = 1097;
    static constexpr int kGoToHelpId = 1098;

    CAPPWelcomeDialog();
    static uikit::DialogTemplate Layout();

    bool DontShowAgain() const { return dontShow_; }
    bool GoToHelp() const { return goToHelp_; }

protected:
    void DoDataExchange(uikit::DataExchange& dx) override;
    void OnCancel() override;

private:
    bool dontShow_ = false;
    bool goToHelp_ = true;
};

}  // namespace korvalin
