// The processing objects of the network's devices: added to a configuration, taken out of it
// and out of the design.
#include "network/NetworkInfo.h"

#include "classlib/BoxDescriptorRecord.h"
#include "classlib/ClassDescriptor.h"
#include "model/ObjectRegistry.h"
#include "model/UndoHistory.h"
#include "platform/UiServices.h"
#include "values/DesignRegistryScope.h"
#include "values/ValueKinds.h"

#include <algorithm>

namespace korvalin {

// Adding places an object through its device, checks that the configuration's handle block can
// hold it, then registers it, creates its values, numbers them and applies its option settings.
// Removing takes the object out of its device first and then gives up its presets, links, values
// and registration. The two meet in the registry, where this network is the object's owner. Values
// waiting for a handle gather in pending_ during an add, which must leave that list empty for the
// next one.
CDEVProcessingObjectInstance* CDEVInfo::AddProcessingObject(std::uint32_t classId,
                                                            CDEVConfigurationInstance* configuration,
                                                            CDEVDeviceInstance* device)
{
    if (!device)
        return nullptr;
    // The object is of this design whichever design is current: its class comes from this
    // network's library, its values and links are registered here.
    DesignRegistryScope design(&Registry());
    CDEVProcessingObjectInstance* object = device->AddProcessingObject(classId, configuration);
    if (!object)
        return nullptr;
    ClassDescriptor* cls = object->GetClass();
    const bool sharesDeviceHandles = cls && (cls->DescriptorFlags & 2);
    // A device without a type counts as having no program, like one whose type lacks bit 1; its
    // objects take the device's base handle, so the block's size is not checked for them.
    const bool noProgram = !(device->Type && (device->Type->DescriptorFlags & 1));
    // The count is taken with the object already placed, so an exact fit passes: with HandleCount
    // 10, a need of 10 is kept and 11 is rolled back. A negative HandleCount counts as 0. Refusing
    // here, before the object is registered or given values below, leaves only the placement to
    // undo.
    if (!sharesDeviceHandles && !noProgram &&
        configuration->CountNeededHandles() > static_cast<std::uint64_t>(std::max(configuration->HandleCount, 0))) {
        // Numbering past the block would give the object the next configuration's handles.
        device->RemoveProcessingObject(object, configuration);
        delete object;
        platform::Ui().MessageBox("Configuration \"" + configuration->Name + "\" has no network handles left for "
                                  "another processing object.",
                                  platform::kMbOk | platform::kMbIconWarning);
        return nullptr;
    }
    // Values the object already lists are queued for ResolvePending, each once; an id that finds
    // no such value is skipped.
    if (sharesDeviceHandles) {
        ObjectRegistry& registry = Registry();
        for (const Identity& id : object->ValueIds)
            if (auto* value = dynamic_cast<CCOMManagedAES24Link*>(registry.Find(id)))
                if (std::find(pending_.begin(), pending_.end(), value) == pending_.end())
                    pending_.push_back(value);
    }
    Registry().AddOwned(object, this);
    if (cls)
        CreateValuesForMethodGroup(*cls, false, nullptr, object, object->ValueIds);
    if (noProgram || sharesDeviceHandles) {
        object->Handle = static_cast<std::int32_t>(device->BaseHandle);
        ResolvePending();
    } else {
        configuration->AssignHandlesAfterAdding(object, pending_);
    }
    pending_.clear();
    object->ApplyOptionSettings();
    return object;
}

void CDEVInfo::RemoveProcessingObject(CDEVProcessingObjectInstance* object, CDEVConfigurationInstance* configuration,
                                      CDEVDeviceInstance* device)
{
    if (!device)
        return;
    // Read before the device takes the object out, since the test below needs the state it had
    // until then.
    const bool wasPlaced = object->Placed;
    if (!device->RemoveProcessingObject(object, configuration))
        return;
    // Listeners are told while the object still has its values, links and registration.
    CDEVObjectNotice notice(kNoticeObjectRemoving, device, object);
    NotifyNetwork(notice);
    const ClassDescriptor* cls = object->GetClass();
    if (wasPlaced && cls && (cls->DescriptorFlags & 2)) {
        // An object of such a class reuses the device's own values: they stay with the device.
        ObjectRegistry& registry = Registry();
        // Ids dropped here escape the release below; values without a device stay listed and go
        // with the object.
        object->ValueIds.RemoveIf([&registry](const Identity& id) {
            auto* value = dynamic_cast<CCOMManagedAES24Link*>(registry.Find(id));
            return value && value->GetDevice();
        });
    }
    object->ReleasePresetStores();
    object->ReleaseLinks();
    UnlistValues({object});
    ReleaseUnlistedValues(*object, Tell::AllButStores);
    TellStoresValuesWent();
    Registry().RemoveOwned(object, this);
    // Undo records may point at the object.
    UndoHistory::Instance().Clear();
}

// Ordinary devices are searched before the macro device, and an object found in neither is left
// untouched.
void CDEVInfo::RemoveObjectFromDesign(CDEVProcessingObjectInstance* object)
{
    for (CDEVDeviceInstance* device : devices_)
        if (CDEVConfigurationInstance* configuration = device->FindConfigurationOf(object)) {
            RemoveProcessingObject(object, configuration, device);
            return;
        }
    if (CDEVDeviceInstance* macro = GetMacroDevice())
        if (CDEVConfigurationInstance* configuration = macro->FindConfigurationOf(object))
            RemoveProcessingObject(object, configuration, macro);
}

// Registers ownership only: no values are created, no handles assigned and no room checked, unlike
// an add.
void CDEVInfo::AdoptLoadedObject(CDEVProcessingObjectInstance* object)
{
    Registry().AddOwned(object, this);
}

void CDEVInfo::InvalidateConfigurationOf(CDEVProcessingObjectInstance* object)
{
    if (CDEVDeviceInstance* device = DeviceOf(object))
        if (CDEVConfigurationInstance* configuration = device->FindConfigurationOf(object))
            configuration->InvalidateImages();
}

}  // namespace korvalin
