#pragma once

#include <cstdint>
#include <string>

namespace korvalin {
class ByteOrderArchive;
class CCOMManagedAES24Link;
class CCOMManagedResource;
}  // namespace korvalin

namespace korvalin::mapwin {

class ActionScriptMacroBuilder;
struct DialogBoxElement;

/// @brief What the map page's descriptor writers ask of the macro compile while a page is
/// written into a macro file: string ids and references of values, the record count, and the
/// style property stream of an element.
class MapMacroBuilder {
public:
    virtual ~MapMacroBuilder() = default;
    /// The macro string id of the value's method name.
    virtual std::uint16_t MapValueNameId(CCOMManagedAES24Link& value) = 0;
    /// The macro-side reference of the value.
    virtual std::uint32_t MapValueReference(CCOMManagedAES24Link& value) = 0;
    /// One more descriptor record was written.
    virtual void CountRecord() = 0;
    /// The macro string number under which `text` is kept among the macro's strings (a label's
    /// text); builders without strings keep none and answer 0.
    virtual std::uint16_t AddMacroString(const std::string& text)
    {
        (void)text;
        return 0;
    }
    /// A picture that a descriptor record names goes into the macro with it.
    virtual void AddMacroImage(CCOMManagedResource& image) { (void)image; }
    /// Writes the element's style property set.
    virtual void WriteElementStyle(ByteOrderArchive& ar, const DialogBoxElement& element) = 0;
    /// What writing action scripts asks of the compile (string ids, link and preset-store
    /// numbers); null when the compile takes no scripts, which are then written empty.
    virtual ActionScriptMacroBuilder* ScriptBuilder() { return nullptr; }
};

}  // namespace korvalin::mapwin
