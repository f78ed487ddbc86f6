#pragma once

#include <cstdint>

namespace korvalin {

/// Class ids of the model objects; GetClassIdAt walks a class's chain of them, ending in -1.
enum ClassId : std::int32_t {
    kClassIdEnd = -1,
    kClassIdAES24Link = 0,
    kClassIdManagedDiscrete = 1,
    kClassIdManagedContinuous = 2,
    kClassIdSwitchableDiscrete = 3,
    kClassIdSwitchableContinuous = 4,
    kClassIdLocalPresetStore = 5,
    kClassIdManagedResource = 6,
    kClassIdManagedBitmap = 7,
    kClassIdManagedMetaFile = 8,
    kClassIdPossession = 9,
    kClassIdManagedValue = 10,
    kClassIdDeviceInstance = 11,
    kClassIdProcessingObjectInstance = 12,
    kClassIdPresetList = 13,
    kClassIdLink = 256,
};

/// Walks a class-id chain from level 0: true when an entry equals `id`. The -1 that ends the
/// chain is compared too, so every object is of kind -1.
template <class T>
bool ClassIdChainContains(const T& object, std::int32_t id)
{
    for (int level = 0;; ++level) {
        std::int32_t entry = object.GetClassIdAt(level);
        if (entry == id)
            return true;
        if (entry == kClassIdEnd)
            return false;
    }
}

}  // namespace korvalin
