#pragma once

#include "controls/cCVSDiscreteControl.h"
#include "mapwin/cCVSTextAttributes.h"

#include <optional>
#include <string>
#include <vector>

namespace korvalin::controls {

/// @brief A discrete value shown as the name of its state; in Operate mode a click pops up a
/// list of the states the value offers (its flag bytes), and the one picked is sent.
class cCVSComboBox : public mapwin::cCVSTextAttributes, public cCVSDiscreteControl {
public:
    cCVSComboBox();
    cCVSComboBox(cCVSComboBox& source);
    ~cCVSComboBox() override;

    int GetKind() const override { return mapwin::kMapComboBox; }
    diagram::CDiagramItem* Duplicate() override { return new cCVSComboBox(*this); }
    std::int32_t GetDescriptorCode() const override { return 64; }
    std::int16_t GetDescriptorCount() const override { return static_cast<std::int16_t>(stateNames.size()); }
    int GetContextMenuId() const override { return mapwin::kMenuControl; }
    /// Closes the control's open list first.
    void DetachView(uikit::ScrollView* v) override;
    /// General and Text, with the Combo page for one selected combo box on a value of more than
    /// two states that has flag bytes.
    std::uint32_t GetPropertyPageMask() const override;

    /// The discrete stream, the text attributes, the state again and the state names. A
    /// stored state that names no entry of a non-empty list is not taken.
    void Serialize(platform::Archive& ar) override;
    /// The face with the current state's name; no name for a state the list does not have.
    void Draw(gfx::DeviceContext& dc, diagram::Point offset) override;
    /// Binds as every discrete control does, but keeps a state beyond the count as it is.
    void AttachView(uikit::ScrollView* view) override;
    void OnOperateLButtonDown(unsigned, gfx::Point, gfx::Point) override { OpenList(); }
    void OnOperateDblClk(unsigned, gfx::Point, gfx::Point) override { OpenList(); }
    /// The state of the entry picked is sent, even when it did not change; with no entry
    /// picked the current state is sent again, if it is one.
    void OnDropListDone() override;

    /// The base's attributes, then one entry (0x0900001B, index) per state the value does not
    /// offer.
    void WriteDescriptorAttributes(mapwin::MapMacroBuilder& builder, ByteOrderArchive& ar) override;
    /// The names: a 16-bit count, then per name tag 4, a back-patched length and its string id.
    void WriteDescriptorExtras(ByteOrderArchive& ar, mapwin::MapMacroBuilder& builder) override;
    /// The settings, and the states the element does not offer, kept until the value is bound.
    void ApplyDescriptor(const mapwin::DialogBoxElement& element) override;
    /// The settings, and the states of the names the value does not offer (those still kept
    /// when no value is bound).
    mapwin::DialogBoxElement& FillDescriptor(mapwin::DialogBoxElement& element) const override;
    void LoadAttributes(mapwin::ControlPages& pages) const override;
    void StoreAttributes(const mapwin::ControlPages& pages) override;
    /// The states renamed on the Combo page, whichever button closed the sheet; the names
    /// keep their number unless a state they did not reach was named.
    bool KeepSheetEdits(const mapwin::ControlPages& pages) override;

    /// Whether the bound value offers the state (every state when it has no flag bytes).
    bool IsStateEnabled(int index) const;
    /// One choice of a remote-panel item: the state and its name.
    struct PanelOption {
        std::int32_t id;
        std::string text;
    };
    /// The choices a remote-panel item of the combo box offers: every offered state in order
    /// (the item's highest option index is their count less one). None without a value.
    std::vector<PanelOption> PanelOptions() const;
    /// The states the list shows, in order.
    std::vector<int> ShownStates() const;

    std::vector<std::string> stateNames;

private:
    /// The state's name, or null for a state the names do not reach.
    const std::string* FindName(int state) const;
    std::string NameOf(int state) const;
    void OpenList();
    /// A current state the value does not offer becomes its lowest offered one, and is sent.
    void KeepStateActive();
    /// The states a descriptor did not offer stop being offered by the bound value (one with
    /// flag bytes), and a current state among them moves to an offered one.
    void TakePendingInactiveStates();

    std::optional<std::vector<std::int32_t>> pendingInactive_;

    mutable bool comboPageOffered_ = false;
};

}  // namespace korvalin::controls
