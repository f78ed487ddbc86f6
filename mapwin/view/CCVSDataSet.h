#pragma once

#include "config/ConfigurationParts.h"
#include "mapwin/cCVSObjectList.h"
#include "mapwin/view/CCOMDataSet.h"
#include "model/Possessor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvalin {
class Possession;
}

namespace korvalin::mapwin {

/// @brief One map-window page of the design: its map objects, its background (a colour or a
/// shared image) and whether it shows the title block. The stored fields are those of the
/// page's stored form (the base below the network); the document's view of the page
/// (`DesignPage`) is taken from them when read and put back when written. A control-panel page
/// becomes a map-window page only through ConvertToMapWindow.
class CCVSDataSet : public korvalin::CCVSDataSet, public CCOMDataSet {
public:
    /// The levels run from 1 (every right) to 10; a user may do a thing when the user's level is
    /// not above the page's level for it.
    static constexpr std::int32_t kLowestLevel = 10;
    /// The background, and tab, colour of a page made by "New Tab".
    static constexpr std::uint32_t kDefaultTabColour = 0xC0C0C0;

    CCVSDataSet() : CCVSDataSet(kMapWindowType) {}
    /// A new page of that type; a "Macro Window" page accepts no device blocks, no preset or
    /// window controls and no link buttons.
    explicit CCVSDataSet(std::string type);
    ~CCVSDataSet() override;

    void Serialize(platform::Archive& archive) override;
    /// The document's title of the page (the stored fields are brought up to date when written).
    using CCOMDataSet::GetTitle;
    cCVSObjectList& Container() { return container_; }
    /// The cables of the page's wires between devices, for the kit list.
    void CollectCables(std::vector<DesignCable>& cables) override;

    bool MayView(std::int32_t userLevel) const { return userLevel <= viewLevel; }
    bool MayMoveControls(std::int32_t userLevel) const { return userLevel <= MoveLevel; }
    bool MayCopyFrom(std::int32_t userLevel) const { return userLevel <= CopyLevel; }
    bool MayDesign(std::int32_t userLevel) const { return userLevel <= designLevel; }
    bool IsMapWindow() const { return MapWindowFlag != 0; }
    bool IsControlPanel() const { return ControlPanel != 0; }

    /// The shared image of the background, or null (it went away, or none was chosen).
    Possession* BackgroundImage() const { return image_; }
    /// Holds `image` (registered in the design's registry) as the background, letting go of the
    /// one held before; null lets go only.
    void SetBackgroundImage(Possession* image);
    /// A control-panel page becomes a map-window page under its current title, in Design mode
    /// when it was in Copy mode. Nothing happens to any other page.
    void ConvertToMapWindow();
    /// The suffix joins the user title for good.
    void FoldSuffixIntoTitle();

private:
    /// The page's holder part: it lets go of the image when the image goes away.
    class ImageHolder : public Possessor {
    public:
        ImageHolder(CCVSDataSet& page, ObjectRegistry* registry) : Possessor(registry), page_(page) {}
        bool OnNotify(Possession* possession, PossessionNotice& notice) override;

    private:
        CCVSDataSet& page_;
    };
    void ApplyTypeRules();
    void TakeStoredFields();
    void PutStoredFields();

    ImageHolder holder_;
    cCVSObjectList container_;
    Possession* image_ = nullptr;
};

}  // namespace korvalin::mapwin
