/*
 * Keeps an instance's option values and uses them to decide which conditional records of its class
 * apply. Lookups walk Settings and take the first match. Changes store the new value before
 * calling the OnOptionChanged hook, so an override that reads the option back sees the new value.
 * Loaded settings have Id 0 and must get their numbers from their names before lookups by number
 * can find them.
 */
#include "classlib/OptionSettings.h"

#include "classlib/PRSDescriptor.h"

#include <algorithm>
#include <utility>

namespace korvalin {

const platform::RuntimeClass& CDEVOptionSetting::Class()
{
    static const platform::RuntimeClass c = platform::MakeRuntimeClass<CDEVOptionSetting>("CDEVOptionSetting", 1);
    return c;
}

void CDEVOptionSetting::Serialize(platform::Archive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteString(Name);
        ar << Value;
    } else {
        Name = ar.ReadString();
        ar >> Value;
        Id = 0;
    }
}

std::uint16_t OptionSettings::GetOptionValue(std::uint16_t optionId) const
{
    for (const auto& setting : Settings)
        if (setting->Id == optionId)
            return setting->Value;
    return CDEVOptionSetting::kNotSet;
}

std::uint16_t OptionSettings::GetOptionValueByName(const std::string& name) const
{
    for (const auto& setting : Settings)
        if (setting->Name == name)
            return setting->Value;
    return CDEVOptionSetting::kNotSet;
}

std::int32_t OptionSettings::GetOptionFlag(std::uint16_t optionId) const
{
    for (const auto& setting : Settings)
        if (setting->Id == optionId)
            return setting->Flag;
    return 0;
}

void OptionSettings::SetOptionValue(std::uint16_t optionId, std::uint16_t value)
{
    bool found = false;
    std::uint16_t old = CDEVOptionSetting::kNotSet;
    for (auto& setting : Settings) {
        if (setting->Id != optionId)
            continue;
        old = setting->Value;
        setting->Value = value;
        if (old == CDEVOptionSetting::kNotSet)
            return;  // first setting of a fresh option: nothing to tell
        found = true;
    }
    // The hook runs after the loop, when the matching settings hold the new value. An option with
    // no setting here changes nothing and calls nothing.
    if (found)
        OnOptionChanged(optionId, value, old);
}

bool OptionSettings::IsApplicable(const PRSRecord& record) const
{
    // An unset option's 0xFFFF becomes -1 in the cast, but a condition value of -1 has already
    // been accepted on the left, so it can match no other condition.
    return record.ConditionValue() == -1 ||
           record.ConditionValue() == static_cast<std::int16_t>(GetOptionValue(record.ConditionOption()));
}

void OptionSettings::CopyOptionSettings(const OptionSettings& other)
{
    if (&other == this)
        return;
    // Both lists belong to one class, so they correspond entry by entry; stop at the shorter.
    std::size_t n = std::min(Settings.size(), other.Settings.size());
    // Only entries that differ call the hook: taking 1, 3 over 1, 2 gives one call with new value
    // 3 and old value 2. Unlike SetOptionValue, this also reports a change from 0xFFFF.
    for (std::size_t i = 0; i < n; ++i) {
        CDEVOptionSetting& mine = *Settings[i];
        std::uint16_t value = other.Settings[i]->Value;
        if (mine.Value != value) {
            std::uint16_t old = mine.Value;
            mine.Value = value;
            OnOptionChanged(mine.Id, value, old);
        }
    }
}

std::string OptionSettings::GetDisplayClassName(const PRSDescriptor& descriptor) const
{
    std::vector<StringIdRecord*> names = descriptor.GetConditionalNames(), applicable;
    // This empties names, which is only a local list of pointers; the descriptor's records stay.
    SelectApplicable(applicable, names);
    if (applicable.empty())
        return descriptor.GetName();
    if (applicable.size() > 1)
        return "Script Error";
    return descriptor.Text(applicable.front()->NameId);
}

int OptionSettings::ApplyOptionSettings()
{
    // The destructor restores the flag even when a hook throws, and restoring the former value
    // keeps a nested call from clearing the outer one's flag.
    struct Applying {
        bool& flag;
        bool was = std::exchange(flag, true);
        ~Applying() { flag = was; }
    };
    {
        Applying applying{applyingAll_};
        // New and old value are equal here, so an override that skips equal values would do
        // nothing.
        for (const auto& setting : Settings)
            OnOptionChanged(setting->Id, setting->Value, setting->Value);
    }
    // The guard's block has ended, so the flag is back to its former value before the rebuilding
    // hook runs.
    return OnOptionsApplied();
}

}  // namespace korvalin
