#pragma once

#include "classlib/OptionDescriptorRecord.h"
#include "classlib/PRSRecord.h"
#include "platform/Archive.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvalin {

class PRSDescriptor;

/// @brief One option setting of a device or processing object: which option, its name and
/// its value (0xFFFF while not set). Instances store their settings as archived objects.
class CDEVOptionSetting : public platform::Object {
public:
    static constexpr std::uint16_t kNotSet = 0xFFFF;

    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    /// The design-file form: the name in the archive's string form, then the 16-bit value.
    /// Loading leaves the option number 0, to be resolved from the name afterwards.
    void Serialize(platform::Archive& ar) override;

    std::uint16_t Id = 0;
    std::string Name;
    std::uint16_t Value = kNotSet;
    std::int32_t Flag = 1;  ///< not stored
};

/// @brief The option settings of an instance, in the order of its class's options, and the
/// decisions they make: which conditional records of the class apply to the instance.
class OptionSettings {
public:
    virtual ~OptionSettings() = default;

    /// The value of the first setting of that option; 0xFFFF when the instance has none.
    std::uint16_t GetOptionValue(std::uint16_t optionId) const;
    std::uint16_t GetOptionValueByName(const std::string& name) const;
    std::uint16_t GetOptionValueFor(const OptionDescriptorRecord& option) const
    {
        return GetOptionValue(option.NameId);
    }
    std::int32_t GetOptionFlag(std::uint16_t optionId) const;
    /// Stores the value in every setting of that option and calls OnOptionChanged once, also
    /// when the value did not change; a setting that was never set takes it silently.
    void SetOptionValue(std::uint16_t optionId, std::uint16_t value);
    void SetOptionValueFor(const OptionDescriptorRecord& option, std::uint16_t value)
    {
        SetOptionValue(option.NameId, value);
    }
    /// True when the record applies always or its option has its value here. An option the
    /// instance lacks reads 0xFFFF and so matches no condition.
    bool IsApplicable(const PRSRecord& record) const;

    /// Moves the applicable records of `in` to `out`; the others are deleted. `in` is empty
    /// afterwards.
    template <class Record>
    void SelectApplicable(std::vector<std::unique_ptr<Record>>& out, std::vector<std::unique_ptr<Record>>& in) const
    {
        for (auto& record : in)
            if (IsApplicable(*record))
                out.push_back(std::move(record));
        in.clear();
    }
    /// The same for lists that do not own their records.
    template <class Record>
    void SelectApplicable(std::vector<Record*>& out, std::vector<Record*>& in) const
    {
        for (Record* record : in)
            if (IsApplicable(*record))
                out.push_back(record);
        in.clear();
    }

    /// Takes the other instance's values entry by entry (both are of one class), calling
    /// OnOptionChanged for each that differs.
    void CopyOptionSettings(const OptionSettings& other);
    /// Calls OnOptionChanged (id, value, value) for every setting, then OnOptionsApplied.
    int ApplyOptionSettings();
    /// The class name the instance shows: the one conditional name that applies, the
    /// descriptor's own name when none does, "Script Error" when several do.
    std::string GetDisplayClassName(const PRSDescriptor& descriptor) const;

    std::vector<std::unique_ptr<CDEVOptionSetting>> Settings;

protected:
    virtual void OnOptionChanged(std::uint16_t optionId, std::uint16_t newValue, std::uint16_t oldValue)
    {
        (void)optionId, (void)newValue, (void)oldValue;
    }
    virtual int OnOptionsApplied() { return 0; }
    /// Whether OnOptionChanged is being called for every setting by ApplyOptionSettings: what
    /// OnOptionsApplied rebuilds right after need not be rebuilt at each setting.
    bool IsApplyingAllOptions() const { return applyingAll_; }

private:
    bool applyingAll_ = false;
};

}  // namespace korvalin
