#pragma once

#include "controls/cCVSDropDownList.h"
#include "model/Identity.h"
#include "model/Possessor.h"

#include <cstdint>

namespace korvalin::controls {

class cCVSPresetList;

/// @brief A drop-down list of global presets: picking one recalls it, and the list shows the
/// preset recalled last by any means. Its entries live in a shared `cCVSPresetList`, which
/// copies of the combo share by name.
class cCVSPresetCombo : public cCVSDropDownList {
public:
    cCVSPresetCombo();
    /// A copy shows the same list.
    cCVSPresetCombo(cCVSPresetCombo& source);
    ~cCVSPresetCombo() override;

    /// The drop-down list's stream, then the list's identity; a loaded combo counts as named.
    void Serialize(platform::Archive& ar) override;
    int GetKind() const override { return mapwin::kMapPresetCombo; }
    diagram::CDiagramItem* Duplicate() override { return new cCVSPresetCombo(*this); }
    /// A new combo names a list of its own; every combo takes the registered list of its name.
    void AttachView(uikit::ScrollView* v) override;
    std::uint32_t GetPropertyPageMask() const override { return 0x40011; }
    /// Recalls the preset and makes it the list's current entry for every other combo.
    bool SelectEntry(int index) override;

    void LoadAttributes(mapwin::ControlPages& pages) const override;
    void StoreAttributes(const mapwin::ControlPages& pages) override;

    cCVSPresetList* List() const { return list_; }

    Identity listIdentity;
    std::int32_t named = 0;

private:
    /// The combo's hold on its list: the list's changes and recalls move the current entry.
    class Holder : public Possessor {
    public:
        explicit Holder(cCVSPresetCombo& combo);
        bool OnNotify(Possession* possession, PossessionNotice& notice) override;

    private:
        cCVSPresetCombo& combo_;
    };

    /// One entry per name of the list, each recalling its preset; the list's current entry.
    void Rebuild();

    Holder holder_;
    cCVSPresetList* list_ = nullptr;
};

}  // namespace korvalin::controls
