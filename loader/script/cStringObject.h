#pragma once

#include <memory>

namespace korvalin {

/// @brief One node of a cStringList: an owned copy of one text (null until set).
class cStringObject {
public:
    /// Keeps a copy of the text in place of the old one; 0 for a null text or when memory
    /// runs out (the old text then stays).
    int SetText(const char* text);
    const char* GetText() const { return text_.get(); }
    cStringObject* GetNext() const { return next_.get(); }

private:
    friend class cStringList;

    std::unique_ptr<char[]> text_;
    std::unique_ptr<cStringObject> next_;
};

}  // namespace korvalin
