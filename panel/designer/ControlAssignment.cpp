#include "panel/designer/ControlAssignment.h"

#include "controls/cCVSComboBox.h"
#include "controls/cCVSParamPresetBar.h"
#include "mapwin/MapObjectTypes.h"
#include "mapwin/cCVSControl.h"
#include "panel/PanelDataWriter.h"
#include "panel/designer/PageEditing.h"
#include "values/ManagedValue.h"

#include <algorithm>

namespace korvalin {

namespace {

using namespace mapwin;

/// The reference word the value's maximum goes in.
constexpr int kReferenceMaximum = 5;

/// A map control as the page's rules see it: its kind, its value, a preset bar's store, a
/// combo box's enabled options as the key's option list, and the control's own say on how the
/// panel shows the value (a fader or edit box may ask for another display format).
class MapPanelControl : public CDEVPanelControl {
public:
    explicit MapPanelControl(cCVSControl& control) : control_(control) {}

    std::int32_t GetObjectType() const override { return control_.GetKind(); }
    CCOMManagedAES24Link* GetBoundValue() const override { return control_.GetBoundValue(); }
    Identity GetStoreIdentity() const override
    {
        const auto* bar = dynamic_cast<const controls::cCVSParamPresetBar*>(&control_);
        if (!bar)
            return {};
        return bar->Store() ? bar->Store()->GetIdentity() : bar->storeIdentity;
    }
    void FillPanelFormat(std::array<std::int32_t, 8>& reference, std::vector<std::uint8_t>& options) const override
    {
        CDEVParameterRef entry;
        std::copy(reference.begin(), reference.end(), std::begin(entry.words));
        control_.AdjustPanelEntry(entry, nullptr);
        std::copy(std::begin(entry.words), std::end(entry.words), reference.begin());
        const auto* combo = dynamic_cast<const controls::cCVSComboBox*>(&control_);
        if (!combo)
            return;
        const auto enabled = combo->PanelOptions();
        for (const auto& option : enabled)
            panel::PanelDataWriter::AppendOption(options, option.id, option.text);
        reference[kReferenceMaximum] = static_cast<std::int32_t>(enabled.size()) - 1;
    }

private:
    cCVSControl& control_;
};

}  // namespace

bool IsControlAssignable(cCVSControl& control)
{
    const int kind = control.GetKind();
    static constexpr int kTaken[] = {kMapFader, 6, 10, kMapRotary, kMapComboBox, kMapSwitch,
                                     kMapSpinButton, kMapEditControl, kMapParamPresetBar, kMapLinkButton};
    const bool mapControl = kind >= 3 && kind <= 29;
    if (mapControl && std::find(std::begin(kTaken), std::end(kTaken), kind) == std::end(kTaken))
        return false;
    CCOMManagedAES24Link* value = control.GetBoundValue();
    return !value || !value->LacksDeviceMethod();
}

void AssignControl(CDEVPage& page, int index, cCVSControl& control)
{
    if (IsKeyElement(index))
        page.AssignControl(static_cast<std::size_t>(index), MapPanelControl(control));
}

}  // namespace korvalin
