/*
 * Searches and prunes nested menu tables, finds the command of a key, makes display texts and
 * keeps the commands' status-bar prompts. The menu functions call themselves on the items of each
 * entry, so depth does not matter. The prompts live in one map that is created on first use.
 */
#include "uikit/MenuTable.h"

#include <algorithm>
#include <map>

namespace korvalin::uikit {

bool RemoveMenuItem(std::vector<MenuItem>& items, CommandId id)
{
    bool removed = false;
    // The call stands to the left of the "or" so that it runs for each item; the other way round,
    // one hit would keep the later pop-ups from being searched.
    for (MenuItem& item : items)
        removed = RemoveMenuItem(item.items, id) || removed;
    auto end = std::remove_if(items.begin(), items.end(), [id](const MenuItem& m) { return !m.separator && m.id == id; });
    removed = removed || end != items.end();
    items.erase(end, items.end());
    return removed;
}

const MenuItem* FindMenuItem(const std::vector<MenuItem>& items, CommandId id)
{
    for (const MenuItem& item : items) {
        // Pop-ups built by MenuItem::Popup have id 0, so 0 matches nothing. An item is tested
        // before its inner items, in menu order.
        if (!item.separator && item.id == id && id != 0)
            return &item;
        if (const MenuItem* inner = FindMenuItem(item.items, id))
            return inner;
    }
    return nullptr;
}

std::optional<CommandId> AcceleratorTable::Find(int key, unsigned modifiers) const
{
    // Modifiers must match exactly: Ctrl+Shift+N does not find an entry for Ctrl+N. Of two equal
    // entries the first wins.
    for (const Accelerator& a : entries_)
        if (a.key == key && a.modifiers == modifiers)
            return a.id;
    return std::nullopt;
}

std::string AcceleratorTable::KeyText(int key, unsigned modifiers)
{
    std::string text;
    if (modifiers & kModCtrl)
        text += "Ctrl+";
    if (modifiers & kModAlt)
        text += "Alt+";
    if (modifiers & kModShift)
        text += "Shift+";
    switch (key) {
    case key::kBack: return text + "Backspace";
    case key::kTab: return text + "Tab";
    case key::kReturn: return text + "Enter";
    case key::kEscape: return text + "Esc";
    case key::kSpace: return text + "Space";
    case key::kPageUp: return text + "PgUp";
    case key::kPageDown: return text + "PgDown";
    case key::kEnd: return text + "End";
    case key::kHome: return text + "Home";
    case key::kLeft: return text + "Left";
    case key::kUp: return text + "Up";
    case key::kRight: return text + "Right";
    case key::kDown: return text + "Down";
    case key::kInsert: return text + "Ins";
    case key::kDelete: return text + "Del";
    default: break;
    }
    // F1 is 0x70, so 0x75 gives 0x75 - 0x70 + 1 = 6, "F6"; the range ends with F24.
    if (key >= key::kF1 && key < key::kF1 + 24)
        return text + "F" + std::to_string(key - key::kF1 + 1);
    return text + static_cast<char>(key);
}

// "Save && E&xit\tAlt+F4" gives "Save & Exit": a doubled mark adds its second character and steps
// past it, a single one adds nothing.
std::string PlainMenuText(const std::string& text)
{
    std::string plain;
    for (std::size_t i = 0; i < text.size() && text[i] != '\t'; ++i) {
        if (text[i] == '&') {
            // "&&" is a literal ampersand.
            if (i + 1 < text.size() && text[i + 1] == '&')
                plain += text[++i];
            continue;
        }
        plain += text[i];
    }
    return plain;
}

}  // namespace korvalin::uikit

namespace korvalin::uikit {

namespace {
std::map<CommandId, std::string>& Prompts()
{
    static std::map<CommandId, std::string> prompts;
    return prompts;
}
}  // namespace

void SetCommandPrompt(CommandId id, std::string prompt) { Prompts()[id] = std::move(prompt); }

const std::string* CommandPrompt(CommandId id)
{
    // Looked up with find, since the index operator would add an empty prompt for an unknown id.
    // The pointer stays good while other prompts are added, as map entries do not move.
    const auto it = Prompts().find(id);
    return it != Prompts().end() ? &it->second : nullptr;
}

}  // namespace korvalin::uikit
