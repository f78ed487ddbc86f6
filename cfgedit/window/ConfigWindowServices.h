#pragma once

// What the configuration window asks of the rest of the designer: the dialogs that live in
// their own folders (compile, configurations, object rename, text and image elements), the
// program's printer and preferences. The designer installs them; tests replace them.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace korvalin {
class CDEVDeviceInstance;
class CDEVConfigurationInstance;
class CCFGObjectBox;
namespace diagram {
class CDiagramItem;
}
}  // namespace korvalin

namespace korvalin::cfgwin {

class CCFGDeviceLayoutView;

struct ConfigWindowServices {
    /// Compiles the device with its progress and its report (the compile dialog). Unset: a
    /// compile without a window whose failure is told in a message box.
    std::function<void(CDEVDeviceInstance&)> compile;
    /// The configurations dialog over the device: the index it leaves current, none when
    /// cancelled; `onDeleted` is called after each configuration it deleted, while it stays
    /// open. Unset: the "..." button does nothing.
    std::function<std::optional<int>(CDEVDeviceInstance&, int current, const std::function<void()>& onDeleted)>
        configurationsDialog;
    /// The shared name dialog: the prompt and the initial text; none when cancelled. Unset:
    /// the program's RenameDialog.
    std::function<std::optional<std::string>(const std::string& prompt, const std::string& initial)> askName;
    /// The dialog that renames a box's processing object, starting with `initial`. Unset: the
    /// shared name dialog.
    std::function<std::optional<std::string>(const std::string& initial)> askObjectName;
    /// A new text element of the layout. Unset: a new empty text.
    std::function<diagram::CDiagramItem*()> newTextElement;
    /// An image element of a picture the user chose (none when cancelled or refused). Unset:
    /// the Image command is disabled.
    std::function<diagram::CDiagramItem*()> newImageElement;
    /// The "Object Properties" sheet of a box's processing object (its options and
    /// coefficients); true on OK. Unset: the "Object Properties" sheet with the Options page and
    /// the Coefficients page.
    std::function<bool(CCFGObjectBox&)> objectProperties;
    /// The properties of the selection when it is no single box (text and image elements).
    /// Unset: the "Object Properties" sheet of the pages the selected elements share.
    std::function<void(CCFGDeviceLayoutView&)> elementProperties;
    /// Prints (or previews) the layout on the program's printer. Unset: print is disabled.
    std::function<void(CCFGDeviceLayoutView&, bool preview)> print;
    /// The status bar's message line. Unset: the program's status line.
    std::function<void(const std::string&)> statusText;
    /// [General] "ResponseSpeed": how long after an edit the resource check runs.
    int responseSpeedMs = 5000;
};

/// The program's services (one set for every configuration window).
ConfigWindowServices& Services();

/// The shared name dialog (through `askName` when set): the typed name, none when cancelled.
std::optional<std::string> AskName(const std::string& prompt, const std::string& initial = {});

}  // namespace korvalin::cfgwin
