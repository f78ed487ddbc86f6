// The buttons' stored forms as older designers wrote them: a field a later version added is read
// only from that version on, and an older design leaves it at its default while every field the
// older designer did write comes back. Reading a field an old file does not hold would take the
// next control's bytes for it and lose the rest of the design.
//
// An old record is not a new one cut short: older versions also lack fields of the base parts
// (the item's marker before version 10, the lamp's later settings). The records here are written
// field by field as the older designer wrote them.
#include "ControlFixture.h"

#include "controls/cCVSPresetButton.h"
#include "controls/cCVSScriptButton.h"
#include "controls/cCVSSpinButton.h"
#include "document/DocClasses.h"
#include "model/ArchiveText.h"

#include <functional>

namespace korvalin::test {
namespace {

using controls::cCVSPresetButton;
using controls::cCVSScriptButton;
using controls::cCVSSpinButton;

constexpr int kFirstMarkedVersion = 10;

/// The bytes `write` stores.
std::vector<std::uint8_t> OldRecord(const std::function<void(platform::Archive&)>& write)
{
    platform::MemFile file;
    platform::Archive out(file, platform::Archive::Mode::Store);
    write(out);
    out.Close();
    return file.Data();
}

/// The map-control part: the item (its marker only from version 10), its border.
void WriteControlPart(platform::Archive& ar, mapwin::cCVSControl& control, int version)
{
    std::vector<std::uint8_t> item = OldRecord([&](platform::Archive& out) { control.CDiagramRectItem::Serialize(out); });
    if (version < kFirstMarkedVersion) {
        const std::size_t marker = OldRecord([](platform::Archive& out) {
                                       std::string magic = "Magic";
                                       SerializeCountedString(out, magic);
                                   }).size();
        item.erase(item.begin(), item.begin() + static_cast<std::ptrdiff_t>(marker));
    }
    ar.Write(item.data(), item.size());
    control.mapwin::cCVSBorderAttributes::Serialize(ar);
}

/// The button look as the designer of `version` wrote it, each later setting from its version.
void WriteButtonLook(platform::Archive& ar, const mapwin::cCVSButtonAttributes& look, int version)
{
    ar << look.shape << look.currentState << static_cast<std::int32_t>(look.offColour)
       << static_cast<std::int32_t>(look.onColour) << look.forcedOff;
    if (version >= 25)
        ar << look.invisible;
    if (version >= 29)
        ar << look.offState << look.onState << look.visibleWhenOff << look.visibleWhenOn;
    if (version >= 37) {
        ar << look.imageColumns << look.imageRows;
        Identity none;
        none.Serialize(ar);
    }
    if (version >= 46)
        ar << look.momentary << look.invert;
    if (version >= 16 && version <= 24)
        ar << look.invisible;
}

/// One control family's gate: a control with every field an old designer wrote set away from
/// its default, its record at a version, and the gated field's default.
struct Gate {
    const char* family;
    int gate;
    std::function<std::unique_ptr<mapwin::cCVSControl>()> make;
    std::function<void(platform::Archive&, mapwin::cCVSControl&, int)> writeOld;
    /// Sets the gated field of a control to its default (what an older file leaves).
    std::function<void(mapwin::cCVSControl&)> defaultGated;
};

class ButtonVersionGatesTest : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        RegisterDocClasses();
    }
};

TEST_F(ButtonVersionGatesTest, AFieldAddedAtAVersionIsReadFromItAndLeftAtItsDefaultBefore)
{
    const Identity levelId = level->GetIdentity();
    const Identity muteId = mute->GetIdentity();
    auto look = [](mapwin::cCVSButtonAttributes& b) {
        b.shape = mapwin::kShapeDiamond;
        b.offColour = 0x102030;
        b.onColour = 0x00A0A0;
        b.forcedOff = 1;
    };
    const Gate gates[] = {
        {"spin button", 9,
         [&] {
             auto spin = std::make_unique<cCVSSpinButton>();
             spin->SetRect({4, 6, 28, 30});
             spin->sides = 3;
             spin->colour = 0x445566;
             spin->AssignIdentity(levelId);
             spin->marks = 7;
             spin->descriptorOption = 2;
             look(*spin);
             spin->wholeIncrement = -3;
             spin->increment = -2.5;
             spin->stepInPositions = 0;
             spin->spare = 42;
             return std::unique_ptr<mapwin::cCVSControl>(std::move(spin));
         },
         [](platform::Archive& ar, mapwin::cCVSControl& control, int version) {
             auto& spin = dynamic_cast<cCVSSpinButton&>(control);
             WriteControlPart(ar, spin, version);
             spin.mapwin::ManagedValueRef::Serialize(ar);
             spin.mapwin::cCVSContinuousAttributes::Serialize(ar);
             ar << static_cast<std::uint8_t>(spin.descriptorOption);
             WriteButtonLook(ar, spin, version);
             ar << spin.wholeIncrement << spin.increment << spin.stepInPositions;
             if (version >= 9)
                 ar << spin.spare;
         },
         [](mapwin::cCVSControl& c) { dynamic_cast<cCVSSpinButton&>(c).spare = -1; }},
        {"script button", 38,
         [&] {
             auto button = std::make_unique<cCVSScriptButton>();
             button->SetRect({10, 12, 40, 36});
             button->colour = 0x00A0A0;
             look(*button);
             button->invisible = 1;
             button->offState = 2;
             button->onState = 3;
             button->visibleWhenOff = 0;
             button->imageColumns = 2;
             button->imageRows = 3;
             button->currentState = 1;
             button->target = muteId;
             button->scripts = {"LINK Ass0", "PRESET Night;MAP 2 Stage"};
             return std::unique_ptr<mapwin::cCVSControl>(std::move(button));
         },
         [](platform::Archive& ar, mapwin::cCVSControl& control, int version) {
             auto& button = dynamic_cast<cCVSScriptButton&>(control);
             button.target.Serialize(ar);
             WriteControlPart(ar, button, version);
             WriteButtonLook(ar, button, version);
             SerializeCountedString(ar, button.scripts[0]);
             SerializeCountedString(ar, button.scripts[1]);
             if (version >= 38)
                 ar << button.currentState;
         },
         // Before its version the shown state is not stored: the button comes up in state 0.
         [](mapwin::cCVSControl& c) { dynamic_cast<cCVSScriptButton&>(c).currentState = 0; }},
        {"preset button", cCVSPresetButton::kFirstVersionWithReserved,
         [&] {
             auto button = std::make_unique<cCVSPresetButton>();
             button->SetRect({0, 0, 20, 20});
             button->colour = 0x00A0A0;
             look(*button);
             button->windowStates.push_back(std::make_unique<CCOMDataSetStatus>());
             button->windowStates.back()->name = "Map Window 1";
             button->presetName = "Matinee";
             button->reserved = 7;
             return std::unique_ptr<mapwin::cCVSControl>(std::move(button));
         },
         [](platform::Archive& ar, mapwin::cCVSControl& control, int version) {
             auto& button = dynamic_cast<cCVSPresetButton&>(control);
             WriteControlPart(ar, button, version);
             WriteButtonLook(ar, button, version);
             ar << static_cast<std::int32_t>(button.windowStates.size());
             // Each window's record, without the activate flag its class stores from version 36:
             // the flag is the record's last field.
             for (const auto& state : button.windowStates) {
                 std::vector<std::uint8_t> record =
                     OldRecord([&](platform::Archive& out) { out.WriteObject(state.get()); });
                 if (version < CCOMDataSetStatus::kActivateVersion)
                     record.resize(record.size() - sizeof(std::int32_t));
                 ar.Write(record.data(), record.size());
             }
             ar.WriteString(button.presetName);
             if (version >= cCVSPresetButton::kFirstVersionWithReserved)
                 ar << button.reserved;
         },
         [](mapwin::cCVSControl& c) { dynamic_cast<cCVSPresetButton&>(c).reserved = -1; }},
    };
    for (const Gate& g : gates) {
        for (const int version : {g.gate - 1, g.gate}) {
            SCOPED_TRACE(std::string(g.family) + " at version " + std::to_string(version));
            std::unique_ptr<mapwin::cCVSControl> source = g.make();
            const std::vector<std::uint8_t> old =
                OldRecord([&](platform::Archive& ar) { g.writeOld(ar, *source, version); });
            std::unique_ptr<mapwin::cCVSControl> read = g.make();
            read->SetRect({});
            g.defaultGated(*read);  // a field not read must not keep what the object had
            ASSERT_NO_THROW(mapwin::test::Load(*read, old, version));
            // Read back whole, the gated field at its default before its version: the record
            // the current designer writes of what was read is that of the source.
            if (version < g.gate)
                g.defaultGated(*source);
            EXPECT_EQ(HexOf(mapwin::test::Stored(*read)), HexOf(mapwin::test::Stored(*source)));
            EXPECT_EQ(read->ItemRect(), source->ItemRect());
        }
    }
}

}  // namespace
}  // namespace korvalin::test
