#include "app/DesignerCommands.h"

#include "uikit/CommandIds.h"

namespace korvalin {

using uikit::MenuItem;

uikit::MenuBar MainMenu()
{
    namespace cmd = uikit::cmd;
    return {
        MenuItem::Popup("&File", {MenuItem::Command(cmd::kFileNew, "&New\tCtrl+N"),
                                  MenuItem::Command(cmd::kFileOpen, "&Open...\tCtrl+O"),
                                  MenuItem::Command(cmd::kFileClose, "&Close"),
                                  MenuItem::Command(cmd::kFileSave, "&Save\tCtrl+S"),
                                  MenuItem::Command(cmd::kFileSaveAs, "Save &As..."), MenuItem::Separator(),
                                  MenuItem::Command(dcmd::kFileProperties, "System Design File..."),
                                  MenuItem::Command(dcmd::kExportMap, "Export..."),
                                  MenuItem::Command(dcmd::kExportHandleFile, "Export Handle File..."),
                                  MenuItem::Separator(), MenuItem::Command(cmd::kFilePrint, "&Print...\tCtrl+P"),
                                  MenuItem::Command(cmd::kFilePrintSetup, "P&rint Setup..."), MenuItem::Separator(),
                                  MenuItem::Command(cmd::kFileMruFirst, "Recent File"),
                                  MenuItem::Command(cmd::kFileMruFirst + 1, "Recent File"),
                                  MenuItem::Command(cmd::kFileMruFirst + 2, "Recent File"),
                                  MenuItem::Command(cmd::kFileMruFirst + 3, "Recent File"), MenuItem::Separator(),
                                  MenuItem::Command(cmd::kAppExit, "E&xit")}),
        MenuItem::Popup("&Edit", {MenuItem::Command(cmd::kEditUndo, "&Undo\tCtrl+Z"), MenuItem::Separator(),
                                  MenuItem::Command(cmd::kEditCut, "Cu&t\tCtrl+X"),
                                  MenuItem::Command(cmd::kEditCopy, "&Copy\tCtrl+C"),
                                  MenuItem::Command(cmd::kEditPaste, "&Paste\tCtrl+V")}),
        MenuItem::Popup("&View", {MenuItem::Command(cmd::kViewToolBar, "Main &Toolbar"),
                                  MenuItem::Command(dcmd::kMapBar, "&Map Toolbar"),
                                  MenuItem::Command(dcmd::kObjectBar, "&Object Toolbar"),
                                  MenuItem::Command(dcmd::kNetStatusBar, "&Network Status Toolbar"),
                                  MenuItem::Separator(), MenuItem::Command(dcmd::kNetworkView, "Network &View"),
                                  MenuItem::Command(dcmd::kPresetView, "&Preset View"),
                                  MenuItem::Command(dcmd::kMacroCreationView, "Macro &Creation View"),
                                  MenuItem::Command(dcmd::kKitList, "&Kit List"),
                                  MenuItem::Command(dcmd::kEventLog, "&Event Log")}),
        MenuItem::Popup("&Design", {MenuItem::Command(dcmd::kNewWindow, "&New Window"),
                                    MenuItem::Command(dcmd::kRenameMap, "&Rename..."),
                                    MenuItem::Command(dcmd::kDeleteMap, "D&elete"),
                                    MenuItem::Command(dcmd::kGoTo, "&Go To..."), MenuItem::Separator(),
                                    MenuItem::Command(dcmd::kConfigure, "Configure..."),
                                    MenuItem::Command(dcmd::kControlPorts, "Control Ports..."),
                                    MenuItem::Command(dcmd::kSerial, "Serial..."),
                                    MenuItem::Command(dcmd::kButtonSetup, "Button Setup..."), MenuItem::Separator(),
                                    MenuItem::Command(dcmd::kImageGallery, "Image Gallery..."),
                                    MenuItem::Command(dcmd::kProperties, "Properties...\tAlt+Enter"),
                                    MenuItem::Separator(), MenuItem::Command(dcmd::kMakeFullSize, "Make &Full Size")}),
        MenuItem::Popup("&Network", {MenuItem::Command(dcmd::kGoOnline, "Go &Online"),
                                     MenuItem::Command(dcmd::kGoOffline, "Go O&ffline")}),
        MenuItem::Popup("&Preferences...", {MenuItem::Command(dcmd::kPreferences, "Application..."),
                                            MenuItem::Command(dcmd::kMapPreferences, "Map...")}),
        MenuItem::Popup("&Help", {MenuItem::Command(dcmd::kHelpContents, "&Contents..."),
                                  MenuItem::Command(dcmd::kHelpSearch, "&Search for help on..."),
                                  MenuItem::Separator(), MenuItem::Command(cmd::kAppAbout, "&About Korvalin..."),
                                  MenuItem::Command(dcmd::kWhatsNew, "What's new at QMX Online")}),
    };
}

uikit::AcceleratorTable MainAccelerators()
{
    namespace cmd = uikit::cmd;
    using uikit::kModAlt;
    using uikit::kModCtrl;
    using uikit::kModShift;
    using uikit::kModNone;
    namespace key = uikit::key;
    return uikit::AcceleratorTable({
        {'C', kModCtrl, cmd::kEditCopy},
        {key::kInsert, kModCtrl, cmd::kEditCopy},
        {'D', kModAlt, dcmd::kDesignMenu},
        {'N', kModCtrl, cmd::kFileNew},
        {'O', kModCtrl, cmd::kFileOpen},
        {'O', kModAlt, dcmd::kOperateMenu},
        {'P', kModCtrl, cmd::kFilePrint},
        {'S', kModCtrl, cmd::kFileSave},
        {'V', kModCtrl, cmd::kEditPaste},
        {key::kInsert, kModShift, cmd::kEditPaste},
        {key::kBack, kModAlt, cmd::kEditUndo},
        {'Z', kModCtrl, cmd::kEditUndo},
        {key::kDelete, kModShift, cmd::kEditCut},
        {'X', kModCtrl, cmd::kEditCut},
        {0x75, kModNone, cmd::kNextPane},
        {0x75, kModShift, cmd::kPrevPane},
        {key::kReturn, kModAlt, dcmd::kProperties},
    });
}

}  // namespace korvalin
