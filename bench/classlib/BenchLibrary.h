#pragma once

#include "classlib/detail/DefaultParts.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvalin::bench {

/// A class library of `classes` classes of several kilobytes each, as a large shipped library
/// would hold: per class 100 methods (some conditional), options, ports, parameter bindings and
/// an implementation of 10 primitive uses and 20 connections.
inline std::vector<std::uint8_t> GenerateLibrary(int classes)
{
    using namespace detail;
    LibraryBuilder b;
    b.TextRange("In", 16);
    b.TextRange("Out", 16);
    AddDefaultProcessorsAndPrimitives(b);
    for (int c = 0; c < classes; ++c) {
        ClassDescriptor& cls =
            b.AddClass(static_cast<std::uint32_t>(1000 + c), "Class " + std::to_string(c), "Group " + std::to_string(c % 8));
        cls.Options.push_back(Option(b, "Mode", {"Mono", "Stereo", "Surround"}, 0, 1));
        cls.Options.push_back(Option(b, "Channels", {"4", "8"}, 0, 1));
        for (int m = 1; m <= 100; ++m) {
            std::string name = "Parameter " + std::to_string(m);
            auto method = m % 3 == 0 ? DiscreteMethod(b, m, name, 4, 1)
                                     : ContinuousMethod(b, m, name, 128 + m % 6, -10.0, 10.0, 0.0,
                                                        static_cast<std::uint16_t>(m % 9), 0.5);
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
            auto binding = std::make_unique<ParameterBindingRecord>();
            binding->VariableNumber = kVarChannels;
            binding->UseIndex = u;
            binding->Value = 4;
            cls.ParameterBindings.push_back(std::move(binding));
            for (int k = 0; k < 2; ++k) {
                auto c = std::make_unique<ImplementationConnectionRecord>();
                c->SourceIndex = u;
                c->SourcePort = b.Text("Output");
                c->TargetIndex = static_cast<std::uint16_t>(u + 1);
                c->TargetPort = b.Text("Input");
                c->ToElement = 1;
                impl.Connections.push_back(std::move(c));
            }
        }
    }
    GeneralInfoRecord info;
    info.Name = "Benchmark library";
    info.PresentFields = GeneralInfoRecord::kName;
    return b.Write(info);
}

}  // namespace korvalin::bench
