#pragma once

#include "chronik/ChronikSettings.h"
#include "platform/Profile.h"

namespace korvalin {

/// @brief Chronik's preferences in the user's configuration folder: section [Prefs] of
/// "Qormix/Chronik.conf" under $XDG_CONFIG_HOME (else ~/.config), the file and group the Qt
/// program's settings use for organisation "Qormix" and application "Chronik".
class ProfileChronikSettings : public ChronikSettings {
public:
    /// The settings file of the current user.
    ProfileChronikSettings();
    explicit ProfileChronikSettings(std::string path);  ///< Only tests call it.

    static std::string DefaultPath();
    const std::string& GetPath() const { return profile_.GetPath(); }

    std::optional<std::int32_t> ReadInt(const std::string& name) const override;
    bool WriteInt(const std::string& name, std::int32_t value) override;
    std::optional<std::string> ReadString(const std::string& name) const override;
    bool WriteString(const std::string& name, const std::string& value) override;

private:
    bool Has(const std::string& name) const;
    bool PrepareFolder() const;

    platform::Profile profile_;
};

}  // namespace korvalin
