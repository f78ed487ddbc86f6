#pragma once

#include "cfgedit/ConfigEditorClasses.h"
#include "cfgedit/layout/CCFGLayoutModel.h"
#include "config/ConfigurationInstance.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace korvalin::test {

/// Every configuration the tests make owns the editor's layout.
inline const bool kLayoutEditorInstalled = (RegisterConfigurationEditorClasses(), true);

/// The real layout of a configuration with the short hands the compiler tests build with: a
/// box of an existing object, a port block of one pin, and a wire from an output pin to an
/// input pin named by the ports.
class LayoutBuilder {
public:
    static constexpr int kInputBlock = 2;
    static constexpr int kOutputBlock = 1;

    explicit LayoutBuilder(CDEVConfigurationInstance* configuration)
        : model(dynamic_cast<CCFGLayoutModel&>(*configuration->Layout))
    {
    }

    CCFGObjectBox* AddBox(CDEVProcessingObjectInstance* object) { return model.AddObjectBox(*object, {0, 0, 40, 40}); }
    CCFGPin* AddPin(int block, const std::string& name)
    {
        CCFGPortBlock* b = block == kInputBlock ? static_cast<CCFGPortBlock*>(model.AddInputBlock(name, {name}, {0, 0, 40, 20}))
                                                : model.AddOutputBlock(name, {name}, {0, 0, 40, 20});
        return static_cast<CCFGPin*>(b->ports.front().get());
    }
    CCFGWire* Wire(CCFGObjectBox* from, const std::string& fromPort, CCFGObjectBox* to, const std::string& toPort)
    {
        return Wire(Out(from, fromPort), In(to, toPort));
    }
    CCFGWire* Wire(CCFGPin* from, CCFGObjectBox* to, const std::string& toPort) { return Wire(from, In(to, toPort)); }
    CCFGWire* Wire(CCFGObjectBox* from, const std::string& fromPort, CCFGPin* to) { return Wire(Out(from, fromPort), to); }
    CCFGWire* Wire(CCFGPin* from, CCFGPin* to)
    {
        CCFGWire* wire = from && to ? model.Connect(*from, *to) : nullptr;
        EXPECT_NE(wire, nullptr);
        return wire;
    }
    /// In1, then each object's box fed by the one before ("Output" to "Input"), then Out1.
    void Chain(const std::vector<CDEVProcessingObjectInstance*>& objects)
    {
        CCFGObjectBox* previous = nullptr;
        for (CDEVProcessingObjectInstance* object : objects) {
            CCFGObjectBox* box = AddBox(object);
            if (previous)
                Wire(previous, "Output", box, "Input");
            else
                Wire(AddPin(kInputBlock, "In1"), box, "Input");
            previous = box;
        }
        Wire(previous, "Output", AddPin(kOutputBlock, "Out1"));
    }
    void RemoveObject(const CDEVProcessingObjectInstance* object) { model.RemoveObject(object); }
    /// Drops the port blocks a new configuration starts with (and fails when there were none),
    /// for a test that places pins of its own: a second pin of one channel would feed it twice,
    /// and the layout refuses a pin name that is taken.
    void StartEmpty()
    {
        EXPECT_TRUE(std::any_of(model.ItemList().begin(), model.ItemList().end(), IsPortBlock))
            << "a new configuration starts with its device's port blocks";
        Clear();
    }
    /// Drops every element and wire.
    void Clear()
    {
        while (!model.WireList().empty())
            model.UnlinkWire(model.WireList().back(), true);
        while (!model.ItemList().empty()) {
            model.ItemList().back()->deletable = 1;
            model.RemoveItem(model.ItemList().back(), {});
        }
    }

    CCFGLayoutModel& model;

private:
    static CCFGPin* Out(CCFGObjectBox* box, const std::string& name)
    {
        CCFGPin* pin = FindPin(*box, CCFGPin::kOutput, name);
        EXPECT_NE(pin, nullptr) << name;
        return pin;
    }
    static CCFGPin* In(CCFGObjectBox* box, const std::string& name)
    {
        CCFGPin* pin = FindPin(*box, CCFGPin::kInput, name);
        EXPECT_NE(pin, nullptr) << name;
        return pin;
    }
};

}  // namespace korvalin::test
