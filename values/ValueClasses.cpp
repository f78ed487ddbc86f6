/*
 * Walks one fixed list of class descriptors and enters each in the single registry instance; a
 * class left out of the list is not registered here.
 */
#include "values/ValueClasses.h"

#include "values/Links.h"
#include "values/PresetStores.h"
#include "values/Stores.h"
#include "values/Switchable.h"
#include "values/ValueKinds.h"

namespace korvalin {

void RegisterValueClasses()
{
    auto& registry = platform::ClassRegistry::Instance();
    // Calling Class() also builds descriptors kept as function-local statics, such as that of
    // CCOMManagedContinuous, on first use.
    for (const platform::RuntimeClass* c :
         {&CCOMManagedValue::Class(), &CCOMManagedAES24Link::Class(), &CCOMManagedContinuous::Class(),
          &CCOMManagedDiscrete::Class(), &CCOMSwitchableDiscrete::Class(), &CCOMSwitchableContinuous::Class(),
          &CCOMStore::Class(), &CCOMDiscreteStore::Class(), &CCOMContinuousStore::Class(), &CLNKAssociation::Class(),
          &CLNKStereoPair::Class(), &CLNKRadioGroup::Class(), &CLNKMatchedGroup::Class(), &CLNKIRadioGroup::Class(),
          &CLNKExactReal::Class(), &cLocalPreset::Class(), &cLocalPresetStore::Class()})
        registry.Register(*c);
}

}  // namespace korvalin
