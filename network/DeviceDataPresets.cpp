// The "LP" presets file: per device the design presets and the parameter-preset stores' states,
// with the stores numbered for the devices' recalls.
#include "network/DeviceData.h"

#include "model/ObjectRegistry.h"
#include "model/WireEncoding.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "values/PresetStores.h"

namespace korvalin {

namespace {

constexpr std::uint16_t kNoPresetForDevice = 0xFFFF;

}  // namespace

void WritePresetsSection(ByteOrderArchive& ar, std::vector<DesignPresetImage>& designPresets,
                         std::vector<LocalStoreImage>& localStores)
{
    WriteTag(ar, "LP");
    ArchiveSection section;
    section.Begin(ar);
    ar.WriteShort(static_cast<std::uint16_t>(localStores.size() + 1));
    {
        RecordLength16 record;
        record.Begin(ar);
        ar.WriteShort(static_cast<std::uint16_t>(designPresets.size()));
        for (DesignPresetImage& preset : designPresets) {
            RecordLength16 presetRecord;
            presetRecord.Begin(ar);
            if (preset.values) {
                ar.WriteShort(preset.number);
                WriteValueBlock(ar, *preset.values);
            } else {
                ar.WriteShort(kNoPresetForDevice);
            }
            presetRecord.End();
        }
        record.End();
    }
    for (LocalStoreImage& store : localStores) {
        RecordLength16 record;
        record.Begin(ar);
        ar.WriteShort(static_cast<std::uint16_t>(store.states.size()));
        for (ValuePacketList& state : store.states) {
            RecordLength16 stateRecord;
            stateRecord.Begin(ar);
            WriteValueBlock(ar, state);
            stateRecord.End();
        }
        record.End();
    }
    section.End();
}

std::vector<cLocalPresetStore*> NumberParameterPresetStores(ObjectRegistry& registry)
{
    struct {
        std::vector<cLocalPresetStore*> items;
        void AddTail(Possession* p)
        {
            if (auto* store = dynamic_cast<cLocalPresetStore*>(p))
                items.push_back(store);
        }
    } stores;
    registry.CollectByClassId(kClassIdLocalPresetStore, stores);
    std::int16_t number = 0;
    for (cLocalPresetStore* store : stores.items)
        store->storeId = ++number;
    return std::move(stores.items);
}

const std::vector<cLocalPresetStore*>& CDEVInfo::NumberedPresetStores()
{
    // Every store listed, taken off or renumbered in the registry changes the stamp: under the
    // same stamp every store is still there, in the same order, with the number it was given
    // (a store's number is read only with the store itself, as a design is read). Looking the
    // numbers over on each use would walk every store of the design for each device again.
    const auto stamp = Registry().ListStamp();
    if (!numberedStores_ || numberedStores_->stamp != stamp)
        numberedStores_ = NumberedStores{stamp, NumberParameterPresetStores(Registry())};
    return numberedStores_->stores;
}

std::vector<LocalStoreImage> CollectLocalStoreImages(const std::vector<cLocalPresetStore*>& stores,
                                                     const CDEVDeviceInstance& device)
{
    const std::uint32_t lowest = device.BaseHandle;
    const std::uint32_t highest = lowest + (CDEVDeviceInstance::kHandleRange - 1);
    std::vector<LocalStoreImage> images;
    images.reserve(stores.size());
    for (cLocalPresetStore* store : stores) {
        LocalStoreImage& image = images.emplace_back();
        for (cLocalPreset* state : store->GetStates()) {
            ValuePacketList values = state->CollectValuePackets();
            std::erase_if(values, [&](const auto& packet) { return packet->Group < lowest || packet->Group > highest; });
            image.states.push_back(std::move(values));
        }
    }
    return images;
}

}  // namespace korvalin
