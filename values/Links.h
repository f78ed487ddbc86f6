#pragma once

#include "model/ByteOrderArchive.h"
#include "model/LinkGroup.h"
#include "model/Possession.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace korvalin {

class CCOMDiscreteStore;
class ValueDevice;
class ValueNetwork;
class CDEVLinkDesign;
class CWordValuePacket;
class LinkDescriptorRecord;

/// @brief What a link asks of the macro writer when a configuration is saved as a macro.
class MacroValueMapper {
public:
    virtual ~MacroValueMapper() = default;
    /// Whether the value is shown on one of the macro's control panels.
    virtual bool IsOnControlPanel(const Possession& value) = 0;
    /// The macro-side key of an inner value, 0 when the macro has none.
    virtual std::uint32_t MapValueReference(const Identity& value) = 0;
};

/// Link type codes as the devices know them (there is no 1).
enum LinkTypeCode : std::uint16_t {
    kLinkAssociation = 0,
    kLinkRadioGroup = 2,
    kLinkMatchedGroup = 3,
    kLinkRadioGroupAllOff = 4,
    kLinkExactReal = 5,
};

/// The method code that carries a link's enabled state to a device.
inline constexpr std::uint32_t kLinkEnabledMethod = 2048;

/// @brief A link between managed values: a change of one member reaches the others. The plain
/// association passes every change on; the derived classes apply their rule first.
///
/// A link is registered, owned by the design, and kept in the design's link list; members are
/// not owned and point back to the link through their link-group pointer.
class CLNKAssociation : public LinkGroup, public Possession {
public:
    CLNKAssociation() { SetKind(1); }

    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    /// Identity, member count and member identities, enabled word, association number.
    void Serialize(platform::Archive& archive) override;
    std::int32_t GetClassIdAt(int level) const override
    {
        return level == 0 ? kClassIdLink : Possession::GetClassIdAt(level - 1);
    }
    std::int32_t GetClassId() const override { return kClassIdLink; }
    /// The last holder let go: the link ends and the presets drop what is gone.
    void OnReleasedBy(Possessor* holder) override;

    /// Leaves the link incomplete and disabled; the last member leaving ends the link.
    bool Remove(Possession* member) override;
    void Enable() override { EnableLink(); }
    /// Enables a complete link; 0 (and disabled) for an incomplete one.
    virtual int EnableLink();
    bool AllowChange(Possession* source, PossessionNotice& notice) override;
    /// The link's record in the "IR" section of a device image: the link's header, then per
    /// member its device, address and key, followed by what the link adds for it.
    virtual void WriteDownloadRecord(ByteOrderArchive& archive);
    virtual std::uint16_t GetLinkType() const { return kLinkAssociation; }

    /// A new, empty, disabled link of the same class.
    virtual std::unique_ptr<CLNKAssociation> CreateNew() const { return std::make_unique<CLNKAssociation>(); }
    /// Registers the link as the design's and, with the flag, appends it to the design's list
    /// and brings the members in line with the rule.
    virtual void RegisterInDesign(bool addToDesign);

    /// Ends the link: members let go, the registry deletes it.
    void Dissolve();
    /// Whether the first member lies in a configuration's handle range or is a value of the
    /// configuration's device itself.
    bool IsInAddressRange(std::int32_t handleBase, std::int32_t handleCount, std::int32_t deviceAddress);
    std::unique_ptr<CWordValuePacket> MakeEnabledPacket() const;
    std::unique_ptr<CCOMDiscreteStore> MakeEnabledStore() const;
    /// Enables or disables by the store's state and tells the holders; unless quiet, the
    /// device too.
    void ApplyEnabledStore(const CCOMDiscreteStore& store, bool quiet);
    /// Sends the enabled state `state` to the devices with `notice`, as a discrete value of the
    /// link's number and method 2048; nothing without a network.
    void SendEnabledState(std::int32_t state, PossessionNotice& notice);
    ValueDevice* GetDevice();
    std::vector<Possession*> GetMembers();
    /// The link's record for a macro file, or null (with a message when a member is not on
    /// the macro's control panel).
    std::unique_ptr<LinkDescriptorRecord> BuildMacroRecord(MacroValueMapper& builder);

    std::int32_t dissolving = 0;
    std::int32_t complete = 1;
    std::int32_t associationNumber = 0;

protected:
    ValueNetwork* GetNetwork() const;
    CDEVLinkDesign* GetDesign() const;
    /// The online check every rule makes first, with the kinds a rule looks at.
    bool RuleRefuses(const PossessionNotice& notice) const;
    /// Sets the state of every member but the source.
    void SetOtherStates(Possession* source, std::int32_t state);
    /// Sends a forced kind-6 notice to a member whose state or value the link set.
    static void AnnounceChange(Possession* member);
    /// The header's count of what the link adds per member in its download record.
    virtual std::uint16_t DownloadMemberExtra() const { return 0; }
    /// Writes what the link adds for `member` after its three words (nothing for most links).
    virtual void WriteDownloadMemberExtra(ByteOrderArchive& archive, Possession* member)
    {
        (void)archive, (void)member;
    }
};

/// "Soft Link": continuous members keep the offsets of their law positions.
class CLNKStereoPair : public CLNKAssociation {
public:
    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    /// Enables whether complete or not, and records the members' positions.
    int EnableLink() override;
    bool AllowChange(Possession* source, PossessionNotice& notice) override;
    std::unique_ptr<CLNKAssociation> CreateNew() const override { return std::make_unique<CLNKStereoPair>(); }
    void RegisterInDesign(bool addToDesign) override;

    std::vector<double> positions;

protected:
    /// Each member's range follows it: the lower and upper end as floats.
    std::uint16_t DownloadMemberExtra() const override { return 4; }
    void WriteDownloadMemberExtra(ByteOrderArchive& archive, Possession* member) override;
};

/// "Radio group": exactly one member on; the member that is on cannot be switched off.
class CLNKRadioGroup : public CLNKAssociation {
public:
    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    bool AllowChange(Possession* source, PossessionNotice& notice) override;
    std::uint16_t GetLinkType() const override { return kLinkRadioGroup; }
    std::unique_ptr<CLNKAssociation> CreateNew() const override { return std::make_unique<CLNKRadioGroup>(); }
    void RegisterInDesign(bool addToDesign) override;
};

/// "Matched group" and discrete "Exact Copy": every member takes the source's state.
class CLNKMatchedGroup : public CLNKAssociation {
public:
    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    bool AllowChange(Possession* source, PossessionNotice& notice) override;
    std::uint16_t GetLinkType() const override { return kLinkMatchedGroup; }
    std::unique_ptr<CLNKAssociation> CreateNew() const override { return std::make_unique<CLNKMatchedGroup>(); }
    void RegisterInDesign(bool addToDesign) override;
};

/// "Radio group (all off allowed)".
class CLNKIRadioGroup : public CLNKAssociation {
public:
    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    bool AllowChange(Possession* source, PossessionNotice& notice) override;
    std::uint16_t GetLinkType() const override { return kLinkRadioGroupAllOff; }
    std::unique_ptr<CLNKAssociation> CreateNew() const override { return std::make_unique<CLNKIRadioGroup>(); }
    void RegisterInDesign(bool addToDesign) override;
};

/// Continuous "Exact Copy": every member takes the source's real value.
class CLNKExactReal : public CLNKAssociation {
public:
    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    bool AllowChange(Possession* source, PossessionNotice& notice) override;
    std::uint16_t GetLinkType() const override { return kLinkExactReal; }
    std::unique_ptr<CLNKAssociation> CreateNew() const override { return std::make_unique<CLNKExactReal>(); }
    void RegisterInDesign(bool addToDesign) override;
};

}  // namespace korvalin
