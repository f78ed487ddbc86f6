#include "panel/designer/PageEditing.h"

#include "panel/PanelDataWriter.h"

namespace korvalin {

namespace {

std::array<std::int32_t, 4>* RectOf(CDEVPage& page, int element)
{
    if (IsKeyElement(element))
        return &page.Keys[static_cast<std::size_t>(element)].Rect;
    if (element == kElementTitle)
        return &page.TitleRect;
    if (element == kElementValue)
        return &page.ValueRect;
    return nullptr;
}

}  // namespace

void SetElementRect(CDEVPage& page, int element, const PageRect& rect)
{
    if (auto* target = RectOf(page, element))
        *target = rect;
}

bool GetElementRect(const CDEVPage& page, int element, PageRect& rect)
{
    const auto* source = RectOf(const_cast<CDEVPage&>(page), element);
    if (!source)
        return false;
    rect = *source;
    return true;
}

std::int32_t GetElementKind(const CDEVPage& page, int element)
{
    if (IsKeyElement(element))
        return page.Keys[static_cast<std::size_t>(element)].Kind;
    return element == kElementValue ? page.PageKind : 0;
}

unsigned GetEditMask(const CDEVPage& page, int element)
{
    if (!IsKeyElement(element))
        return 0;
    const CDEVPageKey& key = page.Keys[static_cast<std::size_t>(element)];
    switch (key.Kind) {
    case kKeyNone:
        return kToolPage | kToolPreset;
    case kKeyPage:
    case kKeyPageAndPreset:
        return kToolPage | kToolPreset | kToolPassword | kToolText;
    case kKeyEncoderValue:
        return kToolText;
    case kKeyDiscrete:
        return kToolAction | kToolText;
    case kKeyStoreList:
        return kToolPreset | kToolAction | kToolText;
    case kKeyPreset:
        // A global preset may gain a page change; a store's state may not.
        return kToolPreset | kToolText | (key.PresetName.empty() ? 0u : unsigned{kToolPage});
    default:
        return 0;
    }
}

unsigned GetSetMask(const CDEVPage& page, int element)
{
    if (!IsKeyElement(element))
        return 0;
    const CDEVPageKey& key = page.Keys[static_cast<std::size_t>(element)];
    const unsigned password = key.PasswordStyle != 0 ? unsigned{kToolPassword} : 0u;
    switch (key.Kind) {
    case kKeyPage:
        return kToolPage | password;
    case kKeyPageAndPreset:
        return kToolPage | kToolPreset | password;
    case kKeyStoreList:
    case kKeyPreset:
        return kToolPreset;
    default:
        return 0;
    }
}

void MoveKey(CDEVPage& page, int destination, int source)
{
    if (destination == source || !IsKeyElement(destination) || !IsKeyElement(source))
        return;
    CDEVPageKey& to = page.Keys[static_cast<std::size_t>(destination)];
    CDEVPageKey& from = page.Keys[static_cast<std::size_t>(source)];
    const PageRect rect = to.Rect;
    to = from;
    to.Rect = rect;
    from.Clear();
    page.MarkDeviceChanged();
}

void DeleteKey(CDEVPage& page, int index)
{
    if (!IsKeyElement(index))
        return;
    page.Keys[static_cast<std::size_t>(index)].Clear();
    page.MarkDeviceChanged();
}

void RenameTargetPage(CDEVPage& page, const std::string& oldName, const std::string& newName)
{
    for (CDEVPageKey& key : page.Keys)
        if (key.TargetPage == oldName)
            key.TargetPage = newName;
    page.MarkDeviceChanged();
}

bool ClearKeysTargeting(CDEVPage& page, const std::string& name)
{
    bool cleared = false;
    if (name.empty())
        return false;  // keys without a page change have an empty target too
    for (CDEVPageKey& key : page.Keys)
        if (key.TargetPage == name) {
            key.Clear();
            cleared = true;
        }
    if (cleared)
        page.MarkDeviceChanged();
    return cleared;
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
        code = key.DirectAction ? 6 : key.HasList ? (key.ListOnEncoder ? 2 : 4) : 6;
        break;
    case kKeyStoreList:
        code = key.ListOnEncoder ? 12 : 10;
        break;
    case kKeyPreset:
        code = 8;
        break;
    default:
        return 0xFF;
    }
    return bottomRow ? code + 1 : code;
}

}  // namespace korvalin
