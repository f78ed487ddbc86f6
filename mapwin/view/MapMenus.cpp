/*
 * Builds the pop-up menus of a map page and of the objects on it. MapPopupMenu chooses by menu id
 * and pop-up index, gathers a flat list of items from the helpers and wraps it in one untitled
 * pop-up. The lists are made anew on every call, so nothing is shared between two menus and the
 * helpers' items can be moved freely. A pair of id and index that is not handled gives a pop-up
 * without items, not an error.
 */
#include "mapwin/view/MapMenus.h"

#include "mapwin/MapObjectTypes.h"
#include "mapwin/cCVSViewPrefsSecurity.h"
#include "mapwin/view/MapViewCommands.h"

#include <vector>

namespace korvalin::mapwin {

namespace {

using uikit::MenuItem;
using namespace view_cmd;

// In a text, "&" marks the access key and the part after the tab is the shortcut shown at the
// right. Both are only text here: changing the shortcut shown does not change the key that works.
MenuItem Item(uikit::CommandId id, const char* text) { return MenuItem::Command(id, text); }

// The order is relied on: the parameter-preset bar's menu takes these four by position, the two
// moves to an end first and the two single steps after them. An item added or moved here must be
// followed there.
std::vector<MenuItem> ZOrderItems()
{
    return {Item(kSendToBack, "Send To Back"), Item(kBringToFront, "Bring To Front"),
            Item(kSendBackOne, "Send Back One"), Item(kBringForwardOne, "Bring Forward One")};
}

/// "Properties..." and the z-order commands: how an object's own menu begins.
std::vector<MenuItem> PropertiesThenZOrder()
{
    std::vector<MenuItem> items{Item(kProperties, "Properties..."), MenuItem::Separator()};
    // The temporary list lives until the loop ends, so its items can be moved out instead of
    // copied.
    for (MenuItem& item : ZOrderItems())
        items.push_back(std::move(item));
    return items;
}

/// The controls a user places on a page from the menu, one object command each.
MenuItem NewControlItems()
{
    return MenuItem::Popup("New Control",
                           {Item(32807, "Fader"), Item(32836, "Rotary"), Item(32822, "Button"), Item(32866, "Spin Button"),
                            Item(32860, "Edit Control"), Item(32837, "Combo Box"), MenuItem::Separator(),
                            Item(32808, "Meter"), Item(32820, "Text Meter"), Item(32835, "LED"), MenuItem::Separator(),
                            Item(32849, "Parametric Equaliser"), Item(32863, "Crossover"), MenuItem::Separator(),
                            Item(32925, "Preset Combo")});
}

/// What a design pop-up of a page offers; `devices` adds the items that only a page taking
/// device blocks has (New Device, New Parameter-Preset, New Tab).
std::vector<MenuItem> DesignItems(bool devices)
{
    // The numbers written out here are command ids, sent when the item is chosen. A label may be
    // reworded freely, but a changed number sends another command.
    std::vector<MenuItem> items{Item(kOperate, "&Operate\tAlt+O"), MenuItem::Separator(),
                                Item(uikit::cmd::kEditPaste, "&Paste"), MenuItem::Separator(),
                                Item(kAddWires, "Add Wires"), Item(kEditWires, "Edit Wires"),
                                MenuItem::Separator(), Item(32777, "New Text"), Item(kImage, "New Image"),
                                Item(32855, "New Scale"), NewControlItems()};
    if (devices)
        items.push_back(Item(kDevice, "New Device"));
    items.push_back(Item(32823, "New Link Button"));
    items.push_back(Item(32844, "New Preset Button"));
    // The device items go in at two places, hence the second test: New Device stands before the
    // link button, the others after the preset button. The separator belongs to this group, so a
    // page without devices does not get two separators in a row before Map Preferences.
    if (devices) {
        items.push_back(Item(32883, "New Parameter-Preset"));
        items.push_back(MenuItem::Separator());
        items.push_back(Item(kNewTab, "New Tab"));
    }
    items.push_back(MenuItem::Separator());
    items.push_back(Item(kCmdMapPreferences, "Map Preferences..."));
    return items;
}

std::vector<MenuItem> PagePopup(int index)
{
    // An index outside the known pop-ups gives an empty list, which the caller turns into an empty
    // menu.
    switch (index) {
    case kPopupMulti:
        return {Item(kProperties, "Properties..."), MenuItem::Separator(),
                MenuItem::Popup("Make same size", {Item(kSameSize, "Exactly"), Item(kSameWidth, "By Width Only"),
                                                   Item(kSameHeight, "By Height Only")}),
                MenuItem::Popup("Align", {Item(kAlignTops, "Top edges"), Item(kAlignLefts, "Left edges")}),
                MenuItem::Popup("Remove gaps", {Item(kCloseUpHorizontally, "Horizontally"),
                                                Item(kCloseUpVertically, "Vertically")})};
    case kPopupDesign:
        return DesignItems(true);
    // The two operate pop-ups point opposite ways: this one offers the switch to design, the next
    // one offers only the switch to operate.
    case kPopupOperate:
        return {Item(kDesign, "&Design\tAlt+D")};
    case kPopupOperateOnly:
        return {Item(kOperate, "&Operate\tAlt+O")};
    case kPopupDesignNoDevices:
        return DesignItems(false);
    // Spelled out rather than built by DesignItems, since it leaves out wires, controls and the
    // link and preset buttons. A change to an item both share has to be made in both places.
    case kPopupDesignMinimal:
        return {Item(kOperate, "&Operate\tAlt+O"), MenuItem::Separator(), Item(uikit::cmd::kEditPaste, "&Paste"),
                MenuItem::Separator(), Item(32777, "New Text"), Item(kImage, "New Image"), Item(32855, "New Scale"),
                MenuItem::Separator(), Item(kCmdMapPreferences, "Map Preferences...")};
    default:
        return {};
    }
}

}  // namespace

uikit::MenuItem MapPopupMenu(int menuId, int popupIndex)
{
    std::vector<MenuItem> items;
    // Only the page menu has several pop-ups and passes its index on. Every other menu has just
    // pop-up 0, and any other index leaves the list empty.
    if (menuId == kMenuPage) {
        items = PagePopup(popupIndex);
    } else if (popupIndex == 0 && menuId == kMenuZOrder) {
        items = ZOrderItems();
    } else if (popupIndex == 0 && menuId == kMenuControl) {
        items = PropertiesThenZOrder();
        items.push_back(MenuItem::Separator());
        items.push_back(Item(kCopySettings, "Copy Settings"));
        items.push_back(Item(kPasteSettings, "Paste Settings"));
    } else if (popupIndex == 0 && menuId == kMenuPresetButton) {
        items = PropertiesThenZOrder();
        items.push_back(MenuItem::Separator());
        items.push_back(Item(kCapture, "Capture"));
    } else if (popupIndex == 0 && menuId == kMenuParamPresetBar) {
        // Built by hand instead of with PropertiesThenZOrder, because a separator splits the
        // z-order commands into two pairs: order[0] and order[1] go to the back or front, order[2]
        // and order[3] move one step. Each entry is moved out once and must not be used again.
        items = {Item(kProperties, "Properties..."), MenuItem::Separator()};
        std::vector<MenuItem> order = ZOrderItems();
        items.push_back(std::move(order[0]));
        items.push_back(std::move(order[1]));
        items.push_back(MenuItem::Separator());
        items.push_back(std::move(order[2]));
        items.push_back(std::move(order[3]));
        items.push_back(MenuItem::Separator());
        items.push_back(Item(kDelete, "Delete"));
        items.push_back(MenuItem::Separator());
        items.push_back(Item(kAddState, "Add state"));
        items.push_back(Item(kDeleteState, "Delete state"));
        items.push_back(Item(kStoreState, "Store state"));
    } else if (popupIndex == 0 && menuId == kMenuDeviceBlock) {
        // The device commands stand between Properties and the z-order group, so
        // PropertiesThenZOrder does not fit here either.
        items = {Item(kProperties, "Properties..."), Item(kCmdConfigure, "Configure..."),
                 Item(kCmdControlPanel, "Control Panel..."), Item(kCmdControlPorts, "Control Ports..."),
                 Item(kCmdSerial, "Serial..."), Item(kCmdButtonSetup, "Button Setup..."), MenuItem::Separator(),
                 Item(kRenameDevice, "Rename Device..."), MenuItem::Separator()};
        for (MenuItem& item : ZOrderItems())
            items.push_back(std::move(item));
    } else if (popupIndex == 0 && menuId == kMenuEqBand) {
        // A band's menu holds only its shapes and the bypass; it has no Properties and no z-order
        // commands.
        items = {Item(kCmdEqBandBell, "Bell"), Item(kCmdEqBandHighShelf, "High Shelf"),
                 Item(kCmdEqBandLowShelf, "Low Shelf"), MenuItem::Separator(), Item(kCmdEqBandBypass, "Bypass")};
    }
    return MenuItem::Popup({}, std::move(items));
}

}  // namespace korvalin::mapwin
