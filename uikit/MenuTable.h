#pragma once

#include "uikit/CommandIds.h"

#include <optional>
#include <string>
#include <vector>

namespace korvalin::uikit {

/// @brief One entry of a menu table: a command (id and text, "&" before the mnemonic and a
/// tab before the shown shortcut, as in "&New\tCtrl+N"), a separator, or a pop-up with items.
/// Menu bars, pop-ups and context menus are built from these tables by the host.
struct MenuItem {
    CommandId id = 0;
    std::string text;
    std::vector<MenuItem> items;
    bool separator = false;
    /// The state a context menu shows, as its update pass set it.
    bool enabled = true;
    int check = 0;

    static MenuItem Command(CommandId id, std::string text) { return MenuItem{id, std::move(text), {}, false, true, 0}; }
    static MenuItem Popup(std::string text, std::vector<MenuItem> items)
    {
        return MenuItem{0, std::move(text), std::move(items), false, true, 0};
    }
    static MenuItem Separator() { return MenuItem{0, {}, {}, true, true, 0}; }
    bool IsPopup() const { return !separator && id == 0 && !items.empty(); }
};

using MenuBar = std::vector<MenuItem>;

/// Removes every item with command `id` at any depth; true when one was removed.
bool RemoveMenuItem(std::vector<MenuItem>& items, CommandId id);
/// The first item with command `id` at any depth, or null. Only tests call it.
const MenuItem* FindMenuItem(const std::vector<MenuItem>& items, CommandId id);

/// Keys by their virtual-key numbers (letters and digits are their upper-case characters).
namespace key {
inline constexpr int kBack = 0x08;
inline constexpr int kTab = 0x09;
inline constexpr int kReturn = 0x0D;
inline constexpr int kControl = 0x11;
inline constexpr int kEscape = 0x1B;
inline constexpr int kSpace = 0x20;
inline constexpr int kPageUp = 0x21;
inline constexpr int kPageDown = 0x22;
inline constexpr int kEnd = 0x23;
inline constexpr int kHome = 0x24;
inline constexpr int kLeft = 0x25;
inline constexpr int kUp = 0x26;
inline constexpr int kRight = 0x27;
inline constexpr int kDown = 0x28;
inline constexpr int kInsert = 0x2D;
inline constexpr int kDelete = 0x2E;
inline constexpr int kF1 = 0x70;
}  // namespace key

/// Modifier flags of keys and mouse events.
enum Modifier : unsigned { kModNone = 0, kModShift = 1, kModCtrl = 2, kModAlt = 4 };

/// @brief One accelerator: a key with modifiers that gives a command.
struct Accelerator {
    int key = 0;
    unsigned modifiers = kModNone;
    CommandId id = 0;
};

/// @brief An accelerator table: the keys of a frame that give commands.
class AcceleratorTable {
public:
    AcceleratorTable() = default;
    explicit AcceleratorTable(std::vector<Accelerator> entries) : entries_(std::move(entries)) {}

    /// The command of the key, or none. Only tests call it.
    std::optional<CommandId> Find(int key, unsigned modifiers) const;
    const std::vector<Accelerator>& Entries() const { return entries_; }

    /// The text of a key as menus show it: "Ctrl+N", "Shift+Del", "F6", "Alt+Backspace".
    static std::string KeyText(int key, unsigned modifiers);

private:
    std::vector<Accelerator> entries_;
};

/// @brief One entry of a tool bar: a button (command id, prompt for the status bar, tip) or a
/// gap of a width.
struct ToolBarItem {
    CommandId id = 0;
    std::string prompt;
    std::string tip;
    int gap = 0;

    static ToolBarItem Button(CommandId id, std::string prompt, std::string tip)
    {
        return ToolBarItem{id, std::move(prompt), std::move(tip), 0};
    }
    static ToolBarItem Gap(int width) { return ToolBarItem{0, {}, {}, width}; }
    bool IsButton() const { return gap == 0; }
};

/// The status-bar text of a command while its menu item is under the mouse; the part that owns
/// the command sets it once at start-up. Null when the command has none.
void SetCommandPrompt(CommandId id, std::string prompt);
const std::string* CommandPrompt(CommandId id);

/// A menu text without its mnemonic marks and shortcut: "&New\tCtrl+N" gives "New". Only tests call it.
std::string PlainMenuText(const std::string& text);

}  // namespace korvalin::uikit
