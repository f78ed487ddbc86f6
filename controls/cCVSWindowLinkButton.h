#pragma once

#include "config/InstanceBase.h"
#include "mapwin/cCVSControl.h"
#include "mapwin/cCVSStateAttributes.h"
#include "mapwin/linking/MapLinking.h"

#include <string>
#include <vector>

namespace korvalin {
class CAPPKorvalinDoc;
class DesignPage;
}

namespace korvalin::controls {

/// @brief A one-state button that opens another window of the design (a map window or a
/// control panel) when pressed in Operate mode. It keeps its target as an association with
/// the target's data set, so the target survives saving and reloading by name and number.
class cCVSWindowLinkButton : public mapwin::cCVSControl,
                             public mapwin::cCVSButtonAttributes,
                             public mapwin::MapWindowListOwner {
public:
    cCVSWindowLinkButton();
    /// Copies every association.
    cCVSWindowLinkButton(cCVSWindowLinkButton& source);

    /// The control part, the look, the associations.
    void Serialize(platform::Archive& ar) override;
    int GetKind() const override { return mapwin::kMapWindowLinkButton; }
    void Draw(gfx::DeviceContext& dc, diagram::Point offset) override;
    diagram::CDiagramItem* Duplicate() override { return new cCVSWindowLinkButton(*this); }
    int GetContextMenuId() const override { return mapwin::kMenuControl; }
    /// Macro pages carry no window link: the button writes no record.
    void WriteDescriptorRecord(mapwin::MapMacroBuilder&, ByteOrderArchive&) override {}
    std::uint32_t GetPropertyPageMask() const override { return 0x20021; }
    /// Pressed until the button comes up, then opens the target.
    void OnOperateLButtonDown(unsigned flags, gfx::Point p, gfx::Point offset) override;

    /// A descriptor's window link names its target by the library's text of the element and
    /// the path of the device whose panel the page is.
    void ApplyDescriptor(const mapwin::DialogBoxElement& element) override;
    mapwin::DialogBoxElement& FillDescriptor(mapwin::DialogBoxElement& element) const override;
    /// The Target Window page lists the design's windows in the design's order.
    void LoadAttributes(mapwin::ControlPages& pages) const override;
    /// A target chosen on the page replaces every earlier one.
    void StoreAttributes(const mapwin::ControlPages& pages) override;

    /// Binds the associations to the design's data sets, dropping those it no longer has.
    void RefreshWindowList() override;
    void CompleteTitles(const std::string& panelSuffix) override;
    /// Opens (or brings to the front) the first associated window; a target gone from the
    /// design leaves the button with no target. False when nothing opened.
    bool OpenTarget();

    CCOMAssociations associations;

private:
    /// Waiting titles built before the page knew its device take the device's path now.
    void CompleteTitles();
    /// The design whose windows the button opens, or null.
    CAPPKorvalinDoc* Design() const;
};

/// The design's windows a window link button may open, in the design's order.
std::vector<DesignPage*> WindowLinkTargets(const CAPPKorvalinDoc& document);

}  // namespace korvalin::controls
