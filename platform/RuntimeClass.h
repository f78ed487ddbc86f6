#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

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
    void Register(const RuntimeClass& c);
    const RuntimeClass* Find(const std::string& name) const;

private:
    std::map<std::string, const RuntimeClass*, std::less<>> classes_;
};

/// Builds the record of a concrete class T that has a default constructor.
template <class T>
RuntimeClass MakeRuntimeClass(std::string name, std::uint16_t schema, const RuntimeClass* base = nullptr)
{
    return RuntimeClass{std::move(name), schema, base, [] { return static_cast<Object*>(new T()); }};
}

}  // namespace korvalin::platform
