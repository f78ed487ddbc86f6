#pragma once

#include "platform/Archive.h"
#include "platform/RuntimeClass.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace korvalin {

namespace platform {
class Profile;
}

/// @brief The built-in passwords of a design: the administrator's of every new design and the
/// one a default-made user starts with. They come from the profile ([Security] AdminPassword,
/// DefaultPassword) with the long-standing values as defaults.
struct BuiltInPasswords {
    std::string admin = "qelvo";
    std::string user = "lantern";
    static BuiltInPasswords FromProfile(const platform::Profile& profile);
};

/// @brief One user of a protected design: name, password, access level (1 administrator, 10
/// fewest rights) and the map window that opens after the login.
class cSECUser : public platform::Object {
public:
    cSECUser();
    cSECUser(std::string name, std::string password, std::int32_t level);
    cSECUser(const cSECUser&) = default;
    cSECUser& operator=(const cSECUser&) = default;

    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    /// Transformed name and password, counted start map, level plus a length-based offset.
    void Serialize(platform::Archive& archive) override;

    /// The password a default-made user starts with (from the profile).
    static void SetDefaultPassword(std::string password);

    std::string Name = "default";
    std::string Password;
    std::int32_t Level = 10;
    std::string StartMap;
};

/// The multipliers of the level offset in the stored user record.
inline constexpr std::int32_t kLevelNameFactor = 3;
inline constexpr std::int32_t kLevelPasswordFactor = 7;

/// @brief The pause before the login may be tried again: none before the first failure, then
/// doubling from one second up to 30 seconds; a success starts over.
class LoginThrottle {
public:
    using Sleeper = std::function<void(std::chrono::milliseconds)>;
    explicit LoginThrottle(Sleeper sleep = {});
    void Failed();
    void Succeeded() { failures_ = 0; }
    std::chrono::milliseconds NextDelay() const;
    /// Waits the delay the failures so far ask for.
    void Wait() const;

private:
    Sleeper sleep_;
    int failures_ = 0;
};

}  // namespace korvalin
