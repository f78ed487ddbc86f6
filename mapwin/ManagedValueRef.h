#pragma once

#include "gfx/GfxTypes.h"
#include "mapwin/MapPossessor.h"
#include "model/Identity.h"

#include <vector>

namespace korvalin {
class ByteOrderArchive;
class CCOMManagedAES24Link;
}  // namespace korvalin
namespace korvalin::gfx {
class DeviceContext;
}

namespace korvalin::mapwin {

struct DialogBoxElement;
class MapMacroBuilder;

/// @brief The cursor over a descriptor's identity list from which controls take their values.
struct IdentityCursor {
    const std::vector<Identity>* identities = nullptr;
    std::size_t next = 0;

    bool AtEnd() const { return identities == nullptr || next >= identities->size(); }
    /// The current identity and a step on; an empty identity past the end.
    Identity Take() { return AtEnd() ? Identity() : (*identities)[next++]; }
};

/// @brief A control's reference to the one managed value it shows and changes. Stored as the
/// value's identity, resolved through the registry into a held value, told of the value's
/// notices through the control's holder part.
class ManagedValueRef : public Identity, public virtual MapPossessor {
public:
    ManagedValueRef() = default;
    /// Copies the identity; the copy starts unresolved.
    ManagedValueRef(const ManagedValueRef& other);
    ManagedValueRef& operator=(const ManagedValueRef&) = delete;
    ~ManagedValueRef() override;

    /// The identity form; after loading, a reference stored by a decimal name only becomes a
    /// number, the value is looked up and held, and OnEnable(0) runs.
    void Serialize(platform::Archive& ar) override;

    /// Looks the value up and holds it; subscribes a value the device reports. 0 (after
    /// OnValueGone) when no value has this identity.
    int Bind();
    /// Lets go of the value and forgets it.
    void Unbind();
    /// Passes a notice to the value (to its link group, owner and holders, this control
    /// included); dropped while unbound.
    void SendNotice(PossessionNotice& notice);
    /// Takes the cursor's current identity and steps it on.
    void AssignFromCursor(IdentityCursor& cursor);
    /// Whether the registered value is the parameter the element names.
    virtual int MatchesRecord(const DialogBoxElement& element);
    /// The 16-bit name id and 32-bit reference of the value; six zero bytes when unbound.
    void WriteMacroBinding(ByteOrderArchive& ar, MapMacroBuilder& builder);
    static void WriteUnboundMacroBinding(ByteOrderArchive& ar);
    /// Marks a linked value: the 16 by 16 marker in the rectangle's bottom-right corner
    /// (`r` becomes that square). Nothing in a rectangle 15 pixels wide or high or less.
    void DrawLinkMarker(gfx::DeviceContext& dc, gfx::Rect& r) const;

    CCOMManagedAES24Link* BoundValue() const { return boundValue_; }
    bool IsBound() const { return boundValue_ != nullptr; }

    /// 1 going away (the value is let go first, then OnValueGone), 768 and 769 OnEnable.
    bool OnNotify(Possession* possession, PossessionNotice& notice) override;

protected:
    /// The bound value disappeared. A control may delete itself here: nothing touches the
    /// reference afterwards.
    virtual void OnValueGone() = 0;
    virtual void OnEnable(int enable) = 0;

private:
    CCOMManagedAES24Link* Lookup();

    CCOMManagedAES24Link* boundValue_ = nullptr;
};

/// Makes a value that a device reports keep being reported while controls show it.
void SubscribeIfReported(CCOMManagedAES24Link& value);

}  // namespace korvalin::mapwin
