#pragma once

#include "uikit/PropertySheet.h"

#include <cstdint>

namespace korvalin::mapwin {

/// @brief The four security levels of a map-window page, 1 to 10: a user may do a thing when
/// the user's level is not above the page's level for it.
struct MapSecurityLevels {
    std::int32_t design = 1;
    std::int32_t copyFrom = 10;
    std::int32_t moveControls = 10;
    std::int32_t view = 10;
};

/// @brief The "Security" page of the "Map Window Preferences" sheet (template 226): one combo
/// box of "Level 1" to "Level 10" per level, each holding its level less 1. A choice that
/// would break the order design <= copy from <= move controls <= view is pulled back to its
/// neighbour; the other boxes never move.
class cCVSViewPrefsSecurity : public uikit::PropertyPage {
public:
    static constexpr int kTemplateId = 226;
    static constexpr int kCopyFromId = 1136;
    static constexpr int kDesignId = 1031;
    static constexpr int kMoveId = 1029;
    static constexpr int kViewId = 1030;
    static constexpr int kLevelCount = 10;

    cCVSViewPrefsSecurity();
    static uikit::DialogTemplate Layout();

    /// The page shows the levels (as indexes) and takes them back.
    void SetLevels(const MapSecurityLevels& levels);
    MapSecurityLevels Levels() const;

    // Combo indexes: level - 1, or -1 for none chosen.
    std::int32_t viewIndex = -1;
    std::int32_t moveIndex = -1;
    std::int32_t designIndex = -1;
    std::int32_t copyFromIndex = -1;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(uikit::DataExchange& dx) override;
    void OnControlChanged(int id) override;

private:
    /// Pulls box `id`'s choice up to `floor` and down to `ceiling` (a bound of -1 is none).
    void Clamp(int id, int floor, int ceiling);
};

/// "Map..." and "Map Preferences..." of the map windows.
inline constexpr int kCmdMapPreferences = 32916;

/// "Map Preferences" (32916): the "Map Window Preferences" sheet with `mapPage` (the page's
/// grid and background; may be null) and the Security page over `levels`. On OK `levels`
/// takes the choices and true is returned; the caller stores the other page's and repaints.
bool RunMapWindowPreferences(MapSecurityLevels& levels, uikit::PropertyPage* mapPage);

}  // namespace korvalin::mapwin
