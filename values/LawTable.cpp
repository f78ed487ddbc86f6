/*
 * Builds the fixed table of laws, finds those that fit a set of values, and turns a chosen law
 * into a live link. A search asks each law in table order and hands back borrowed pointers;
 * creating the link then copies the law's prototype, ties the values to it, names it and registers
 * it. Links described by a stored record take the same path, with the record's link type choosing
 * among the laws that fit. The program shares one table, which is either set from outside or built
 * on first use.
 */
#include "values/LawTable.h"

#include "model/ObjectRegistry.h"
#include "values/NetworkObject.h"
#include "values/ValueKinds.h"

#include <string>

namespace korvalin {

namespace {

constexpr std::int16_t kMinMembers = 2;
constexpr std::int16_t kMaxMembers = 512;
constexpr const char* kRoleName = "Role 1";

std::string LinkName(std::int32_t n)
{
    return "Ass" + std::to_string(n);
}

// Link names are looked for among links and among name-only objects alike.
bool NameInUse(ObjectRegistry& registry, const std::string& name)
{
    Identity identity(name);
    if (registry.Find(identity))
        return true;
    // Links carry kind 1 from their constructor, so the second search is the one that meets other
    // links.
    identity.SetKind(1);
    return registry.Find(identity) != nullptr;
}

}  // namespace

LawRole LawRole::Continuous(std::string name, std::int32_t panelFormat, std::int16_t min, std::int16_t max)
{
    LawRole role;
    role.name = std::move(name);
    role.roleKind = kContinuous;
    role.panelFormat = panelFormat;
    role.minCount = min;
    role.maxCount = max;
    return role;
}

LawRole LawRole::Discrete(std::string name, std::int16_t stateCount, std::int16_t min, std::int16_t max)
{
    LawRole role;
    role.name = std::move(name);
    role.roleKind = kDiscrete;
    role.stateCount = stateCount;
    role.minCount = min;
    role.maxCount = max;
    return role;
}

bool LawRole::Takes(CCOMManagedAES24Link& value) const
{
    // The discrete test comes first; any other value must prove to be continuous, and one that is
    // neither gives a null cast and is refused.
    if (value.IsKindOf(kClassIdManagedDiscrete))
        return roleKind == kDiscrete && stateCount == static_cast<CCOMManagedDiscrete&>(value).stateCount;
    auto* continuous = dynamic_cast<CCOMManagedContinuous*>(&value);
    return roleKind == kContinuous && continuous != nullptr && panelFormat == continuous->panelFormat;
}

bool LawDefinition::Accepts(const std::vector<CCOMManagedAES24Link*>& values)
{
    // The counts live in the roles themselves, so they are cleared on each call; a count left from
    // an earlier call would spoil the limits.
    for (LawRole& role : roles)
        role.matchCount = 0;
    if (!roles.empty()) {
        // Values are matched against the first role only. A further role would keep a count of 0
        // and fail below unless its minimum is 0.
        LawRole& role = roles.front();
        for (CCOMManagedAES24Link* value : values) {
            if (role.matchCount >= role.maxCount)
                return false;
            if (!role.Takes(*value))
                return false;
            ++role.matchCount;
        }
    }
    // Catches too few values: with a minimum of 2, an empty list or a single value is refused
    // here.
    for (const LawRole& role : roles)
        if (role.matchCount < role.minCount || role.matchCount > role.maxCount)
            return false;
    return true;
}

CLNKAssociation* LawDefinition::CreateLinkFromLaw(Identity& name, const std::vector<CCOMManagedAES24Link*>& values,
                                                  bool fromView, ObjectRegistry* registry)
{
    if (!prototype || !registry)
        return nullptr;
    // A value belongs to one link at most.
    for (CCOMManagedAES24Link* value : values)
        if (value->GetLinkGroup())
            return nullptr;
    // All refusals lie above this line, so a null result leaves the values untouched. The new link
    // is a raw pointer until the registry takes it over.
    CLNKAssociation* link = prototype->CreateNew().release();
    for (CCOMManagedAES24Link* value : values) {
        value->SetLinkGroup(link);
        link->Add(value);
    }
    ValueNetwork* network = ValueNetwork::Find(registry);
    CDEVLinkDesign* design = network ? network->GetLinkDesign() : nullptr;
    // The link count is only a first guess: with three links the search starts at Ass3 and goes on
    // to Ass4 if that name is taken.
    std::int32_t n = design ? design->GetLinkCount() : 0;
    while (NameInUse(*registry, LinkName(n)))
        ++n;
    // Name and kind must be set before registering, because later name searches find the link by
    // them.
    link->SetName(LinkName(n), true);
    link->SetKind(1);
    link->RegisterInDesign(true);
    // The classes used as prototypes enable themselves while registering, so a link not asked for
    // by a view has to be disabled again afterwards.
    if (fromView)
        link->EnableLink();
    else
        link->LinkGroup::Disable();
    name.SetName(link->GetName(), false);
    return link;
}

void LawTable::Clear()
{
    // The laws point into the prototypes, so they go first. Law pointers handed out earlier are
    // dead after this.
    laws_.clear();
    prototypes_.clear();
}

void LawTable::BuildLawTable()
{
    Clear();
    prototypes_.push_back(std::make_unique<CLNKExactReal>());
    prototypes_.push_back(std::make_unique<CLNKStereoPair>());
    prototypes_.push_back(std::make_unique<CLNKRadioGroup>());
    prototypes_.push_back(std::make_unique<CLNKIRadioGroup>());
    prototypes_.push_back(std::make_unique<CLNKMatchedGroup>());
    // These pointers lead to the heap objects, not into the vector, and the indexes must follow
    // the order of the lines above.
    const CLNKAssociation* exactReal = prototypes_[0].get();
    const CLNKAssociation* stereoPair = prototypes_[1].get();
    const CLNKAssociation* radio = prototypes_[2].get();
    const CLNKAssociation* radioAllOff = prototypes_[3].get();
    const CLNKAssociation* matched = prototypes_[4].get();

    auto add = [this](const char* name, const CLNKAssociation* prototype, std::int32_t across, LawRole role) {
        auto law = std::make_unique<LawDefinition>();
        law->autoRoles = 1;
        law->acrossDevices = across;
        law->name = name;
        law->roles.push_back(std::move(role));
        law->prototype = prototype;
        laws_.push_back(std::move(law));
    };
    auto discrete = [](std::int16_t states) { return LawRole::Discrete(kRoleName, states, kMinMembers, kMaxMembers); };
    auto continuous = [](std::int32_t format) {
        return LawRole::Continuous(kRoleName, format, kMinMembers, kMaxMembers);
    };

    // Table order matters, as the first fitting law of a link type wins. Here are 3 laws, then 46
    // discrete copies, 8 continuous ones and the last radio law: 58.
    add("Soft Link", stereoPair, 0, continuous(3));
    add("Radio group", radio, 1, discrete(2));
    add("Matched group", matched, 1, discrete(2));
    // Discrete copies for 3 to 49 states; there has never been one for 36 states.
    for (std::int16_t states = 3; states <= 49; ++states)
        if (states != 36)
            add("Exact Copy", matched, 1, discrete(states));
    for (std::int32_t format : {3, 5, 1, 0, 2, 4, 6, 7})
        add("Exact Copy", exactReal, 1, continuous(format));
    add("Radio group (all off allowed)", radioAllOff, 1, discrete(2));
}

std::vector<LawDefinition*> LawTable::FindApplicable(const std::vector<CCOMManagedAES24Link*>& values,
                                                     bool acrossDevices)
{
    std::vector<LawDefinition*> applicable;
    // A law with acrossDevices 0, such as the soft link, is passed over when the values span
    // several devices.
    for (const auto& law : laws_)
        if ((law->acrossDevices == 1 || !acrossDevices) && law->Accepts(values))
            applicable.push_back(law.get());
    return applicable;
}

CLNKAssociation* InstantiateLinkDescriptor(const LinkDescriptorRecord& record, Identity& name, const Possession* object,
                                           LawTable& laws, ValueNetwork& network, ObjectRegistry* registry)
{
    std::vector<CCOMManagedAES24Link*> values;
    // Values are collected in key order, which becomes the member order of the link; a missing one
    // ends the work before anything is created.
    for (std::uint32_t key : record.MemberKeys) {
        CCOMManagedAES24Link* value = network.FindManagedValue(object, key);
        if (!value)
            return nullptr;
        values.push_back(value);
    }
    for (LawDefinition* law : laws.FindApplicable(values, false)) {
        // Two-state values fit three laws, of link types 2, 3 and 4; a record of type 4 skips the
        // first two and takes the last.
        if (law->prototype->GetLinkType() != record.LinkType)
            continue;
        // The first law of the right type decides: if it yields no link, null is returned and no
        // other law is tried.
        CLNKAssociation* link = law->CreateLinkFromLaw(name, values, false, registry);
        if (link && record.Enabled == 1)
            link->EnableLink();
        return link;
    }
    return nullptr;
}

namespace {
// Not owned; whoever sets a table must keep it alive while it is set.
LawTable* designLaws = nullptr;
}  // namespace

void SetDesignLawTable(LawTable* table)
{
    designLaws = table;
}

LawTable& GetDesignLawTable()
{
    if (designLaws)
        return *designLaws;
    static LawTable builtIn;
    // The static initialiser makes the build run once, on the first call that finds no table set.
    static const bool built = (builtIn.BuildLawTable(), true);
    (void)built;
    return builtIn;
}

}  // namespace korvalin
