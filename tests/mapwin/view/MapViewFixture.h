/*
 * Gives the map-window tests a design whose pages are map data sets and whose fader and switch
 * types make the test controls. SetUp registers the classes and makers on top of the design
 * fixture, and TearDown takes the makers out again before the base cleans up. A test makes a
 * design, gets its page with Page and fills it with Place, binding controls to values found by
 * Level and Mute.
 */
#pragma once

// A new design from the shipped library whose pages are map-window data sets, with stand-in
// controls on both value control bases.

#include "../../controls/ControlFixture.h"
#include "../../document/DesignFixture.h"

#include "mapwin/view/CCVSDataSet.h"
#include "document/PageMakers.h"
#include "mapwin/view/MapViewClasses.h"

namespace korvalin::test {

class MapDesignTest : public testing_doc::DesignFileTest {
protected:
    void SetUp() override
    {
        DesignFileTest::SetUp();
        RegisterMapWindowClasses();
        RegisterMapViewClasses();
        mapwin::RegisterMapObjectType(mapwin::kMapFader, [] { return new TestFader; });
        mapwin::RegisterMapObjectType(mapwin::kMapSwitch, [] { return new TestSwitch; });
        // The history is one instance for the whole program, so entries left by one test could
        // reach into the next; it is cleared on both sides.
        UndoHistory::Instance().Clear();
    }
    void TearDown() override
    {
        UndoHistory::Instance().Clear();
        mapwin::UnregisterMapObjectType(mapwin::kMapFader);
        mapwin::UnregisterMapObjectType(mapwin::kMapSwitch);
        SetPageMakers(nullptr, nullptr);
        DesignFileTest::TearDown();
    }

    static mapwin::CCVSDataSet& Page(CAPPKorvalinDoc& doc, std::size_t index = 0)
    {
        auto* page = dynamic_cast<mapwin::CCVSDataSet*>(doc.pages.at(index).get());
        // A wrong page type throws here and so fails the test, instead of handing out a null
        // reference.
        if (!page)
            throw std::logic_error("not a map page");
        return *page;
    }
    /// The design's first value of that kind (a continuous one for faders, a discrete one for
    /// switches).
    template <class Kind>
    static Kind* FirstValue(CAPPKorvalinDoc& doc)
    {
        for (CCOMManagedAES24Link* v : doc.Network()->GetValues())
            if (auto* value = dynamic_cast<Kind*>(v))
                return value;
        return nullptr;
    }
    static CCOMManagedAES24Link* Level(CAPPKorvalinDoc& doc) { return FirstValue<CCOMManagedContinuous>(doc); }
    static CCOMManagedAES24Link* Mute(CAPPKorvalinDoc& doc) { return FirstValue<CCOMManagedDiscrete>(doc); }
    template <class Control>
    static Control* Place(mapwin::CCVSDataSet& page, CCOMManagedAES24Link* value, gfx::Rect r)
    {
        auto* control = new Control;
        // The identity is set before the control joins the page. A null value leaves the control
        // unbound.
        if (value)
            control->AssignIdentity(value->GetIdentity());
        control->SetRect(r);
        page.Container().AddItem(control, {});
        return control;
    }
};

}  // namespace korvalin::test
