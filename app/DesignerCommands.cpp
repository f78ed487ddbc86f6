/*
 * Builds the designer's menu bar and key table as plain values, without a frame, a view or a
 * design. MainMenu takes in the results of ObjectMenu and LayoutMenu, so an edit to either of
 * those shows in the bar as well. Menu items and keys are tied together by command id alone: a
 * choice from the bar and a press of its key ask for the same command. Nothing here runs a command
 * or keeps state, and a call makes a new table, so changing a returned menu leaves later ones as
 * they were.
 */
#include "app/DesignerCommands.h"

#include "cfgedit/window/CCFGDeviceLayoutView.h"
#include "uikit/CommandIds.h"

namespace korvalin {

using uikit::MenuItem;
namespace lcmd = cfgwin::layout_cmd;

// The ids come from the layout view's own namespace, not from dcmd. The same three ids for adding
// wires, editing wires and diagonal lines appear in ObjectMenu, so a handler can't tell from the
// id which of the two menus was used.
uikit::MenuItem LayoutMenu()
{
    // The items carry no key text, and MainAccelerators has no entry for their ids. Toggles such
    // as the grid and the lock are built without a tick, since this table knows nothing of a
    // window's current state.
    return MenuItem::Popup(
        kLayoutMenuTitle,
        {MenuItem::Command(lcmd::kAddWires, "Add Wires"), MenuItem::Command(lcmd::kEditWires, "Edit Wires"),
         MenuItem::Separator(), MenuItem::Command(lcmd::kLockObjects, "Lock The Objects"),
         MenuItem::Command(lcmd::kGridOnOff, "Grid On/Off"),
         MenuItem::Command(lcmd::kNoDiagonalLines, "No Diagonal Lines"), MenuItem::Separator(),
         MenuItem::Command(lcmd::kSendToBack, "Send To Back"), MenuItem::Command(lcmd::kSendBackOne, "Send Back One"),
         MenuItem::Command(lcmd::kBringToFront, "Bring To Front"),
         MenuItem::Command(lcmd::kBringForwardOne, "Bring Forward One"), MenuItem::Separator(),
         MenuItem::Command(lcmd::kPreferences, "P&references...")});
}

// Object ids are written as numbers here and have no names in dcmd, though both sets share one
// number range. They interleave: 32818 and 32819 are the network view and the properties command,
// while 32820 is the text meter. A new object therefore needs a number checked against dcmd as
// well as against this list, or one id would stand for two commands.
uikit::MenuItem ObjectMenu()
{
    const auto item = [](uikit::CommandId id, const char* text) { return MenuItem::Command(id, text); };
    // The last three items take their ids from the layout commands, so wiring from this menu and
    // from the layout menu is one command with one handler to keep.
    return MenuItem::Popup(
        kObjectMenuTitle,
        {item(32807, "Fader"), item(32836, "Rotary"), item(32866, "Spin Button"), item(32860, "Edit Control"),
         item(32822, "Switch"), item(32835, "LED"), item(32837, "Combo Box"), MenuItem::Separator(),
         item(32808, "Meter"), item(32820, "Text Meter"), item(32849, "Parametric Equaliser"),
         item(32863, "Crossover"), MenuItem::Separator(), item(32777, "Text Object"), item(32855, "Scale"),
         item(32773, "Image..."), MenuItem::Separator(), item(32774, "Device..."), item(32823, "Linking Button"),
         item(32844, "Preset Button"), item(32925, "Preset Combo"), item(32883, "Parameter Preset Bar"),
         MenuItem::Separator(), item(lcmd::kAddWires, "Add Wires"), item(lcmd::kEditWires, "Edit Wires"),
         item(lcmd::kNoDiagonalLines, "No Diagonal Lines")});
}

// The text after a tab is only a label; the key itself works through MainAccelerators. Save shows
// Ctrl+S here and has its {'S', kModCtrl} entry there, so a changed shortcut must be changed in
// both places.
uikit::MenuBar MainMenu()
{
    namespace cmd = uikit::cmd;
    // The nine titles use the mnemonics F, E, V, S, B, L, P, W and H, with no letter twice; a new
    // popup needs another free letter, and D and O are taken by accelerators. The four recent-file
    // items share one caption and differ only by id, counted up from kFileMruFirst: the third is
    // kFileMruFirst + 2. Those ids must stay consecutive for a position in the list to be worked
    // out from the id.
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
                                  MenuItem::Command(cmd::kFilePrintPreview, "Print Pre&view"),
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
        // Alt+D is the Design key of the frame's accelerators: the menu has a mnemonic of its own.
        MenuItem::Popup("De&sign", {MenuItem::Command(dcmd::kNewWindow, "&New Window"),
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
        ObjectMenu(),
        LayoutMenu(),
        MenuItem::Popup("&Preferences...", {MenuItem::Command(dcmd::kPreferences, "Application..."),
                                            MenuItem::Command(dcmd::kMapPreferences, "Map...")}),
        MenuItem::Popup("&Window", {MenuItem::Command(cmd::kWindowCascade, "&Cascade"),
                                    MenuItem::Command(cmd::kWindowTileHorz, "&Tile")}),
        MenuItem::Popup("&Help", {MenuItem::Command(dcmd::kHelpContents, "&Contents..."),
                                  MenuItem::Command(dcmd::kHelpSearch, "&Search for help on..."),
                                  MenuItem::Separator(), MenuItem::Command(cmd::kAppAbout, "&About Korvalin..."),
                                  MenuItem::Command(dcmd::kWhatsNew, "What's new at QMX Online")}),
    };
}

// Each entry is a key, its modifier and the command it sends. The modifier is part of the match,
// so one letter can serve twice: Ctrl+O opens a file, while Alt+O sends kOperateMenu.
uikit::AcceleratorTable MainAccelerators()
{
    namespace cmd = uikit::cmd;
    using uikit::kModAlt;
    using uikit::kModCtrl;
    using uikit::kModShift;
    using uikit::kModNone;
    namespace key = uikit::key;
    // Copy, paste, cut and undo have two keys each, for example Ctrl+C and Ctrl+Insert for copy;
    // the menu shows only the first kind, so both entries must follow if a command id changes.
    // Alt+D and Alt+O send commands that have no item in the menu bar, which leaves this table as
    // the only place here that issues them.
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
