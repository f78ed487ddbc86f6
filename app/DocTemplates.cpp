/*
 * Fills the table of window kinds, where a row's place is its identity because kConfiguration and
 * kKitList are both 137.
 */
#include "app/DocTemplates.h"

namespace korvalin {

void DocTemplateTable::RegisterAll()
{
    // The list is assigned, not appended, so a repeated call still leaves eight rows.
    templates_ = {
        {kMap, "CMAPFrame", "CCVSView", "map window", true},
        {kProject, "cAPPProjFrame", "cAPPProjView", "project window", false},
        {kConfiguration, "CCFGFrame", "CCFGDeviceControlView", "configuration window", true},
        {kNetwork, "CNETFrame", "CNTWView", "network window", true},
        {kPresets, "CCOMPresetFrame", "CCOMPresetView", "presets window", true},
        {kMacroCreation, "cMCRMacroFrame", "CCFGDeviceControlView", "macro creation window", true},
        {kKitList, "cKITFrame", "cKITListView", "kit list", true},
        {kControlPorts, "cCCPFrame", "cCCPView", "control ports", true},
    };
}

}  // namespace korvalin
