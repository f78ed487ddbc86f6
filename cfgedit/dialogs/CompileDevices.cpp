/*
 * Sends device compiles through the modal compile dialog, either as the runner installed for
 * compiles started elsewhere or directly for a single device; both ways meet in RunCompileDialog.
 */
#include "cfgedit/dialogs/CompileDevices.h"

#include "cfgedit/dialogs/CDEVCompileDialog.h"
#include "network/LoadDevice.h"

namespace korvalin {

bool RunCompileDialog(std::vector<CompileRunDevice*> devices, CompileErrorRecord* record,
                      std::function<void()> starting, platform::Profile* profile)
{
    CDEVCompileDialog dialog(std::move(devices), record, profile);
    dialog.SetStarting(std::move(starting));
    // Any result other than kCompiled reads as false.
    return dialog.DoModal() == DeviceCompileRun::kCompiled;
}

void InstallCompileDialog(platform::Profile* profile)
{
    if (!profile) {
        SetCompileRunner({});
        return;
    }
    SetCompileRunner([profile](std::vector<CompileRunDevice*> devices, CompileErrorRecord* record,
                               std::function<void()> starting) {
        return RunCompileDialog(std::move(devices), record, std::move(starting), profile);
    });
}

bool CompileDeviceInDialog(CDEVInfo& network, CDEVDeviceInstance& device, CompileErrorRecord* record,
                           std::function<void()> starting, platform::Profile* profile)
{
    // `run` lives on this stack frame and only its address is handed on, which holds because
    // DoModal returns before the frame ends.
    CDEVCompileRunDevice run(device, &network);
    return RunCompileDialog({&run}, record, std::move(starting), profile);
}

}  // namespace korvalin
