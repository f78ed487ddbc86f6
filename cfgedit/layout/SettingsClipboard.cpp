// Copy Settings, Paste Settings and Paste Control Values between processing-object boxes.
#include "cfgedit/layout/CCFGLayoutModel.h"

#include "classlib/OptionSettings.h"
#include "config/ConfigurationInstance.h"
#include "config/ProcessingObjectInstance.h"
#include "model/ClassId.h"
#include "model/ObjectRegistry.h"
#include "platform/UiServices.h"
#include "values/ManagedValue.h"

#include <algorithm>

namespace korvalin {

// The one clipboard that CopySettings fills and both paste commands read. It is built on the first
// call and lives until the program ends, so settings copied in one layout can be pasted in
// another.
SettingsClipboard& SettingsClipboard::Instance()
{
    static SettingsClipboard clipboard;
    return clipboard;
}

namespace {
/// A control port of the configuration drives the value: its setting is the port's, not the
/// object's.
bool IsBoundToControlPort(const CDEVConfigurationInstance* configuration, const CCOMManagedAES24Link& value)
{
    // Without a configuration no value counts as bound, so nothing is left out on that ground.
    if (!configuration)
        return false;
    return std::any_of(configuration->PortItems.begin(), configuration->PortItems.end(),
                       [&value](const std::unique_ptr<cCCPPortItem>& item) { return item->Value.IsEqual(value); });
}

/// The object's values that settings copy, leaving out those a control port of `configuration`
/// drives.
std::vector<CCOMManagedAES24Link*> CopyableValuesOf(const CDEVProcessingObjectInstance* object,
                                                    const CDEVConfigurationInstance* configuration)
{
    // A missing object or registry gives an empty list, so callers need no check of their own.
    std::vector<CCOMManagedAES24Link*> values;
    ObjectRegistry* registry = object ? object->GetRegistry() : nullptr;
    if (!registry)
        return values;
    for (const Identity& id : object->ValueIds) {
        auto* value = dynamic_cast<CCOMManagedAES24Link*>(registry->Find(id));
        // Ids that no longer resolve, or that name something other than a managed value, are
        // passed over.
        if (!value)
            continue;
        const std::int32_t kind = value->GetClassIdAt(0);
        if (kind == kClassIdSwitchableDiscrete || kind == kClassIdSwitchableContinuous)
            continue;
        if (IsBoundToControlPort(configuration, *value))
            continue;
        values.push_back(value);
    }
    return values;
}

// Gives null when the box is not owned by a configuration layout; CopyableValuesOf then treats no
// value as driven by a control port.
const CDEVConfigurationInstance* ConfigurationOf(const CCFGObjectBox& box)
{
    const auto* layout = dynamic_cast<const CCFGLayoutModel*>(box.owner);
    return layout ? layout->Configuration() : nullptr;
}

/// Snapshots of the values; a value whose sending is switched off keeps what the device has:
/// nothing to copy.
std::vector<std::unique_ptr<CCOMStore>> StoresOf(const std::vector<CCOMManagedAES24Link*>& values)
{
    // The result can be shorter than the input and does not line up with it by index, which is why
    // ApplyStores matches by method code.
    std::vector<std::unique_ptr<CCOMStore>> stores;
    for (CCOMManagedAES24Link* value : values) {
        if (!value->sendEnabled)
            continue;
        if (auto store = value->MakeStore())
            stores.push_back(std::move(store));
    }
    return stores;
}

/// Each value takes the first store of the same method whose value still exists.
void ApplyStores(const std::vector<CCOMManagedAES24Link*>& values, const std::vector<std::unique_ptr<CCOMStore>>& stores)
{
    for (CCOMManagedAES24Link* value : values)
        for (const auto& store : stores) {
            // The method code is read from the value the store was made from, not from the store,
            // so a store whose value has since been deleted is skipped. With stores for codes 5
            // and 7 and target values 5 and 8, only 5 changes; 8 keeps its setting.
            auto* source = dynamic_cast<CCOMManagedAES24Link*>(store->FindStoredObject());
            if (source && source->methodCode == value->methodCode) {
                value->ApplyStore(*store, false);
                // Without this a later store with the same method code would overwrite the first.
                break;
            }
        }
}
}  // namespace

std::vector<CCOMManagedAES24Link*> CollectCopyableValues(const CCFGObjectBox& box)
{
    return CopyableValuesOf(box.GetObject(), ConfigurationOf(box));
}

void CopyControlValues(const CDEVProcessingObjectInstance& from, CDEVProcessingObjectInstance& to,
                       const CDEVConfigurationInstance* configuration)
{
    // Only the target is filtered by the configuration. Values that a control port drives on the
    // source are still copied, while driven values on the target are left alone.
    ApplyStores(CopyableValuesOf(&to, configuration), StoresOf(CopyableValuesOf(&from, nullptr)));
}

namespace {

// Clipboard and objects each own their settings, so every paste target needs copies of its own.
std::unique_ptr<CDEVOptionSetting> CopyOf(const CDEVOptionSetting& setting)
{
    auto copy = std::make_unique<CDEVOptionSetting>();
    copy->Id = setting.Id;
    copy->Name = setting.Name;
    copy->Value = setting.Value;
    copy->Flag = setting.Flag;
    return copy;
}

// One selected item that is not a box, has no object or has another class clears onlyBoxesOfClass.
// With nothing selected it stays true and the list is empty, so a paste changes nothing yet
// reports success. Every box returned has an object, which the callers rely on.
std::vector<CCFGObjectBox*> SelectedBoxes(CCFGLayoutModel& layout, bool& onlyBoxesOfClass, std::uint32_t classId)
{
    std::vector<CCFGObjectBox*> boxes;
    onlyBoxesOfClass = true;
    for (diagram::CDiagramItem* item : layout.ItemList()) {
        if (!item->selected)
            continue;
        auto* box = item->GetKind() == CCFGObjectBox::kKind ? static_cast<CCFGObjectBox*>(item) : nullptr;
        if (!box || !box->GetObject() || box->GetObject()->ClassId != classId)
            onlyBoxesOfClass = false;
        else
            boxes.push_back(box);
    }
    return boxes;
}

}  // namespace

bool CopySettings(CCFGLayoutModel& layout)
{
    // Anything but a single selected box with an object returns false before the clipboard is
    // touched, so the earlier contents stay.
    auto* box = dynamic_cast<CCFGObjectBox*>(layout.GetSingleSelectedItem());
    CDEVProcessingObjectInstance* object = box ? box->GetObject() : nullptr;
    if (!object)
        return false;
    SettingsClipboard& clip = SettingsClipboard::Instance();
    clip.ClassId = object->ClassId;
    clip.Options.clear();
    for (const auto& setting : object->Settings)
        clip.Options.push_back(CopyOf(*setting));
    clip.Stores = StoresOf(CollectCopyableValues(*box));
    clip.Coefficients.assign(object->Coefficients.begin(), object->Coefficients.end());
    return true;
}

bool PasteSettings(CCFGLayoutModel& layout)
{
    SettingsClipboard& clip = SettingsClipboard::Instance();
    if (clip.Stores.empty() && clip.Coefficients.empty())
        return false;
    bool similar = true;
    const std::vector<CCFGObjectBox*> boxes = SelectedBoxes(layout, similar, clip.ClassId);
    // The whole selection is judged before the first box changes, so a refusal leaves every object
    // as it was.
    if (!similar) {
        platform::Ui().MessageBox("Cannot copy settings between dissimilar objects", platform::kMbOk);
        return false;
    }
    for (CCFGObjectBox* box : boxes) {
        CDEVProcessingObjectInstance* object = box->GetObject();
        object->Settings.clear();
        for (const auto& setting : clip.Options)
            object->Settings.push_back(CopyOf(*setting));
        // The new options take effect before the values are collected, so the stores go to the
        // values the object has under those options.
        object->ApplyOptionSettings();
        ApplyStores(CollectCopyableValues(*box), clip.Stores);
        object->SetCoefficients(clip.Coefficients.data(), 0, static_cast<std::int32_t>(clip.Coefficients.size()));
        // Options can change the ports.
        box->RebuildPins();
        box->SetRect(box->ItemRect());
    }
    return true;
}

bool PasteControlValues(CCFGLayoutModel& layout)
{
    SettingsClipboard& clip = SettingsClipboard::Instance();
    if (clip.Stores.empty())
        return false;
    bool similar = true;
    const std::vector<CCFGObjectBox*> boxes = SelectedBoxes(layout, similar, clip.ClassId);
    if (!similar) {
        platform::Ui().MessageBox("Cannot copy control settings between dissimilar objects", platform::kMbOk);
        return false;
    }
    // Every box is compared with every copied option before any store is applied, so a mismatch in
    // the last box leaves the earlier ones unchanged too. Options and coefficients are not pasted
    // here; the options serve only as the test.
    for (CCFGObjectBox* box : boxes)
        for (const auto& setting : clip.Options)
            if (box->GetObject()->GetOptionValue(setting->Id) != setting->Value) {
                platform::Ui().MessageBox("Cannot copy control settings to an object with different properties",
                                          platform::kMbOk);
                return false;
            }
    for (CCFGObjectBox* box : boxes)
        ApplyStores(CollectCopyableValues(*box), clip.Stores);
    return true;
}

}  // namespace korvalin
