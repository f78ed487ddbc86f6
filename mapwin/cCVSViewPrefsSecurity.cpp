/*
 * Lets the user edit the four security levels of a map page in a preferences sheet. The levels
 * become combo indexes before the sheet opens, and OK turns them back into levels. While the sheet
 * is up, a change in one box is checked against the current choices of its neighbours in the order
 * design, copy from, move controls, view.
 */
#include "mapwin/cCVSViewPrefsSecurity.h"

#include "uikit/DataExchange.h"

#include <string>

namespace korvalin::mapwin {

using namespace uikit;

DialogTemplate cCVSViewPrefsSecurity::Layout()
{
    constexpr int kLabelX = 14, kComboX = 150, kComboWidth = 70;
    return {kTemplateId,
            "Security",
            240,
            100,
            {{0, ControlKind::GroupBox, "Security Levels", 7, 7, 226, 86},
             {0, ControlKind::Static, "Security Level To View : ", kLabelX, 22, 130, 8},
             {kViewId, ControlKind::ComboDropList, "", kComboX, 20, kComboWidth, 120},
             {0, ControlKind::Static, "Security Level To Move Controls : ", kLabelX, 40, 130, 8},
             {kMoveId, ControlKind::ComboDropList, "", kComboX, 38, kComboWidth, 120},
             {0, ControlKind::Static, "Security Level To Design : ", kLabelX, 58, 130, 8},
             {kDesignId, ControlKind::ComboDropList, "", kComboX, 56, kComboWidth, 120},
             {0, ControlKind::Static, "Security Level To Copy From : ", kLabelX, 76, 130, 8},
             {kCopyFromId, ControlKind::ComboDropList, "", kComboX, 74, kComboWidth, 120}}};
}

cCVSViewPrefsSecurity::cCVSViewPrefsSecurity() : PropertyPage(Layout()) {}

void cCVSViewPrefsSecurity::SetLevels(const MapSecurityLevels& levels)
{
    designIndex = levels.design - 1;
    copyFromIndex = levels.copyFrom - 1;
    moveIndex = levels.moveControls - 1;
    viewIndex = levels.view - 1;
}

MapSecurityLevels cCVSViewPrefsSecurity::Levels() const
{
    // The values follow the field order of MapSecurityLevels. All four have the same type, so a
    // swapped pair would still compile.
    return {designIndex + 1, copyFromIndex + 1, moveIndex + 1, viewIndex + 1};
}

bool cCVSViewPrefsSecurity::OnInitDialog()
{
    // Entries go in from level 1 upwards, before the base initialisation, so any index it selects
    // already has an entry.
    for (int id : {kViewId, kMoveId, kDesignId, kCopyFromId})
        for (int level = 1; level <= kLevelCount; ++level)
            AddString(id, "Level " + std::to_string(level));
    return PropertyPage::OnInitDialog();
}

void cCVSViewPrefsSecurity::DoDataExchange(DataExchange& dx)
{
    dx.Index(kViewId, viewIndex);
    dx.Index(kMoveId, moveIndex);
    dx.Index(kDesignId, designIndex);
    dx.Index(kCopyFromId, copyFromIndex);
}

void cCVSViewPrefsSecurity::Clamp(int id, int floor, int ceiling)
{
    int s = CurSel(id);
    if (s == -1)
        return;
    // s takes the raised value so that the ceiling test sees it. With floor 3 and ceiling 7, index
    // 1 becomes 3 and index 9 becomes 7.
    if (floor != -1 && s < floor)
        SetCurSel(id, s = floor);
    if (ceiling != -1 && s > ceiling)
        SetCurSel(id, ceiling);
}

void cCVSViewPrefsSecurity::OnControlChanged(int id)
{
    switch (id) {
    // A neighbour with no choice yields -1 here, which Clamp reads as no bound.
    case kCopyFromId: Clamp(id, CurSel(kDesignId), CurSel(kMoveId)); break;
    case kDesignId: Clamp(id, -1, CurSel(kCopyFromId)); break;
    case kMoveId: Clamp(id, CurSel(kCopyFromId), CurSel(kViewId)); break;
    case kViewId: Clamp(id, CurSel(kMoveId), -1); break;
    default: break;
    }
}

bool RunMapWindowPreferences(MapSecurityLevels& levels, uikit::PropertyPage* mapPage)
{
    PropertySheet sheet("Map Window Preferences");
    if (mapPage != nullptr)
        sheet.AddPage(*mapPage);
    cCVSViewPrefsSecurity security;
    security.SetLevels(levels);
    sheet.AddPage(security);
    if (sheet.DoModal() != kIdOk)
        return false;
    // If the page was not initialised, levels keeps the caller's values, yet the result is still
    // true because the sheet was confirmed.
    if (security.IsInitialised())
        levels = security.Levels();
    return true;
}

}  // namespace korvalin::mapwin
