#pragma once

// A page on the test network with every control type the program builds, and elements of
// dialog-box descriptors bound to the network's "Master Level" and "Master Mute".

#include "../../controls/ControlFixture.h"

#include "controls/ControlClasses.h"
#include "mapwin/descriptors/PageElement.h"

namespace korvalin::test {

class DescriptorFixture : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        RegisterControlClasses();
    }

    /// An element of the kind and code, bound (kinds 0 and 1) to the value its kind takes.
    mapwin::PageElement Element(std::int32_t kind, std::int32_t code, gfx::Rect r = {10, 20, 60, 80}) const
    {
        mapwin::PageElement e;
        e.itemKind = kind;
        e.code = code;
        e.parameterKey = kind == 0 ? mute->methodCode : level->methodCode;
        e.left = r.left, e.top = r.top, e.right = r.right, e.bottom = r.bottom;
        return e;
    }
    /// The identity of the value a key names on the test device.
    mapwin::ValueByKey ValuesOfDevice()
    {
        return [this](std::uint32_t key) -> std::optional<Identity> {
            for (CCOMManagedAES24Link* v : {static_cast<CCOMManagedAES24Link*>(level), static_cast<CCOMManagedAES24Link*>(mute)})
                if (v->methodCode == key)
                    return v->GetIdentity();
            return std::nullopt;
        };
    }
    static std::vector<int> Kinds(mapwin::cCVSObjectList& page)
    {
        std::vector<int> kinds;
        for (diagram::CDiagramItem* item : page.ItemList())
            kinds.push_back(item->GetKind());
        return kinds;
    }
};

}  // namespace korvalin::test
