/*
 * Sits between the page designer's element numbers and the page object. Much of it forwards to the
 * page, checking the number first where a key index is needed. What it decides itself is how a key
 * that recalls a deleted preset falls back, how the two glyphs of a two-state key become an option
 * list, and which icon code a key shows.
 */
#include "panel/designer/PageEditing.h"

#include "model/Possession.h"
#include "panel/PanelDataWriter.h"

#include <algorithm>

namespace korvalin {

// The page keeps its own rules; these give the designer's element numbers and tool bits.
void SetElementRect(CDEVPage& page, int element, const PageRect& rect) { page.SetElementRect(element, rect); }

bool GetElementRect(const CDEVPage& page, int element, PageRect& rect)
{
    if (element < 0 || element >= kElementNone)
        return false;
    page.GetElementRect(element, rect);
    return true;
}

std::int32_t GetElementKind(const CDEVPage& page, int element) { return page.GetElementKind(element); }

unsigned GetEditMask(const CDEVPage& page, int element) { return static_cast<unsigned>(page.GetEditMask(element)); }

unsigned GetSetMask(const CDEVPage& page, int element) { return static_cast<unsigned>(page.GetSetMask(element)); }

void MoveKey(CDEVPage& page, int destination, int source)
{
    // Both numbers are checked before the casts, because a negative one would become a huge
    // unsigned index.
    if (IsKeyElement(destination) && IsKeyElement(source))
        page.MoveKey(static_cast<std::size_t>(destination), static_cast<std::size_t>(source));
}

void DeleteKey(CDEVPage& page, int index)
{
    if (IsKeyElement(index))
        page.DeleteKey(static_cast<std::size_t>(index));
}

void RenameTargetPage(CDEVPage& page, const std::string& oldName, const std::string& newName)
{
    page.RenameTargetPage(oldName, newName);
}

bool ClearKeysTargeting(CDEVPage& page, const std::string& name) { return page.ClearKeysTargeting(name); }

bool UnassignLostPresets(CDEVPage& page, const std::vector<std::string>& presets)
{
    bool changed = false;
    for (std::size_t i = 0; i < page.Keys.size(); ++i) {
        CDEVPageKey& key = page.Keys[i];
        // An empty name means that no global preset is recalled, so such a key cannot have lost
        // one.
        if (key.PresetName.empty() || std::find(presets.begin(), presets.end(), key.PresetName) != presets.end())
            continue;
        if (key.Kind == kKeyPageAndPreset) {
            key.Kind = kKeyPage;
            key.PresetName.clear();
            page.MarkDeviceChanged();
        } else if (key.Kind == kKeyPreset) {
            // DeleteKey marks the device changed itself; the branch above edits the key directly
            // and has to do so on its own.
            page.DeleteKey(i);
        } else {
            continue;
        }
        changed = true;
    }
    return changed;
}

std::vector<std::uint8_t> TwoStateOptions(std::uint8_t offGlyph, std::uint8_t onGlyph)
{
    panel::Bytes options;
    panel::PanelDataWriter::AppendOption(options, 0, std::string(1, static_cast<char>(offGlyph)));
    panel::PanelDataWriter::AppendOption(options, 1, std::string(1, static_cast<char>(onGlyph)));
    return options;
}

int GetIconCode(const CDEVPageKey& key, bool bottomRow)
{
    int code = 0xFF;
    switch (key.Kind) {
    case kKeyPage:
    case kKeyPageAndPreset:
        code = 0;
        break;
    case kKeyEncoderValue:
        code = 2;
        break;
    case kKeyDiscrete:
        // DirectAction outranks the list: a direct key gives 6 even with a list; otherwise a list
        // gives 2 on the encoder and 4 on the button.
        code = key.DirectAction ? 6 : key.HasList ? (key.ListOnEncoder ? 2 : 4) : 6;
        break;
    case kKeyStoreList:
        code = key.ListOnEncoder ? 12 : 10;
        break;
    case kKeyPreset:
        code = 8;
        break;
    default:
        // Leaving here skips the row step, which would turn 0xFF into 0x100.
        return 0xFF;
    }
    return bottomRow ? code + 1 : code;
}

}  // namespace korvalin
