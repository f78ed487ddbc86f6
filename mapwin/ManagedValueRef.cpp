#include "mapwin/ManagedValueRef.h"

#include "classlib/MethodDescriptorRecord.h"
#include "gfx/DeviceContext.h"
#include "mapwin/DialogBoxElement.h"
#include "mapwin/MapMacroBuilder.h"
#include "model/ByteOrderArchive.h"
#include "model/ObjectRegistry.h"
#include "network/NetworkInfo.h"
#include "network/NetworkServices.h"
#include "uikit/ResourceBitmaps.h"
#include "values/ManagedValue.h"

#include <algorithm>

namespace korvalin::mapwin {
namespace {

constexpr std::uint32_t kLinkMarkerBitmap = 298;
constexpr int kLinkMarkerSize = 16;

/// A name of decimal digits only (a reference written by name): its number.
std::optional<std::uint32_t> DecimalName(const std::string& name)
{
    if (name.empty() || name.size() > 10 || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const std::uint64_t n = std::stoull(name);
    if (n > 0xFFFFFFFFu)
        return std::nullopt;
    return static_cast<std::uint32_t>(n);
}

}  // namespace

void SubscribeIfReported(CCOMManagedAES24Link& value)
{
    // Every control asks this each time it is drawn: offline, without a look-up in the library.
    CDEVInfo* network = CDEVInfo::Find(value.GetRegistry() ? value.GetRegistry() : GetDesignRegistry());
    CDEVNetworkServices* services = network ? network->GetServices() : nullptr;
    if (services == nullptr)
        return;
    const MethodDescriptorRecord* method = value.FindMethodDescriptor();
    if (method != nullptr && method->Direction == kMethodOutput)
        services->SubscribeValue(value);
}

ManagedValueRef::ManagedValueRef(const ManagedValueRef& other) : Identity(other) {}

ManagedValueRef::~ManagedValueRef() { Unbind(); }

CCOMManagedAES24Link* ManagedValueRef::Lookup()
{
    ObjectRegistry* registry = GetRegistry();
    if (registry == nullptr)
        return nullptr;
    // Only a managed value binds; anything else of that identity is let go at once.
    Possession* found = registry->Lookup(*this, this);
    auto* value = dynamic_cast<CCOMManagedAES24Link*>(found);
    if (found != nullptr && value == nullptr)
        registry->Release(found, this);
    return value;
}

void ManagedValueRef::Unbind()
{
    if (boundValue_ == nullptr)
        return;
    CCOMManagedAES24Link* value = boundValue_;
    boundValue_ = nullptr;
    if (GetRegistry() != nullptr && !ObjectRegistry::IsShuttingDown() && Holds(value))
        GetRegistry()->Release(value, this);
}

void ManagedValueRef::Serialize(platform::Archive& ar)
{
    Identity::Serialize(ar);
    if (ar.IsStoring())
        return;
    if (HasName() && !HasNumber())
        if (std::optional<std::uint32_t> number = DecimalName(GetName()))
            SetNumber(*number, false);
    Unbind();
    boundValue_ = Lookup();
    OnEnable(0);
}

int ManagedValueRef::Bind()
{
    Unbind();
    boundValue_ = Lookup();
    if (boundValue_ == nullptr) {
        // A control the user never bound stays as placed, in the window that shows it as in
        // the design read back; only one whose value went leaves its page.
        if (HasName() || HasNumber())
            OnValueGone();
        return 0;
    }
    SubscribeIfReported(*boundValue_);
    return 1;
}

void ManagedValueRef::SendNotice(PossessionNotice& notice)
{
    if (boundValue_ != nullptr)
        boundValue_->Notify(notice, nullptr, true);
}

void ManagedValueRef::AssignFromCursor(IdentityCursor& cursor) { AssignIdentity(cursor.Take()); }

int ManagedValueRef::MatchesRecord(const DialogBoxElement& element)
{
    ObjectRegistry* registry = GetRegistry();
    auto* value = registry ? dynamic_cast<CCOMManagedAES24Link*>(registry->Find(*this)) : nullptr;
    return value != nullptr && value->methodCode == element.parameterKey ? 1 : 0;
}

void ManagedValueRef::WriteMacroBinding(ByteOrderArchive& ar, MapMacroBuilder& builder)
{
    if (boundValue_ == nullptr) {
        WriteUnboundMacroBinding(ar);
        return;
    }
    ar.WriteShort(builder.MapValueNameId(*boundValue_));
    ar.WriteLong(builder.MapValueReference(*boundValue_));
}

void ManagedValueRef::WriteUnboundMacroBinding(ByteOrderArchive& ar)
{
    ar.WriteShort(0);
    ar.WriteLong(0);
}

void ManagedValueRef::DrawLinkMarker(gfx::DeviceContext& dc, gfx::Rect& r) const
{
    if (boundValue_ == nullptr || boundValue_->GetLinkGroup() == nullptr || r.Width() <= 15 || r.Height() <= 15)
        return;
    r = {r.right - kLinkMarkerSize, r.bottom - kLinkMarkerSize, r.right, r.bottom};
    if (auto bitmap = uikit::ProgramBitmaps().Get(kLinkMarkerBitmap)) {
        dc.DrawBitmap(*bitmap, r, {0, 0, kLinkMarkerSize, kLinkMarkerSize});
        return;
    }
    // Without the program's resources: a plain marker in the same square.
    dc.FillSolidRect(r.Inflate(-3, -3), gfx::Rgb(255, 255, 0));
    dc.FrameRect(r.Inflate(-3, -3), gfx::Brush::Solid(gfx::kBlack));
}

bool ManagedValueRef::OnNotify(Possession* possession, PossessionNotice& notice)
{
    switch (notice.kind) {
    case kNoticeGoingAway:
        // Let go first: the value is about to be deleted, and the control may delete itself.
        if (possession == boundValue_) {
            // The registry is deleting it already: only forget it, never release it again.
            boundValue_ = nullptr;
            possession->ReleaseBy(this);
            OnValueGone();
        }
        return true;
    case kNoticeValueInUse:
        OnEnable(1);
        return true;
    case kNoticeValueNotInUse:
        OnEnable(0);
        return true;
    default:
        return Possessor::OnNotify(possession, notice);
    }
}

}  // namespace korvalin::mapwin
