#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace korvalin {

/// @brief Where Chronik keeps its preferences ("DaysTillBackup", "FileMaxDaysOld",
/// "BackupInform", "DBPath"): the Qt program's settings later, a profile file now, a map in tests.
class ChronikSettings {
public:
    virtual ~ChronikSettings() = default;
    /// The value, or empty when it is missing or the store cannot be read.
    virtual std::optional<std::int32_t> ReadInt(const std::string& name) const = 0;
    /// False when the store cannot be written.
    virtual bool WriteInt(const std::string& name, std::int32_t value) = 0;
    virtual std::optional<std::string> ReadString(const std::string& name) const = 0;
    virtual bool WriteString(const std::string& name, const std::string& value) = 0;
};

/// @brief Preferences held in memory, for tests; a store that cannot be written can be simulated.
class MemoryChronikSettings : public ChronikSettings {
public:
    std::optional<std::int32_t> ReadInt(const std::string& name) const override
    {
        auto it = ints_.find(name);
        return readable_ && it != ints_.end() ? std::optional<std::int32_t>(it->second) : std::nullopt;
    }
    bool WriteInt(const std::string& name, std::int32_t value) override
    {
        if (!writable_)
            return false;
        ints_[name] = value;
        return true;
    }
    std::optional<std::string> ReadString(const std::string& name) const override
    {
        auto it = strings_.find(name);
        return readable_ && it != strings_.end() ? std::optional<std::string>(it->second) : std::nullopt;
    }
    bool WriteString(const std::string& name, const std::string& value) override
    {
        if (!writable_)
            return false;
        strings_[name] = value;
        return true;
    }
    void SetAccessible(bool readable, bool writable)
    {
        readable_ = readable;
        writable_ = writable;
    }
    const std::map<std::string, std::int32_t>& Ints() const { return ints_; }

private:
    std::map<std::string, std::int32_t> ints_;
    std::map<std::string, std::string> strings_;
    bool readable_ = true;
    bool writable_ = true;
};

}  // namespace korvalin
