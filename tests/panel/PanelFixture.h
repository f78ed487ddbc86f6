/*
 * Drives real panel firmware without hardware or real time. `World` builds the parameter, type and
 * option tables once; `Start` then encodes the given pages and creates fresh firmware on the same
 * host, bus and clock. Key and knob helpers only store an input in the fake host and then tick,
 * and the firmware picks the input up during that tick. Results are read back from the firmware's
 * tables, display and keys, so `Start` has to come before any tick or value query.
 */
#pragma once

// Shared set-up of the panel tests: a fake host for keys and encoder, a recording controller
// bus, and a small set of tables and pages made with the panel's data writer.
#include "panel/LcdBus.h"
#include "panel/PanelData.h"
#include "panel/PanelDataWriter.h"
#include "panel/firmware/PanelFirmware.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace korvalin::panel::test {

class FakeHost : public FirmwareHost {
public:
    int KeyState(int slot) override { return keys[static_cast<std::size_t>(slot)]; }
    // Reading clears the counts, so one turn is delivered to one tick only and not repeated by
    // later ones.
    std::int32_t TakeEncoderDelta() override
    {
        const std::int32_t d = counts;
        counts = 0;
        return d;
    }
    std::array<int, 6> keys{};
    std::int32_t counts = 0;
};

/// Records every controller write as (chip, command?, byte).
class RecordingBus : public LcdBus {
public:
    struct Write {
        int chip;
        bool command;
        std::uint8_t byte;
        bool operator==(const Write&) const = default;
    };
    // Status reads are answered with a constant 0 and not recorded, so `writes` holds just
    // commands and data, in the order they were sent.
    std::uint8_t Status(int) override { return 0; }
    void Command(int chip, std::uint8_t b) override { writes.push_back({chip, true, b}); }
    void Data(int chip, std::uint8_t b) override { writes.push_back({chip, false, b}); }
    std::vector<Write> writes;
};

// Type records: the firmware's discrete values use record 17.
enum TypeIndex : std::uint32_t { kFrequency = 0, kGain = 1, kPlain = 2, kDelay = 3, kMetres = 4, kDiscrete = 17 };

inline std::vector<TypeRecord> StandardTypes()
{
    // Eighteen records make index 17 valid; those between `kMetres` and `kDiscrete` stay at their
    // defaults.
    std::vector<TypeRecord> t(18);
    t[kFrequency] = {"Hz", "kHz", 2, false, 0, 0, 0, 65535, 65535, "", ""};
    t[kGain] = {"dB", "dB", 1, true, 1, -32768, -20480, 3072, 3072, "-INF", ""};
    t[kPlain] = {"", "", 0, false, 8, 0, 0, 0, 0, "", ""};
    t[kDelay] = {"ms", "s", 3, false, 3, 0, 0, 0, 0, "", ""};
    t[kMetres] = {"m", "km", 3, false, 6, 0, 0, 0, 0, "", ""};
    t[kDiscrete] = {"", "", 0, false, 7, 0, 0, 0, 0, "", ""};
    return t;
}

/// Parameters of the standard world, in the order of their groups.
enum Param { kGainParam, kList3, kList6, kLevel, kSwitch, kFreq, kParamCount };

struct World {
    World()
    {
        // The order must match `Param`, whose values index `p`. The last five fields are start
        // value, minimum, maximum, step and type: the level starts at 5 and runs from 0 to 10 by
        // 1.
        const std::vector<ParameterGroup> groups = {
            {1, 0, 100, 0, -32768, 3072, 256, kGain},  {1, 0, 101, 0, 0, 2, 1, kDiscrete},
            {1, 0, 102, 10, 0, 5, 1, kDiscrete},       {1, 0, 103, 5, 0, 10, 1, kPlain},
            {1, 0, 104, 0, 0, 1, 1, kDiscrete},        {1, 0, 105, 40000, 0, 43000, 100, kFrequency},
        };
        data.parameterBlock = PanelDataWriter::ParameterBlock(groups, &p);
        data.typeBlock = PanelDataWriter::TypeBlock(StandardTypes());
        // `options` receives the offset of each list in the block; keys refer to a list by that
        // offset, not by its index.
        data.optionBlock = PanelDataWriter::OptionBlock(
            {{{0, "Off"}, {1, "Low"}, {2, "High"}},
             {{10, "A"}, {11, "B"}, {12, "C"}, {13, "D"}, {14, "E"}, {15, "F"}},
             {{0, "Up"}, {1, "Down"}}},
            &options);
    }

    PageEntry EmptyPage(std::string title) const
    {
        PageEntry page;
        page.title = std::move(title);
        // With kind 16 the knob has no parameter of its own and acts only through a selected
        // encoder key.
        page.encoder.kind = 16;
        page.encoder.labelX = 85, page.encoder.labelY = 31;
        page.encoder.valueX = 85, page.encoder.valueY = 39;
        return page;
    }

    /// A top (slot 0..2) or bottom (3..5) key of kind `type` over the usual thirds of the LCD.
    static KeyEntry Key(int type, int slot, std::string label)
    {
        KeyEntry k;
        k.type = type;
        // Both edges are inclusive, so the three columns cover pixels 0 to 127 without gap or
        // overlap.
        const int lefts[3] = {0, 42, 85};
        const int rights[3] = {41, 84, 127};
        k.x1 = lefts[slot % 3];
        k.x2 = rights[slot % 3];
        k.framed = slot % 3 != 0;
        k.hasIcon = true;
        k.icon = slot < 3 ? 2 : 3;
        k.labelX = k.x1 + 2;
        k.labelY = slot < 3 ? 0 : 47;
        k.label = std::move(label);
        k.valueX = k.x1 + 2;
        k.valueY = slot < 3 ? 9 : 56;
        return k;
    }

    void Start(std::vector<PageEntry> pages)
    {
        data.pages.clear();
        for (const PageEntry& page : pages)
            data.pages.push_back(PanelDataWriter::PageImage(page));
        firmware = std::make_unique<PanelFirmware>(host, bus, data);
        // Only this first tick passes true, and it does not advance the clock.
        firmware->FirmwareTick(now, true);
    }
    void Tick(std::uint32_t ms = 10)
    {
        now += ms;
        firmware->FirmwareTick(now, false);
    }
    /// Ticks until `ms` have passed, `step` at a time.
    void Run(std::uint32_t ms, std::uint32_t step = 10)
    {
        // Rounds up to whole steps: `Run(25, 10)` ticks three times and passes 30 ms. `step` must
        // not be 0.
        for (std::uint32_t t = 0; t < ms; t += step)
            Tick(step);
    }
    void Press(int slot)
    {
        // The key stays down through later ticks until `Release`, so a `Run` in between holds it.
        host.keys[static_cast<std::size_t>(slot)] = 1;
        Tick();
    }
    void Release(int slot)
    {
        host.keys[static_cast<std::size_t>(slot)] = 0;
        Tick();
    }
    void Click(int slot)
    {
        Press(slot);
        Release(slot);
    }
    void Turn(int d)
    {
        host.counts = d;
        Tick();
    }
    std::int32_t Value(Param which) const { return firmware->Tables().Value(p[which]); }
    std::uint32_t P(Param which) const { return p[which]; }

    PanelData data;
    std::vector<std::uint32_t> p;
    std::vector<std::uint16_t> options;
    FakeHost host;
    RecordingBus bus;
    // Declared after the data, host and bus handed to it, so it is destroyed before them.
    std::unique_ptr<PanelFirmware> firmware;
    std::uint32_t now = 1000;
};

}  // namespace korvalin::panel::test
