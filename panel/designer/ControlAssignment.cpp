#include "panel/designer/ControlAssignment.h"

#include "controls/cCVSComboBox.h"
#include "mapwin/MapObjectTypes.h"
#include "mapwin/cCVSControl.h"
#include "panel/PanelDataWriter.h"
#include "panel/designer/PageEditing.h"
#include "values/ManagedValue.h"

#include <algorithm>

namespace korvalin {

namespace {

using namespace mapwin;

/// The key's target and reference from the control's value: reference words 0, 1, 2 first,
/// then whatever the value fills in.
void TakeValue(CDEVPageKey& key, CCOMManagedAES24Link& value)
{
    key.TargetLink = value.GetIdentity();
    key.Label = value.GetMethodName();
    CDEVParameterRef ref;
    ref.words[0] = 0;
    ref.words[1] = 1;
    ref.words[2] = 2;
    value.FillParameterRef(ref);
    std::copy(std::begin(ref.words), std::end(ref.words), key.ParameterRef.begin());
}

constexpr int kReferenceMaximum = 5;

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
    if (!IsKeyElement(index))
        return;
    // The page holds a reference on what its keys act on: let go before the key changes.
    page.UnregisterLinks();
    CDEVPageKey& key = page.Keys[static_cast<std::size_t>(index)];
    CCOMManagedAES24Link* value = control.GetBoundValue();
    switch (control.GetKind()) {
    case kMapFader:
    case 6:
    case kMapRotary:
    case kMapSpinButton:
    case kMapEditControl:
        if (!value)
            break;
        TakeValue(key, *value);
        key.ReservedFlag = 0;
        key.Kind = kKeyEncoderValue;
        break;
    case kMapSwitch:
        if (!value)
            break;
        TakeValue(key, *value);
        key.Kind = kKeyDiscrete;
        key.OptionList = TwoStateOptions(key.OffGlyph, key.OnGlyph);
        key.HasList = 0;
        break;
    case kMapComboBox:
        if (!value)
            break;
        TakeValue(key, *value);
        key.Kind = kKeyDiscrete;
        key.OptionList.clear();
        if (auto* combo = dynamic_cast<controls::cCVSComboBox*>(&control)) {
            const auto options = combo->PanelOptions();
            for (const auto& option : options)
                panel::PanelDataWriter::AppendOption(key.OptionList, option.id, option.text);
            key.ParameterRef[kReferenceMaximum] = static_cast<std::int32_t>(options.size()) - 1;
        }
        key.HasList = 1;
        break;
    default:
        break;
    }
    key.Single = 1;
    page.RegisterLinks();
    page.MarkDeviceChanged();
}

}  // namespace korvalin
