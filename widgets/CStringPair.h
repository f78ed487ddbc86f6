#pragma once

#include "platform/RuntimeClass.h"

#include <string>

namespace korvalin {

/// @brief Two texts stored as one object (the object lists kept with macro data).
class CStringPair : public platform::Object {
public:
    CStringPair() = default;
    CStringPair(std::string first, std::string second) : first_(std::move(first)), second_(std::move(second)) {}

    /// Run-time class "CStringPair", schema 1, creatable by the archive.
    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    /// First, then second, each as a counted string.
    void Serialize(platform::Archive& archive) override;

    const std::string& First() const { return first_; }
    const std::string& Second() const { return second_; }

private:
    std::string first_;
    std::string second_;
};

/// Registers the archivable classes of the shared widgets (CStringPair) with the class registry.
void RegisterWidgetClasses();

}  // namespace korvalin
