#pragma once

#include "config/CompileRun.h"

#include <functional>
#include <vector>

namespace korvalin {

class CDEVDeviceInstance;
class CDEVInfo;

namespace platform {
class Profile;
}

/// Runs the compile dialog modally over `devices` after `starting`; true when every device
/// compiled and the user closed the dialog with "Ok". `record` gets what stopped the run.
bool RunCompileDialog(std::vector<CompileRunDevice*> devices, CompileErrorRecord* record,
                      std::function<void()> starting, platform::Profile* profile);

/// Makes the compile dialog the window of every compile of out-of-date devices (going online,
/// loading), so the user sees each failure and answers the compiler's questions; `profile`
/// keeps the suppressed warnings and must outlive the installation. Null uninstalls it.
void InstallCompileDialog(platform::Profile* profile);

/// @brief Keeps the compile dialog installed (InstallCompileDialog) while it lives.
class CompileDialogInstallation {
public:
    explicit CompileDialogInstallation(platform::Profile& profile) { InstallCompileDialog(&profile); }
    ~CompileDialogInstallation() { InstallCompileDialog(nullptr); }
    CompileDialogInstallation(const CompileDialogInstallation&) = delete;
    CompileDialogInstallation& operator=(const CompileDialogInstallation&) = delete;
};

/// A device's Compile command: the compile dialog over that one device.
bool CompileDeviceInDialog(CDEVInfo& network, CDEVDeviceInstance& device, CompileErrorRecord* record,
                           std::function<void()> starting, platform::Profile* profile);

}  // namespace korvalin
