#pragma once

#include "classlib/LinkDescriptorRecord.h"
#include "values/Links.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvalin {

class CCOMManagedAES24Link;
class ValueNetwork;
class ObjectRegistry;

/// @brief One role of a law: which values it takes and how many.
struct LawRole {
    enum Kind : std::int32_t { kContinuous = 0, kDiscrete = 1 };

    static LawRole Continuous(std::string name, std::int32_t panelFormat, std::int16_t min, std::int16_t max);
    static LawRole Discrete(std::string name, std::int16_t stateCount, std::int16_t min, std::int16_t max);
    /// Whether the role takes the value: a discrete value of its state count, or a continuous
    /// value of its panel format.
    bool Takes(CCOMManagedAES24Link& value) const;

    std::string name;
    std::int32_t roleKind = kContinuous;
    std::int32_t panelFormat = 0;
    std::int16_t stateCount = 0;
    std::int16_t minCount = 0;
    std::int16_t maxCount = 0;
    std::int16_t matchCount = 0;  ///< scratch of Accepts
};

/// @brief A law: which values may be linked together and by which link class.
class LawDefinition {
public:
    /// Whether the values fit the law's (first) role in kind, format or state count and number.
    bool Accepts(const std::vector<CCOMManagedAES24Link*>& values);
    /// Builds a link of the law's class over the values, names it "Ass<n>" with the first
    /// number from the design's link count that no registered object uses, registers it in
    /// the design, and enables it when a view asked for it (else it stays disabled). The name
    /// is returned through `name`. Null when the design has no registry.
    CLNKAssociation* CreateLinkFromLaw(Identity& name, const std::vector<CCOMManagedAES24Link*>& values,
                                       bool fromView, ObjectRegistry* registry);

    std::int32_t autoRoles = 1;
    std::int32_t acrossDevices = 0;
    std::string name;
    std::vector<LawRole> roles;
    const CLNKAssociation* prototype = nullptr;
};

/// @brief The built-in laws, built before the class library is read and held until it is
/// unloaded.
class LawTable {
public:
    static constexpr std::size_t kBuiltInLawCount = 58;

    LawTable() = default;
    LawTable(const LawTable&) = delete;
    LawTable& operator=(const LawTable&) = delete;

    /// Empties the table and builds the five prototypes and the 58 built-in laws again.
    void BuildLawTable();
    void Clear();
    /// Every law, in table order, that accepts the values and, when they belong to several
    /// devices, may link across devices.
    std::vector<LawDefinition*> FindApplicable(const std::vector<CCOMManagedAES24Link*>& values, bool acrossDevices);
    const std::vector<std::unique_ptr<LawDefinition>>& Laws() const { return laws_; }

private:
    std::vector<std::unique_ptr<CLNKAssociation>> prototypes_;
    std::vector<std::unique_ptr<LawDefinition>> laws_;
};

/// The law table of the program: the one the designer set, else a table built on first use.
LawTable& GetDesignLawTable();
void SetDesignLawTable(LawTable* table);

/// Re-creates the link a class or macro describes among the values of a placed object
/// (`object`, found through the network object): through the first applicable law of the
/// record's link type, disabled unless the record says enabled. Nothing when a member value
/// is missing or no law fits. Returns the link, or null.
CLNKAssociation* InstantiateLinkDescriptor(const LinkDescriptorRecord& record, Identity& name, const Possession* object,
                                           LawTable& laws, ValueNetwork& network, ObjectRegistry* registry);

}  // namespace korvalin
