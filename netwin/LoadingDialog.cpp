/*
 * Shows the progress of a load, which calls Create, then SetStatus as it goes, polls Cancelled,
 * and finishes with Destroy. open_ keeps a repeated Create or Destroy from acting on the window
 * twice.
 */
#include "netwin/LoadingDialog.h"

#include "platform/UiServices.h"

namespace korvalin {

using namespace uikit;

DialogTemplate LoadingDialog::Layout()
{
    return {kTemplateId,
            "Loading...",
            186,
            62,
            {{-1, ControlKind::Static, "Please Wait...", 7, 7, 172, 9},
             {kStatus, ControlKind::Edit, "", 7, 19, 172, 13, kStyleReadOnly},
             {kCancel, ControlKind::PushButton, "Cancel", 68, 40, 50, 14}}};
}

LoadingDialog::LoadingDialog() : Dialog(Layout())
{
    OnCommand(kCancel, [this] { cancelled_ = true; });
}

void LoadingDialog::Create()
{
    cancelled_ = false;
    SetItemText(kStatus, "");
    if (!open_)
        Dialog::Create();
    open_ = true;
}

void LoadingDialog::Destroy()
{
    if (open_)
        DestroyWindow();
    open_ = false;
}

void LoadingDialog::SetStatus(const std::string& text)
{
    SetItemText(kStatus, text);
    // Pumping lets a press of Cancel reach its handler while the load keeps this thread busy.
    platform::Ui().PumpPendingMessages();
}

}  // namespace korvalin
