#pragma once

// The control-system exports of a device: the include file for AMX Axcess control systems and
// the plain code list, both naming the level and channel codes of the controls on the device's
// control-system page; and the status text naming the codes of one control.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvalin {
class CDEVDeviceInstance;
namespace mapwin {
class cCVSControl;
class cCVSObjectList;
}  // namespace mapwin
}  // namespace korvalin

namespace korvalin::ports {

/// @brief One control of a control-system page as the exports name it. Codes run from 1 to
/// 255, level and channel codes in separate spaces; -1 is none.
struct ExportedControl {
    /// The map object type: 4 meter, 5 fader, 12 rotary, 13 combo box, 14 switch, 17 preset
    /// button, 20 spin button, 24 parameter-preset bar.
    std::int32_t kind = 0;
    /// The description of the bound value; the preset's name for a preset button.
    std::string name;
    /// The level code (4, 5, 12), the channel code (14, 17, 20) or a combo's own code (13).
    std::int32_t code = -1;
    /// A combo's option texts or a bar's state names, with their channel codes.
    std::vector<std::string> texts;
    std::vector<std::int32_t> codes;
    /// A spin button steps up (its step is above zero) or down, through its handler number.
    bool up = true;
    std::int32_t handler = -1;
};

enum class ExportKind { Axcess = 0, CodeList = 1 };

/// The file's text, every line ended by CR LF: the code list is the listing of the codes
/// alone; the include file adds the constants (`highestChannel` and the number of spins), the
/// combo translation, the exclusive and latching groups, the run call and the spin table.
std::string ControlSystemText(const std::vector<ExportedControl>& controls, ExportKind kind,
                              std::int32_t highestChannel);

/// The codes of the page's controls settled as the device image settles them (a code
/// claimed by an earlier control, or none, takes the lowest free one) and written back to the
/// controls and values; `highestChannel` gets the highest channel code in use (1 when none).
/// A control whose value cannot be found has no codes to settle and is left out.
std::vector<ExportedControl> CollectExportedControls(mapwin::cCVSObjectList& page, std::int32_t& highestChannel);

/// The control's codes as they stand, without settling; none for a control that has no
/// control-system code (or whose value cannot be found).
std::optional<ExportedControl> DescribeControl(mapwin::cCVSControl& control);

/// What the control-system view shows in the message line for the control under the mouse.
std::string ControlCodeStatusText(const ExportedControl& control);

/// The default file name, extension and filter of the save dialog of each export.
struct ExportFileChoice {
    const char* fileName;
    const char* extension;
    const char* filter;
};
ExportFileChoice FileChoiceOf(ExportKind kind);

enum class WriteResult { Written, Refused, Failed };

/// Writes `text` as the file `name` inside `folder` and nowhere else: a name that is empty,
/// "." or "..", or holds a '/', is refused. The text goes to a temporary file in the folder
/// that is then renamed over the name, so a failed write leaves the old file as it was.
WriteResult WriteFileInFolder(const std::filesystem::path& folder, const std::string& name, const std::string& text);

/// Writes the chosen path's file through WriteFileInFolder; a path holding a ".." part is
/// refused, since its folder is not the one the user saw.
WriteResult WriteChosenFile(const std::filesystem::path& chosen, const std::string& text);

/// "&AMX Export" and "&Serial Export": asks where to save, settles the codes of the device's
/// control-system page and writes the file. "Could not open file." when it cannot be written
/// there; false then, and when the user cancelled.
bool ExportControlSystemFile(CDEVDeviceInstance& device, ExportKind kind);

}  // namespace korvalin::ports
