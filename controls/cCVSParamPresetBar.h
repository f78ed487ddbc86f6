#pragma once

#include "mapwin/cCVSControl.h"
#include "mapwin/cCVSTextAttributes.h"
#include "model/Identity.h"
#include "model/Possessor.h"
#include "values/PresetStores.h"

#include <cstdint>
#include <string>

namespace korvalin::controls {

/// Commands of a parameter-preset bar, received from the view while the bar alone is selected.
inline constexpr int kCmdAddState = 32919;
inline constexpr int kCmdDeleteState = 32920;
inline constexpr int kCmdStoreState = 32921;
inline constexpr int kCmdRecallState = 32922;
/// The bar's context menu.
inline constexpr int kMenuParamPresetBar = 255;

/// @brief A drop-down bar that shows the current state of one parameter-preset store and
/// recalls the state picked from its list. The bar that made the store owns it: its states
/// hold the values of the controls on the bar's page, and only it adds, stores and deletes
/// states. A copy shows the same store and only recalls.
class cCVSParamPresetBar : public mapwin::cCVSTextAttributes, public mapwin::cCVSControl, public PresetValueSource {
public:
    /// The width below which the bar draws only its border.
    static constexpr int kMinimumWidth = 80;

    cCVSParamPresetBar();
    /// A copy shows the same store and cannot change it.
    cCVSParamPresetBar(cCVSParamPresetBar& source);
    /// The creator's store goes with it (its copies leave their pages).
    ~cCVSParamPresetBar() override;

    /// The control part, the text attributes, the store's identity, int32 creator flag (and
    /// one int32 more, ignored, in files of version 43 and older). Loading leaves a reference
    /// to the store that the registry resolves once the file is read.
    void Serialize(platform::Archive& ar) override;
    int GetKind() const override { return mapwin::kMapParamPresetBar; }
    void Draw(gfx::DeviceContext& dc, diagram::Point offset) override;
    diagram::CDiagramItem* Duplicate() override { return new cCVSParamPresetBar(*this); }
    /// A new bar makes its store ("Local:%d", a number no object has) and owns it; a loaded or
    /// copied bar takes the registered store of its identity.
    void AttachView(uikit::ScrollView* v) override;
    void DetachView(uikit::ScrollView* v) override;
    /// Add, Delete and Store state are greyed on a bar that did not make its store.
    void PrepareContextMenu(uikit::MenuItem& menu) override;
    int GetContextMenuId() const override { return kMenuParamPresetBar; }
    std::uint32_t GetPropertyPageMask() const override { return 0x11; }
    /// Tag 38, mode 1, rectangle, attributes, a 32-bit 0, 2 x the state count, then per state
    /// two string entries: its name and "PPRESET 0 %d" with the macro's number of the state.
    void WriteDescriptorRecord(mapwin::MapMacroBuilder& builder, ByteOrderArchive& ar) override;
    void OnOperateLButtonDown(unsigned, gfx::Point p, gfx::Point) override { Press(p); }
    void OnOperateDblClk(unsigned, gfx::Point p, gfx::Point) override { Press(p); }
    /// A state picked from the list becomes current and is recalled; every bar of the store
    /// redraws.
    void OnDropListDone() override;
    bool OnControlCommand(int command) override;
    bool UpdateControlCommand(int command, bool& enabled) override;

    void ApplyDescriptor(const mapwin::DialogBoxElement& element) override;
    mapwin::DialogBoxElement& FillDescriptor(mapwin::DialogBoxElement& element) const override;
    void LoadAttributes(mapwin::ControlPages& pages) const override;
    void StoreAttributes(const mapwin::ControlPages& pages) override;

    /// The values bound on the bar's page.
    std::vector<Possession*> CollectPresetValues() override;

    /// "*Undefined*", or "Id:%d" with the store's number once it has one.
    std::string GetStoreLabel() const;
    std::string OwnToolTip() const override { return GetStoreLabel(); }
    /// Adds a state of that name, stores the page's values into it and checks the devices'
    /// preset space; nothing on a bar that did not make its store.
    void AddState(const std::string& name);
    /// Makes `index` current and recalls it, as picking it from the list does.
    void RecallState(int index);
    cLocalPresetStore* Store() const { return store_; }
    bool IsCreator() const { return isCreator != 0; }

    Identity storeIdentity;
    std::int32_t storeResolved = 0;
    std::int32_t isCreator = 0;
    /// 0 none, 1 the arrow button, 2 the text field.
    std::uint8_t pressedPart = 0;
    gfx::Rect arrowRect;
    gfx::Rect textRect;

private:
    /// The bar's hold on its store (class id 1): it hears the store going and its redraws.
    class Holder : public Possessor, public PresetBarHold {
    public:
        explicit Holder(cCVSParamPresetBar& bar);
        std::int32_t GetClassIdAt(int level) const override
        {
            return level == 0 ? PresetBarHold::kClassId : Possessor::GetClassIdAt(level - 1);
        }
        bool OnNotify(Possession* possession, PossessionNotice& notice) override;
        bool ClaimsCreation() const override { return bar_.isCreator != 0; }
        void DropCreationClaim() override { bar_.isCreator = 0; }
        void ShowWarningMark() override { bar_.warningMark = 1; }

    private:
        cCVSParamPresetBar& bar_;
    };

    /// The arrow button's and the text field's rectangles; unchanged on a bar too narrow.
    void LayOut();
    void Press(gfx::Point p);
    void OpenList();
    /// The store went: the bar leaves its page.
    void OnStoreGone();

    Holder holder_;
    cLocalPresetStore* store_ = nullptr;
    /// Where a loaded bar's reference to its store lands when the registry resolves it.
    Possession* pendingStore_ = nullptr;
};

}  // namespace korvalin::controls
