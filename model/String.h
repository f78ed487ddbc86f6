#pragma once

#include "platform/RuntimeClass.h"

#include <string>

namespace korvalin {

/// @brief One raw text stored as an object: the elements of the string lists of old design
/// files (version 20 and below). Only ever read.
class String : public platform::Object {
public:
    String() = default;
    explicit String(std::string text) : text_(std::move(text)) {}

    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    /// Loading reads a 32-bit length and, above 0, that many bytes; the text ends at the first
    /// NUL within them. Storing writes the same form, so tests can build old files.
    void Serialize(platform::Archive& archive) override;

    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

}  // namespace korvalin
