#pragma once

// The response graphs bound to a parametric equaliser placed in the stage's first
// configuration: its bands' frequencies, gains, widths and bypasses stand for the graphs'
// aspects.

#include "ControlFixture.h"

#include "config/ConfigurationInstance.h"
#include "config/ProcessingObjectInstance.h"
#include "mapwin/MapMacroBuilder.h"
#include "mapwin/ManagedValueRef.h"

#include <map>

namespace korvalin::test {

/// A macro builder that numbers values by their method and counts records.
struct CountingTables : mapwin::MapMacroBuilder {
    std::uint16_t MapValueNameId(CCOMManagedAES24Link&) override { return 1; }
    std::uint32_t MapValueReference(CCOMManagedAES24Link& v) override { return static_cast<std::uint32_t>(v.methodCode & 0xFFFF); }
    void CountRecord() override { ++records; }
    void WriteElementStyle(ByteOrderArchive&, const mapwin::DialogBoxElement&) override {}
    int records = 0;
};

class GraphFixture : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        for (int i = 0; i < 3; ++i) {
            eqs.push_back(network->AddProcessingObject(kEq, device->Configurations[0].get(), device));
            ASSERT_NE(eqs.back(), nullptr);
        }
        eq = eqs[0];
        network->RecomputeValueHandles();
        for (CDEVProcessingObjectInstance* object : eqs)
            for (CCOMManagedAES24Link* v : network->GetValues())
                if (v->GetProcessingObject() == object) {
                    if (object == eq)
                        eqValues[static_cast<std::uint32_t>(v->methodCode & 0xFFFF)] = v;
                    const std::uint32_t what = (v->methodCode & 0xFFFF) % 4;
                    if (what == 1)
                        frequencies.push_back(EqRealOf(v));
                    else if (what == 0)
                        switches.push_back(v);
                    else
                        others.push_back(v);
                }
        ASSERT_GE(eqValues.size(), 12u) << "three bands of four values";
    }
    static CCOMManagedContinuous* EqRealOf(CCOMManagedAES24Link* v) { return dynamic_cast<CCOMManagedContinuous*>(v); }

    /// Band b's (from 1) value: 1 frequency, 2 gain, 3 width, 4 bypass.
    CCOMManagedAES24Link* Eq(int band, int what) { return eqValues.at(static_cast<std::uint32_t>((band - 1) * 4 + what)); }
    CCOMManagedContinuous* EqReal(int band, int what) { return dynamic_cast<CCOMManagedContinuous*>(Eq(band, what)); }

    /// Binds `graph` to the identities of `values` in the order a descriptor lists them.
    static void Bind(mapwin::cCVSControl& graph, const std::vector<CCOMManagedAES24Link*>& values, int bands)
    {
        std::vector<Identity> ids;
        for (CCOMManagedAES24Link* v : values)
            ids.push_back(v->GetIdentity());
        mapwin::IdentityCursor cursor{&ids};
        graph.BindClustersFromList(cursor, bands);
    }

    std::vector<CDEVProcessingObjectInstance*> eqs;
    CDEVProcessingObjectInstance* eq = nullptr;  // the first
    std::map<std::uint32_t, CCOMManagedAES24Link*> eqValues;
    // Of all three, in order: the frequencies, the bypass switches, the gains and widths.
    std::vector<CCOMManagedContinuous*> frequencies;
    std::vector<CCOMManagedAES24Link*> switches;
    std::vector<CCOMManagedAES24Link*> others;
};

}  // namespace korvalin::test
