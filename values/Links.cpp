/*
 * Keeps linked values in step: when one member changes, the link's rule adjusts the others before
 * the change is let through. The base class handles membership, loading and storing, registration,
 * the enabled state and the end of a link; the derived classes supply the rule and the way members
 * are brought in line when a link is new. A link must have its members before it is registered,
 * and registering a derived link also enables it, so callers that want it disabled do that last.
 * Members and link point at each other, and both sides are cleared when the link ends.
 */
#include "values/Links.h"

#include "classlib/LinkDescriptorRecord.h"
#include "classlib/ValuePacket.h"
#include "model/CurrentDocument.h"
#include "model/ObjectRegistry.h"
#include "model/WireEncoding.h"
#include "platform/UiServices.h"
#include "values/NetworkObject.h"
#include "values/Stores.h"
#include "values/ValueKinds.h"

#include <algorithm>

namespace korvalin {

namespace {

constexpr int kAssociationNumberAfterVersion = 4;

template <class T>
platform::RuntimeClass LinkClass(const char* name, const platform::RuntimeClass* base)
{
    return platform::MakeRuntimeClass<T>(name, 1, base);
}

CCOMManagedValue* AsValue(Possession* member)
{
    return dynamic_cast<CCOMManagedValue*>(member);
}

CCOMManagedContinuous* AsContinuous(Possession* member)
{
    return dynamic_cast<CCOMManagedContinuous*>(member);
}

// Values outside the range are held at its ends: 200 becomes 127 and -300 becomes -127.
float HoldTo127(double x)
{
    return static_cast<float>(std::clamp(x, -127.0, 127.0));
}

}  // namespace

// CLNKAssociation

const platform::RuntimeClass& CLNKAssociation::Class()
{
    // Built on the first call, which also builds the base class's entry, so the order in which
    // files are initialised does not matter.
    static const platform::RuntimeClass c = LinkClass<CLNKAssociation>("CLNKAssociation", &Identity::Class());
    return c;
}

ValueNetwork* CLNKAssociation::GetNetwork() const
{
    // A link that is not registered yet has no registry of its own and falls back on the current
    // design's.
    return ValueNetwork::Find(GetRegistry() ? GetRegistry() : GetDesignRegistry());
}

CDEVLinkDesign* CLNKAssociation::GetDesign() const
{
    ValueNetwork* network = GetNetwork();
    return network ? network->GetLinkDesign() : nullptr;
}

std::vector<Possession*> CLNKAssociation::GetMembers()
{
    // The members are copied out, so a caller can go on looping even if a callback changes the
    // list.
    std::vector<Possession*> members;
    for (CListNode* node = Members().GetHeadNode(); node; node = node->next)
        members.push_back(static_cast<CObjectNode<Possession>*>(node)->payload);
    return members;
}

void CLNKAssociation::Serialize(platform::Archive& archive)
{
    Identity::Serialize(archive);
    if (archive.IsStoring()) {
        const std::vector<Possession*> members = GetMembers();
        archive << static_cast<std::int32_t>(members.size());
        for (Possession* member : members) {
            // Only the identities are stored, so on loading the members must already be registered
            // in the current design.
            Identity identity = member->GetIdentity();
            identity.Serialize(archive);
        }
        archive << static_cast<std::int32_t>(IsEnabled() ? 1 : 0) << associationNumber;
        return;
    }
    std::int32_t count = 0;
    archive >> count;
    if (count < 0)
        throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat, "negative member count");
    complete = 1;
    ObjectRegistry* registry = GetDesignRegistry();
    for (std::int32_t i = 0; i < count; ++i) {
        Identity identity;
        identity.Serialize(archive);
        Possession* member = registry ? registry->Find(identity) : nullptr;
        // A value belongs to one link at most: a second claim on it is as good as missing.
        if (!member || member->GetLinkGroup() || member == this) {
            // The loop goes on after a missing member, since the remaining identities must still
            // be read to reach the enabled word.
            complete = 0;
            continue;
        }
        member->SetLinkGroup(this);
        Members().AddTail(member);
    }
    std::int32_t enabled = 0;
    archive >> enabled;
    // Files of version 4 or lower hold no association number; it then keeps its default of 0.
    if (DesignFileVersion(archive) > kAssociationNumberAfterVersion)
        archive >> associationNumber;
    // An object of the same identity registered already would take this link's place.
    if (complete && registry && registry->Find(*this))
        complete = 0;
    if (complete) {
        // With false the link is not appended to the design's list and the members keep their
        // loaded states.
        RegisterInDesign(false);
        // The plain association does not enable itself; it keeps the state it was stored in.
        if (enabled)
            EnableLink();
    }
    // Comes last because registering enables the derived classes even when the link was stored
    // disabled.
    if (!enabled || !complete)
        LinkGroup::Disable();
}

void CLNKAssociation::OnReleasedBy(Possessor* holder)
{
    (void)holder;
    if (GetReferenceCount() > 0)
        return;
    // The design is fetched first, because after Dissolve no member of this link may be touched.
    CDEVLinkDesign* design = GetDesign();
    Dissolve();  // deletes this link
    if (design)
        design->PurgePresetStores();
}

bool CLNKAssociation::Remove(Possession* member)
{
    // Done before the membership test, so the link ends up incomplete and disabled even when the
    // possession was not a member.
    complete = 0;
    LinkGroup::Disable();
    if (!Members().Contains(member))
        return false;
    member->ClearLinkGroup();
    // Removes the entry at which Contains left the list, so no other search of the list may come
    // between the two.
    Members().RemoveCurrent(kListKeep);
    // Dissolve may delete this link; nothing but the return can follow it.
    if (Members().GetCount() == 0)
        Dissolve();
    return true;
}

int CLNKAssociation::EnableLink()
{
    // Serialize, Remove and Dissolve disable the link when they clear the flag, so there is no
    // state to change here.
    if (complete != 1)
        return 0;
    LinkGroup::Enable();
    return 1;
}

bool CLNKAssociation::RuleRefuses(const PossessionNotice& notice) const
{
    // Rules act on these two kinds of notice alone; every other kind is refused.
    if (notice.kind != kNoticeSetValue && notice.kind != kNoticeValueChanged)
        return true;
    ValueNetwork* network = GetNetwork();
    // Without a network the link counts as offline and its rule applies.
    return network && network->IsOnline();
}

bool CLNKAssociation::AllowChange(Possession* source, PossessionNotice& notice)
{
    return LinkGroup::AllowChange(source, notice);
}

void CLNKAssociation::SetOtherStates(Possession* source, std::int32_t state)
{
    // The states are written directly, without a notice, so this does not set off the rule again
    // for each member.
    for (Possession* member : GetMembers())
        if (CCOMManagedValue* value = AsValue(member); value && member != source)
            value->intValue = state;
}

void CLNKAssociation::AnnounceChange(Possession* member)
{
    PossessionValueNotice changed(kNoticeValueChanged, 0);
    if (CCOMManagedValue* value = AsValue(member))
        changed.value = value->intValue;
    member->Notify(changed, nullptr, true);
}

void CLNKAssociation::WriteDownloadRecord(ByteOrderArchive& archive)
{
    // The header takes 10 bytes and each member 12 plus its extra, so a radio group of three
    // members fills 10 + 36 = 46 bytes.
    const std::vector<Possession*> members = GetMembers();
    archive.WriteShort(GetLinkType());
    archive.WriteShort(static_cast<std::uint16_t>(members.size()));
    archive.WriteLong(static_cast<std::uint32_t>(associationNumber));
    archive.WriteShort(DownloadMemberExtra());
    for (Possession* member : members) {
        auto* value = dynamic_cast<CCOMManagedAES24Link*>(member);
        // A member of another class still gets its three words, -1, -1 and 0, so that the count in
        // the header holds.
        archive.WriteLong(static_cast<std::uint32_t>(value ? value->GetOwningDeviceAddress() : -1));
        archive.WriteLong(static_cast<std::uint32_t>(value ? value->parameterAddress : -1));
        archive.WriteLong(value ? value->GetValueKey() : 0u);
        WriteDownloadMemberExtra(archive, member);
    }
}

void CLNKAssociation::RegisterInDesign(bool addToDesign)
{
    CDEVLinkDesign* design = GetDesign();
    // The registry is looked up as in GetNetwork; without a design the link is registered with no
    // owner.
    if (ObjectRegistry* registry = GetRegistry() ? GetRegistry() : GetDesignRegistry())
        registry->RegisterOwned(this, design ? design->GetLinkOwner() : nullptr, false);
    if (addToDesign && design)
        design->AppendLink(this);
}

void CLNKAssociation::Dissolve()
{
    // Members and the registry are called below, and OnReleasedBy and Remove both lead here, so a
    // call that comes back during the work must return at once.
    if (dissolving)
        return;
    dissolving = 1;
    complete = 0;
    LinkGroup::Disable();
    for (Possession* member : GetMembers()) {
        // The pointer is cleared before the member is told, so the member already sees itself
        // unlinked.
        member->ClearLinkGroup();
        member->OnLinkGroupChanged();
    }
    Members().RemoveAll(kListKeep);
    // The registry deletes the link, so the function returns without touching it again.
    if (!IsUnregistered() && GetRegistry()) {
        GetRegistry()->RemoveOwned(this, GetOwner());
        return;
    }
    // Never registered (a link loaded with members missing): the design's list lets go of it
    // before it is deleted, so that nothing keeps pointing at it.
    if (CDEVLinkDesign* design = GetDesign())
        design->RemoveLink(this);
    delete this;
}

bool CLNKAssociation::IsInAddressRange(std::int32_t handleBase, std::int32_t handleCount, std::int32_t deviceAddress)
{
    const std::vector<Possession*> members = GetMembers();
    auto* first = members.empty() ? nullptr : dynamic_cast<CCOMManagedAES24Link*>(members.front());
    if (!first)
        return false;
    // The end of the range is computed in 64 bits, since base plus count may exceed 32. The end is
    // excluded: base 100 with count 10 takes in 100 to 109.
    const std::int64_t a = first->parameterAddress;
    return (a >= handleBase && a < std::int64_t{handleBase} + handleCount) || a == deviceAddress;
}

std::unique_ptr<CWordValuePacket> CLNKAssociation::MakeEnabledPacket() const
{
    auto packet = std::make_unique<CWordValuePacket>();
    packet->Group = static_cast<std::uint32_t>(associationNumber);
    packet->Code = kLinkEnabledMethod;
    packet->IsContinuous = 0;
    packet->DataType = CValuePacket::kNoDataType;
    packet->Value = IsEnabled() ? 1 : 0;
    return packet;
}

std::unique_ptr<CCOMDiscreteStore> CLNKAssociation::MakeEnabledStore() const
{
    auto store = std::make_unique<CCOMDiscreteStore>();
    store->ValueIdentity() = GetIdentity();
    store->state = IsEnabled() ? 1 : 0;
    return store;
}

void CLNKAssociation::ApplyEnabledStore(const CCOMDiscreteStore& store, bool quiet)
{
    if (store.state != 0)
        EnableLink();
    else
        LinkGroup::Disable();
    // The state is read back, not taken from the store, because an incomplete link can refuse to
    // be enabled.
    const std::int32_t state = IsEnabled() ? 1 : 0;
    PossessionValueNotice changed(kNoticeValueChanged, state);
    NotifyHolders(changed, nullptr, true, true);
    if (quiet)
        return;
    PossessionValueNotice send(kNoticeValueChanged, state);
    SendEnabledState(state, send);
}

void CLNKAssociation::SendEnabledState(std::int32_t state, PossessionNotice& notice)
{
    if (ValueNetwork* network = GetNetwork()) {
        // A link is not a managed value, so a temporary discrete one carries its state, with the
        // link's number in place of a parameter address.
        CCOMManagedDiscrete carrier;
        carrier.methodCode = kLinkEnabledMethod;
        carrier.parameterAddress = associationNumber;
        carrier.intValue = state;
        network->SendValueChange(carrier, notice);
    }
}

ValueDevice* CLNKAssociation::GetDevice()
{
    // The first member speaks for the whole link, even when the members belong to several devices;
    // an empty link gives null.
    const std::vector<Possession*> members = GetMembers();
    auto* first = members.empty() ? nullptr : dynamic_cast<CCOMManagedAES24Link*>(members.front());
    return first ? first->GetOwningDevice() : nullptr;
}

std::unique_ptr<LinkDescriptorRecord> CLNKAssociation::BuildMacroRecord(MacroValueMapper& builder)
{
    auto record = std::make_unique<LinkDescriptorRecord>();
    record->LinkType = GetLinkType();
    record->Enabled = IsEnabled() ? 1 : 0;
    for (Possession* member : GetMembers()) {
        if (!builder.IsOnControlPanel(*member)) {
            platform::Ui().MessageBox(
                "For a link to work, it is currently necessary that all\ncontrols are on the macro control panel.",
                platform::kMbOk);
            return nullptr;
        }
        // Keys are added in member order, the order in which InstantiateLinkDescriptor looks the
        // values up again. One member without a key gives up the whole record.
        const std::uint32_t key = builder.MapValueReference(*member);
        if (key == 0)
            return nullptr;
        record->MemberKeys.push_back(key);
    }
    return record;
}

// CLNKStereoPair

const platform::RuntimeClass& CLNKStereoPair::Class()
{
    static const platform::RuntimeClass c = LinkClass<CLNKStereoPair>("CLNKStereoPair", &CLNKAssociation::Class());
    return c;
}

int CLNKStereoPair::EnableLink()
{
    LinkGroup::Enable();
    const std::vector<Possession*> members = GetMembers();
    // One slot per member, in member order; a member that is not continuous keeps 0 in its slot.
    positions.assign(members.size(), 0.0);
    for (std::size_t i = 0; i < members.size(); ++i)
        if (CCOMManagedContinuous* value = AsContinuous(members[i]))
            positions[i] = value->law.GetPosition();
    return 1;
}

bool CLNKStereoPair::AllowChange(Possession* source, PossessionNotice& notice)
{
    if (RuleRefuses(notice))
        return false;
    const std::vector<Possession*> members = GetMembers();
    // The member count has changed since the last recording. Recording now takes in the source's
    // new position, so the others do not move for this change.
    if (positions.size() != members.size())
        EnableLink();
    const auto at = std::find(members.begin(), members.end(), source);
    CCOMManagedContinuous* moved = AsContinuous(source);
    if (at == members.end() || !moved)
        return true;
    const std::size_t i = static_cast<std::size_t>(at - members.begin());
    // The source's law already holds the new position, while its slot in positions still holds the
    // old one.
    const double p = moved->law.GetPosition();
    for (std::size_t j = 0; j < members.size(); ++j) {
        if (j == i)
            continue;
        // Moves the other member by the same distance: if the source goes from 0.5 to 0.75, one at
        // 0.25 goes to 0.5. The computed position is kept rather than read back, so the offset
        // survives if the law limits what it is given.
        positions[j] = p - positions[i] + positions[j];
        if (CCOMManagedContinuous* other = AsContinuous(members[j]))
            other->law.SetPosition(positions[j]);
    }
    // Updated only after the loop, as each step above needs the old position.
    positions[i] = p;
    return true;
}

void CLNKStereoPair::WriteDownloadMemberExtra(ByteOrderArchive& archive, Possession* member)
{
    double lo = 0, hi = 0;
    float lower = 0, upper = 0;
    if (CCOMManagedContinuous* continuous = AsContinuous(member)) {
        continuous->law.GetValueRange(lo, hi);
        // Gain laws get a fixed lower end of -80 whatever their own range; a gain range of -100 to
        // 12 is written as -80 and 12. A member that is not continuous writes 0 and 0, so each
        // record has the same length.
        lower = continuous->law.GetLawType() == kLawGain ? -80.0f : HoldTo127(lo);
        upper = HoldTo127(hi);
    }
    archive.WriteLong(RealToFloatBits(lower));
    archive.WriteLong(RealToFloatBits(upper));
}

void CLNKStereoPair::RegisterInDesign(bool addToDesign)
{
    CLNKAssociation::RegisterInDesign(addToDesign);
    // The positions are recorded here for new and loaded links alike, so offsets are those the
    // members have at this moment.
    EnableLink();
}

// CLNKRadioGroup

const platform::RuntimeClass& CLNKRadioGroup::Class()
{
    static const platform::RuntimeClass c = LinkClass<CLNKRadioGroup>("CLNKRadioGroup", &CLNKAssociation::Class());
    return c;
}

bool CLNKRadioGroup::AllowChange(Possession* source, PossessionNotice& notice)
{
    if (RuleRefuses(notice))
        return false;
    CCOMManagedValue* on = AsValue(source);
    if (!on)
        return true;
    if (on->intValue == 0) {
        // The member that is on stays on: it is set again and told so.
        on->intValue = 1;
        TemporaryList().push_back(source);
    }
    // The source is on by now, so the others get 1 - 1 = 0.
    SetOtherStates(source, 1 - on->intValue);
    return true;
}

void CLNKRadioGroup::RegisterInDesign(bool addToDesign)
{
    CLNKAssociation::RegisterInDesign(addToDesign);
    if (addToDesign) {
        const std::vector<Possession*> members = GetMembers();
        for (std::size_t i = 0; i < members.size(); ++i)
            if (CCOMManagedValue* value = AsValue(members[i]))
                value->intValue = i == 0 ? 1 : 0;
        // A second loop, so that whoever hears of the first member's change already finds the
        // whole group set.
        for (Possession* member : members)
            AnnounceChange(member);
    }
    EnableLink();
}

// CLNKMatchedGroup

const platform::RuntimeClass& CLNKMatchedGroup::Class()
{
    static const platform::RuntimeClass c = LinkClass<CLNKMatchedGroup>("CLNKMatchedGroup", &CLNKAssociation::Class());
    return c;
}

bool CLNKMatchedGroup::AllowChange(Possession* source, PossessionNotice& notice)
{
    if (RuleRefuses(notice))
        return false;
    // A source that is not a managed value changes no other member, yet its change is let through.
    if (CCOMManagedValue* from = AsValue(source))
        SetOtherStates(source, from->intValue);
    return true;
}

void CLNKMatchedGroup::RegisterInDesign(bool addToDesign)
{
    CLNKAssociation::RegisterInDesign(addToDesign);
    if (addToDesign) {
        const std::vector<Possession*> members = GetMembers();
        // A new group starts with all members at 0, not at the first one's state: 1, 0, 1 becomes
        // 0, 0, 0.
        for (Possession* member : members)
            if (CCOMManagedValue* value = AsValue(member))
                value->intValue = 0;
        for (Possession* member : members)
            AnnounceChange(member);
    }
    EnableLink();
}

// CLNKIRadioGroup

const platform::RuntimeClass& CLNKIRadioGroup::Class()
{
    static const platform::RuntimeClass c = LinkClass<CLNKIRadioGroup>("CLNKIRadioGroup", &CLNKAssociation::Class());
    return c;
}

bool CLNKIRadioGroup::AllowChange(Possession* source, PossessionNotice& notice)
{
    if (RuleRefuses(notice))
        return false;
    CCOMManagedValue* on = AsValue(source);
    if (!on)
        return true;
    // Switching a member off touches no other, so the whole group may be off.
    if (on->intValue == 0) {
        TemporaryList().clear();
        return true;
    }
    SetOtherStates(source, 1 - on->intValue);
    return true;
}

void CLNKIRadioGroup::RegisterInDesign(bool addToDesign)
{
    // The states stay as they are even for a new link; the rule shapes them from the next change
    // on.
    CLNKAssociation::RegisterInDesign(addToDesign);
    EnableLink();
}

// CLNKExactReal

const platform::RuntimeClass& CLNKExactReal::Class()
{
    static const platform::RuntimeClass c = LinkClass<CLNKExactReal>("CLNKExactReal", &CLNKAssociation::Class());
    return c;
}

bool CLNKExactReal::AllowChange(Possession* source, PossessionNotice& notice)
{
    if (RuleRefuses(notice))
        return false;
    if (CCOMManagedContinuous* from = AsContinuous(source)) {
        // Copies the value itself, where the soft link works on law positions and keeps the
        // members apart.
        const double v = from->law.GetValue();
        for (Possession* member : GetMembers())
            if (CCOMManagedContinuous* value = AsContinuous(member); value && member != source)
                value->law.SetValue(v);
    }
    return true;
}

void CLNKExactReal::RegisterInDesign(bool addToDesign)
{
    CLNKAssociation::RegisterInDesign(addToDesign);
    if (addToDesign) {
        const std::vector<Possession*> members = GetMembers();
        // A new link takes the first member's value: 5, 2, 7 becomes 5, 5, 5. The first is not
        // announced, since it did not change; if it is not continuous, no member is altered.
        if (CCOMManagedContinuous* first = members.empty() ? nullptr : AsContinuous(members.front())) {
            const double v = first->law.GetValue();
            for (std::size_t i = 1; i < members.size(); ++i)
                if (CCOMManagedContinuous* value = AsContinuous(members[i])) {
                    value->law.SetValue(v);
                    AnnounceChange(members[i]);
                }
        }
    }
    EnableLink();
}

}  // namespace korvalin
