/*
 * Holds a design's user record and paces repeated login attempts. A default-made user copies one
 * process-wide password, so SetDefaultPassword reaches only users made afterwards. Serialize runs
 * the same steps for storing and loading, and only the level differs by direction. The throttle
 * turns its failure count into a delay and passes that to a sleeper, which blocks the calling
 * thread unless another was supplied.
 */
#include "document/User.h"

#include "model/ArchiveText.h"
#include "platform/Profile.h"

#include <algorithm>
#include <thread>

namespace korvalin {

namespace {
std::string& DefaultPassword()
{
    static std::string password = BuiltInPasswords{}.user;
    return password;
}

std::int32_t LevelOffset(const std::string& name, const std::string& password)
{
    return kLevelNameFactor * static_cast<std::int32_t>(name.size()) +
           kLevelPasswordFactor * static_cast<std::int32_t>(password.size());
}
}  // namespace

BuiltInPasswords BuiltInPasswords::FromProfile(const platform::Profile& profile)
{
    BuiltInPasswords passwords;
    passwords.admin = profile.GetString("Security", "AdminPassword", passwords.admin);
    passwords.user = profile.GetString("Security", "DefaultPassword", passwords.user);
    return passwords;
}

cSECUser::cSECUser() : Password(DefaultPassword()) {}

cSECUser::cSECUser(std::string name, std::string password, std::int32_t level)
    : Name(std::move(name)), Password(std::move(password)), Level(level)
{
}

void cSECUser::SetDefaultPassword(std::string password)
{
    DefaultPassword() = std::move(password);
}

const platform::RuntimeClass& cSECUser::Class()
{
    static const platform::RuntimeClass c = platform::MakeRuntimeClass<cSECUser>("cSECUser", 1);
    return c;
}

void cSECUser::Serialize(platform::Archive& archive)
{
    // Name and password must come before the level, whose offset depends on their lengths: 7
    // characters each give 3*7 + 7*7 = 70, so level 10 is stored as 80.
    SerializeTransformedString(archive, Name);
    SerializeTransformedString(archive, Password);
    SerializeCountedString(archive, StartMap);
    // Lengths as stored: a text holding a NUL is stored up to it.
    if (archive.IsStoring()) {
        archive << static_cast<std::int32_t>(Level + LevelOffset(Name.c_str(), Password.c_str()));
    } else {
        std::int32_t stored = 0;
        archive >> stored;
        // Unsigned subtraction wraps on an extreme stored value, where signed overflow would be
        // undefined.
        Level = static_cast<std::int32_t>(static_cast<std::uint32_t>(stored) -
                                          static_cast<std::uint32_t>(LevelOffset(Name, Password)));
    }
}

LoginThrottle::LoginThrottle(Sleeper sleep) : sleep_(std::move(sleep))
{
    if (!sleep_)
        sleep_ = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
}

void LoginThrottle::Failed()
{
    failures_ = std::min(failures_ + 1, 16);
}

std::chrono::milliseconds LoginThrottle::NextDelay() const
{
    if (failures_ == 0)
        return std::chrono::milliseconds(0);
    // One failure gives 1000 ms, five give 16000; from six on, 32000 is cut to 30000.
    const long long ms = 1000LL << std::min(failures_ - 1, 5);
    return std::chrono::milliseconds(std::min(ms, 30000LL));
}

void LoginThrottle::Wait() const
{
    if (auto delay = NextDelay(); delay.count() > 0)
        sleep_(delay);
}

}  // namespace korvalin
