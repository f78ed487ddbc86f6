/*
 * Builds a synthetic class library entirely in code and returns it as a byte vector, ready for a
 * benchmark to read back. One builder collects everything: shared ranges, default parts, named
 * styles and a region go in first, then the classes and macros whose dialogs refer to them, and a
 * final write turns the whole into bytes. Class and macro dialogs are filled by the same helper,
 * which takes its text ids from that same builder. All variation comes from loop counters, so the
 * class count alone decides what is put in.
 */
#pragma once

#include "classlib/detail/DefaultParts.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvalin::bench {

/// The control dialog of a generated class: a title, a placed strip region, and a row of
/// faders and switches for its first parameters, their styles varied so that only some match
/// a named style.
inline void FillBenchDialog(detail::LibraryBuilder& b, DialogBoxDescriptorRecord& panel, int c)
{
    panel.NameId = b.Text("Panel");
    panel.BackgroundIsColour = 1;
    panel.BackgroundColour = 0x202020;
    auto title = std::make_unique<DialogBoxTextElement>();
    title->Rect = {10, 5, 200, 20};
    title->TextId = b.Text("Class " + std::to_string(c));
    title->Style.Bold = 1;
    // Sizes run from 8 to 11, the same four that GenerateLibrary gives its bold named styles.
    // Class 5 gets 9, the size of style 2.
    title->Style.FontSize = 8 + c % 4;
    panel.Elements.push_back(std::move(title));
    for (int m = 1; m <= 12; ++m) {
        std::unique_ptr<DialogBoxElement> element;
        // Every third control is a list because GenerateLibrary makes every third method discrete;
        // the two tests must stay in step. Of the twelve controls, 3, 6, 9 and 12 are lists and
        // the other eight are faders.
        if (m % 3 == 0) {
            auto list = std::make_unique<DialogBoxListElement>();
            list->EntryTexts = {b.Text("Off"), b.Text("On")};
            element = std::move(list);
        } else {
            element = std::make_unique<DialogBoxElement>();
            element->ControlCode = 0x100;
            element->Style.NumericUnits = m % 6;
        }
        element->NameId = b.Text("Parameter " + std::to_string(m));
        // The key is the method number, and the name above is the method's name, so both must
        // follow the numbering in GenerateLibrary.
        element->ValueKey = static_cast<std::uint32_t>(m);
        // Each column is 30 wide with a gap of 10: control 1 spans 50 to 80, control 2 starts at
        // 90.
        element->Rect = {10 + 40 * m, 30, 40 + 40 * m, 150};
        panel.Elements.push_back(std::move(element));
    }
    RegionPlacement strip;
    // The region is referred to by its name, so this text must equal the one given to AddRegion.
    // The offset of 160 puts the strip below the controls, which end at 150.
    strip.RegionId = b.Text("Bench Strip");
    strip.Dy = 160;
    strip.Bindings = {{1, b.Text("Parameter 1")}, {2, b.Text("Parameter 2")}};
    panel.Placements.push_back(std::move(strip));
}

/// A class library of `classes` classes of several kilobytes each, as a large shipped library
/// would hold: per class 100 methods (some conditional), options, ports, parameter bindings,
/// an implementation of 10 primitive uses and 20 connections, and a control dialog; named
/// styles and a region the dialogs use, and a macro of two classes for every 20 classes.
inline std::vector<std::uint8_t> GenerateLibrary(int classes)
{
    using namespace detail;
    LibraryBuilder b;
    b.TextRange("In", 16);
    b.TextRange("Out", 16);
    AddDefaultProcessorsAndPrimitives(b);
    for (std::uint16_t s = 1; s <= 4; ++s) {
        ControlStyle style;
        style.Bold = 1;
        style.FontSize = 7 + s;
        b.AddStyle(s, "Style " + std::to_string(s)).FromElement(style);
    }
    DialogBoxRegion& region = b.AddRegion("Bench Strip");
    for (std::uint32_t k = 0; k < 2; ++k) {
        auto fader = std::make_unique<DialogBoxElement>();
        fader->ValueKey = k;
        fader->ControlCode = 0x105;
        fader->Rect = {10 + 50 * static_cast<std::int32_t>(k), 0, 50 + 50 * static_cast<std::int32_t>(k), 40};
        region.Elements.push_back(std::move(fader));
    }
    for (int c = 0; c < classes; ++c) {
        // The reference is used until the end of this pass, and no other class is added in the
        // meantime. Ids start at 1000, so class 19 has id 1019.
        ClassDescriptor& cls =
            b.AddClass(static_cast<std::uint32_t>(1000 + c), "Class " + std::to_string(c), "Group " + std::to_string(c % 8));
        cls.Options.push_back(Option(b, "Mode", {"Mono", "Stereo", "Surround"}, 0, 1));
        cls.Options.push_back(Option(b, "Channels", {"4", "8"}, 0, 1));
        for (int m = 1; m <= 100; ++m) {
            std::string name = "Parameter " + std::to_string(m);
            auto method = m % 3 == 0 ? DiscreteMethod(b, m, name, 4, 1)
                                     : ContinuousMethod(b, m, name, 128 + m % 6, -10.0, 10.0, 0.0,
                                                        static_cast<std::uint16_t>(m % 9), 0.5);
            // Every fourth method, 25 in all, depends on Mode. The value runs from 0 to 2, within
            // Mode's three choices: method 4 gets 1, method 8 gets 2, method 12 gets 0.
            if (m % 4 == 0)
                method->Condition = OptionCondition{b.Text("Mode"), static_cast<std::int16_t>(m % 3)};
            cls.Methods.push_back(std::move(method));
        }
        cls.Ports.push_back(Port(b, "Input", false));
        cls.Ports.push_back(RangedPort(b, "Out", true, Linear(-1, 1, kVarChannels)));
        ClassImplementation& impl = b.AddImplementation(cls.Id, kProcessorType);
        for (std::uint16_t u = 1; u <= 10; ++u) {
            auto use = std::make_unique<PrimitiveUseRecord>();
            use->NameId = b.Text("Element " + std::to_string(u));
            use->PrimitiveId = kPrimBiquad;
            use->UseIndex = u;
            impl.PrimitiveUses.push_back(std::move(use));
            // The binding is stored with the class, not with the implementation; UseIndex is what
            // ties it to the primitive use made just above.
            auto binding = std::make_unique<ParameterBindingRecord>();
            binding->VariableNumber = kVarChannels;
            binding->UseIndex = u;
            binding->Value = 4;
            cls.ParameterBindings.push_back(std::move(binding));
            for (int k = 0; k < 2; ++k) {
                // This c hides the class number inside the loop; the dialog and macro code further
                // down uses the class number again.
                auto c = std::make_unique<ImplementationConnectionRecord>();
                c->SourceIndex = u;
                c->SourcePort = b.Text("Output");
                c->TargetIndex = static_cast<std::uint16_t>(u + 1);
                c->TargetPort = b.Text("Input");
                c->ToElement = 1;
                impl.Connections.push_back(std::move(c));
            }
        }
        FillBenchDialog(b, b.AddDialog(cls.Id, "Panel"), c);
        // Macros come after every twentieth class, when both classes they contain exist. At c = 19
        // this makes Macro 0 from ids 1018 and 1019; fewer than 20 classes give no macro.
        if (c % 20 == 19) {
            MacroDescriptor& macro = b.AddMacro("Macro " + std::to_string(c / 20), "Macros");
            macro.ContainedInstances.push_back({b.Text("A"), cls.Id - 1, 0});
            macro.ContainedInstances.push_back({b.Text("B"), cls.Id, 0x10000});
            // The stored keys count up from 0x10000, the same number that instance B carries
            // above.
            for (std::uint32_t m = 1; m <= 10; ++m)
                macro.StoredValues.push_back(StoredValueRecord::Make(0x10000 + m, 1.5f));
            macro.Dialogs.push_back(std::make_unique<DialogBoxDescriptorRecord>());  // owner 0: the macro
            FillBenchDialog(b, *macro.Dialogs.back(), c);
        }
    }
    GeneralInfoRecord info;
    info.Name = "Benchmark library";
    // The flag has to agree with the fields filled in; here that is the name alone.
    info.PresentFields = GeneralInfoRecord::kName;
    return b.Write(info);
}

}  // namespace korvalin::bench
