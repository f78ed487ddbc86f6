#pragma once

#include <string>
#include <vector>

namespace korvalin::uikit {

/// Kinds of dialog controls the designer's dialogs use.
enum class ControlKind {
    Static,
    Edit,
    PushButton,
    DefPushButton,
    CheckBox,
    ThreeStateBox,
    RadioButton,
    GroupBox,
    ListBox,
    ComboDropList,
    ComboEdit,
    /// A control drawn by a window-free widget (a gauge, a swatch, a picture).
    Custom,
    /// Up and down arrows beside their buddy, the control just before them in the template (an
    /// edit): they step the buddy's number within the spin's range, as do the arrow keys in the
    /// buddy. What the user types in the buddy stays the buddy's, checked on OK.
    Spin,
};

/// Control style flags (combine).
enum ControlStyle : unsigned {
    kStyleNone = 0,
    kStylePassword = 0x1,
    kStyleMultiline = 0x2,
    kStyleReadOnly = 0x4,
    kStyleSort = 0x8,
    /// First radio button of a group; the group runs to the next control with this flag.
    kStyleGroup = 0x10,
    /// A list box in which the user selects several items (Ctrl and Shift extend the selection).
    kStyleMultiSelect = 0x20,
    /// A number box: the logic may rewrite it while the user types, and the caret stays put.
    kStyleNumber = 0x40,
};

/// Modal results: the framework's button ids.
enum DialogResult : int { kIdOk = 1, kIdCancel = 2, kIdAbort = 3, kIdRetry = 4, kIdIgnore = 5, kIdYes = 6, kIdNo = 7 };

/// @brief One control of a dialog: its id, kind, initial text and place in dialog units
/// (a quarter of the average character width across, an eighth of its height down).
struct ControlTemplate {
    int id = 0;
    ControlKind kind = ControlKind::Static;
    std::string text;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    unsigned style = kStyleNone;
};

/// @brief A dialog's layout by template id: caption, size in dialog units and its controls.
struct DialogTemplate {
    int id = 0;
    std::string caption;
    int width = 0;
    int height = 0;
    std::vector<ControlTemplate> controls;
};

}  // namespace korvalin::uikit
