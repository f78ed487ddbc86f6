#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korvalin::platform {

class Archive;
class Object;

/// @brief Run-time class record: the stable name under which a class is stored, its schema
/// number, its base class and how to create an empty instance when reading an archive.
struct RuntimeClass {
    std::string name;
    std::uint16_t schema = 0;
    const RuntimeClass* base = nullptr;
    std::function<Object*()> create;  // empty for abstract classes

    bool IsDerivedFrom(const RuntimeClass& other) const;
};

/// @brief Base of every object the archive can store by class: it names its run-time class
/// and serialises itself in both directions.
class Object {
public:
    virtual ~Object() = default;
    virtual const RuntimeClass& GetRuntimeClass() const = 0;
    virtual void Serialize(Archive& archive);
    bool IsKindOf(const RuntimeClass& c) const { return GetRuntimeClass().IsDerivedFrom(c); }
};

/// @brief The classes an archive may create by name. Each subsystem registers its classes
/// from its own registration function at start-up (and tests call the same functions).
class ClassRegistry {
public:
    static ClassRegistry& Instance();
    /// Registering the same class again changes nothing. A second class under a name taken
    /// replaces the first and is listed in Clashes(): a file names one class for a name, and
    /// a reader expecting the other would refuse every file holding one.
    void Register(const RuntimeClass& c);
    const RuntimeClass* Find(const std::string& name) const;
    /// The names under which two different classes were registered, in the order it happened.
    const std::vector<std::string>& Clashes() const { return clashes_; }

private:
    std::map<std::string, const RuntimeClass*, std::less<>> classes_;
    std::vector<std::string> clashes_;
};

/// Builds the record of a concrete class T that has a default constructor.
template <class T>
RuntimeClass MakeRuntimeClass(std::string name, std::uint16_t schema, const RuntimeClass* base = nullptr)
{
    return RuntimeClass{std::move(name), schema, base, [] { return static_cast<Object*>(new T()); }};
}

}  // namespace korvalin::platform
