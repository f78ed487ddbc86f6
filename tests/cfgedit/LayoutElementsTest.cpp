/*
 * Checks the layout's elements one at a time: where boxes and blocks place their pins, what they
 * draw, when a wire counts as valid, and the exact bytes they are stored as. The drawing tests run
 * an element against a recording device context and compare the text of its calls. The storage
 * tests write the expected bytes by hand or cut a current record down to an older form, then read
 * it back with ReadAtVersion. Pins lie 10 units apart, and the expected offsets and heights follow
 * from that.
 */
#include "tests/cfgedit/LayoutFixture.h"

#include <algorithm>

namespace korvalin::test {
namespace {

using gfx::Rect;

/// The calls of one name whose text holds `part`.
std::vector<std::string> CallsWith(const gfx::RecordingDeviceContext& dc, const std::string& name, const std::string& part)
{
    // The part is matched as plain text in the recorded call, so a caller can pick a call by a
    // quoted name or by its coordinates, as with 0,-10,40,0 below.
    std::vector<std::string> out;
    for (const std::string& call : dc.CallsNamed(name))
        if (call.find(part) != std::string::npos)
            out.push_back(call);
    return out;
}

class LayoutElements : public LayoutTest {};

TEST_F(LayoutElements, BoxPinsSitOneGridStepApartOnTheirEdges)
{
    // Ports keep the order they are added in: A and B are 0 and 1, the outputs 1 to 5 are 2 to 6.
    // They are made with offsets of 0, and the checks see where the box has put them.
    auto* box = new CCFGObjectBox(CAES24Path("Net", "U1", "P1"), kGain, {0, 0, 40, 20});
    for (const char* name : {"A", "B"})
        box->AddPort(new CCFGInputPin(name, 0, 0));
    for (const char* name : {"1", "2", "3", "4", "5"})
        box->AddPort(new CCFGOutputPin(name, 0, 0));
    layout().AddItemAt0(box);
    box->SetRect({0, 0, 40, 20});
    // The side with more pins sets the least height: five outputs need (5 + 1) * 10 = 60, so the
    // height of 20 asked for grows to 60 and the fifth output lies at 50.
    EXPECT_EQ(box->tracker.minSize.cy, 60);
    EXPECT_EQ(box->ItemRect(), (Rect{0, 0, 40, 60}));
    EXPECT_EQ(box->ports[6]->yOffset, 50);
    EXPECT_EQ(box->ports[6]->xOffset, 40);
    EXPECT_EQ(box->ports[1]->xOffset, 0);

    // Mirrored: inputs on the right with right-aligned names, outputs on the left.
    box->InputsOnLeft = 0;
    // Setting the same rectangle again makes the box place its pins anew for the changed side.
    box->SetRect(box->ItemRect());
    EXPECT_EQ(box->ports[0]->xOffset, 40);
    EXPECT_EQ(box->ports[2]->xOffset, 0);
    gfx::RecordingDeviceContext dc;
    box->Draw(dc, {});
    // The first pin is at y 10, so its name takes 5 to 15, and 4 units stay free at each side,
    // giving 4 to 36 of 40. Without kDtRight these flags make the 0x824 looked for below.
    const unsigned line = gfx::kDtSingleLine | gfx::kDtVCenter | gfx::kDtNoPrefix;
    EXPECT_EQ(CallsWith(dc, "DrawText", "\"A\"").front(), "DrawText(\"A\",4,5,36,15," + [&] {
        char b[16];
        std::snprintf(b, sizeof b, "0x%X", line | gfx::kDtRight);
        return std::string(b);
    }() + ")");
    EXPECT_EQ(CallsWith(dc, "DrawText", "\"1\"").front().substr(0, 22), "DrawText(\"1\",4,5,36,15");
    EXPECT_NE(CallsWith(dc, "DrawText", "\"1\"").front().find(",0x824)"), std::string::npos);  // left-aligned
    // The class name in the band above the box.
    EXPECT_EQ(CallsWith(dc, "DrawText", "0,-10,40,0").size(), 1u);
    // The area drawn on reaches 8 units past the left and right edges, and 10 above the box for
    // the class name.
    EXPECT_EQ(box->DisplayRect(), (Rect{-8, -10, 48, 60}));
}

TEST_F(LayoutElements, InputBlockPinsAndTheirArrowheadFan)
{
    CCFGInputBlock* block = layout().AddInputBlock("Inputs", {"In1", "In2", "In3"}, {0, 0, 60, 20});
    // Three pins need (3 + 1) * 10 = 40, more than the 20 asked for.
    EXPECT_EQ(block->tracker.minSize.cy, 40);
    EXPECT_EQ(block->ItemRect(), (Rect{0, 0, 60, 40}));
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(block->ports[n]->xOffset, 60);
        EXPECT_EQ(block->ports[n]->yOffset, 10 * (n + 1));
        // An input block's pins are of output kind, since they feed the wires; an output block's
        // pins are of input kind.
        EXPECT_EQ(AsPin(block->ports[n].get())->GetKind(), CCFGPin::kOutput);
    }
    EXPECT_TRUE(block->HasPinNamed("In2"));
    EXPECT_FALSE(block->HasPinNamed("in2"));
    gfx::RecordingDeviceContext dc;
    block->Draw(dc, {});
    // Each arrowhead has its tip on its pin at x 60 and its base 11 units inside. The bases share
    // the block's height: they meet halfway between pins, at 15 and 25, and the outer ones run on
    // to the edges at 0 and 40.
    EXPECT_EQ(dc.CallsNamed("Polygon"),
              (std::vector<std::string>{"Polygon(49,0,60,10,49,15)", "Polygon(49,15,60,20,49,25)",
                                        "Polygon(49,25,60,30,49,40)"}));
    // The compared part stops inside the flags, so the name's rectangle is fixed but not its exact
    // alignment.
    EXPECT_EQ(CallsWith(dc, "DrawText", "In2").front().substr(0, 29), "DrawText(\"In2\",4,15,46,25,0x8");

    CCFGOutputBlock* outputs = layout().AddOutputBlock("Outputs", {"Out1"}, {100, 0, 160, 20});
    EXPECT_EQ(outputs->ports[0]->xOffset, 0);
    EXPECT_EQ(AsPin(outputs->ports[0].get())->GetKind(), CCFGPin::kInput);
}

TEST_F(LayoutElements, WireValidityAndItsColours)
{
    CCFGInputBlock* in = layout().AddInputBlock("I", {"In1", "In2"}, {0, 0, 60, 30});
    CCFGOutputBlock* out = layout().AddOutputBlock("O", {"Out1", "Out2"}, {200, 0, 260, 30});
    auto pin = [](diagram::CDiagramItem* item, int n) { return static_cast<CCFGPin*>(item->ports[n].get()); };

    CCFGWire* good = layout().Connect(*pin(in, 0), *pin(out, 0));
    ASSERT_NE(good, nullptr);
    EXPECT_TRUE(good->Valid);
    EXPECT_EQ(good->lineColour, CCFGWire::kValidLine);

    // Two inputs and no output: red, with a light-red selection.
    CCFGWire* inputsOnly = layout().Connect(*pin(out, 1), *pin(out, 0));
    ASSERT_NE(inputsOnly, nullptr);
    EXPECT_FALSE(inputsOnly->Valid);
    EXPECT_EQ(inputsOnly->lineColour, CCFGWire::kInvalidLine);
    EXPECT_EQ(inputsOnly->selectionColour, CCFGWire::kInvalidSelection);
    // "Out1" now holds two wire ends, so the first wire went bad too.
    EXPECT_FALSE(good->Valid);

    // Two outputs: invalid.
    CCFGWire* outputs = layout().Connect(*pin(in, 0), *pin(in, 1));
    ASSERT_NE(outputs, nullptr);
    EXPECT_FALSE(outputs->IsValid());

    // A clone carries the default tag.
    good->SignalLocation = 0x01000123;
    std::unique_ptr<diagram::CDiagramWire> clone(good->Clone());
    EXPECT_EQ(static_cast<CCFGWire*>(clone.get())->SignalLocation, CCFGSignalTag::kNoProbePoint);
}

/// Bytes of the design file's forms, little-endian.
struct Bytes {
    std::vector<std::uint8_t> b;
    Bytes& i32(std::int32_t v)
    {
        // Shifting the unsigned value gives the two's complement bytes: 80 becomes 50 00 00 00,
        // and -1 becomes FF four times.
        for (int k = 0; k < 4; ++k)
            b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * k)));
        return *this;
    }
    /// The framework text: a length byte and the characters.
    Bytes& text(const std::string& s)
    {
        // One byte holds the length, so the text may have at most 255 characters; "In1" takes 4
        // bytes.
        b.push_back(static_cast<std::uint8_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    /// The counted text: a length with the NUL, the characters and the NUL.
    Bytes& counted(const std::string& s)
    {
        // The length includes the NUL: "Magic" is stored as 6, five characters and a zero, 10
        // bytes in all.
        i32(static_cast<std::int32_t>(s.size() + 1));
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
        return *this;
    }
    /// A rectangle item: marker, top, left, bottom, right, then the sizing rules.
    Bytes& rectItem(Rect r, int minWidth, int minHeight)
    {
        // The stored order differs from Rect's, which starts with left: {20, 40, 80, 80} is
        // written 40, 20, 80, 80.
        counted("Magic").i32(r.top).i32(r.left).i32(r.bottom).i32(r.right);
        return i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(minWidth).i32(minHeight);
    }
};

std::vector<std::uint8_t> StoreModel(diagram::CDiagramModel& model)
{
    platform::MemFile file;
    platform::Archive out(file, platform::Archive::Mode::Store);
    model.Serialize(out);
    // Closing writes out what the archive still buffers; the file's data is complete only after
    // it.
    out.Close();
    return file.Data();
}

TEST_F(LayoutElements, ASmallLayoutRecordHasItsGoldenBytesAndReadsBack)
{
    // The port blocks of a new configuration would otherwise be stored too and upset the golden
    // bytes.
    StartEmpty();
    CCFGInputBlock* in = layout().AddInputBlock("In", {"In1"}, {20, 40, 80, 80});
    CCFGOutputBlock* out = layout().AddOutputBlock("Out", {"Out1"}, {200, 40, 260, 80});
    ASSERT_NE(layout().Connect(*static_cast<CCFGPin*>(in->ports[0].get()), *static_cast<CCFGPin*>(out->ports[0].get())),
              nullptr);
    Bytes golden;
    golden.i32(1).i32(1).i32(10).i32(10).i32(1).i32(1).i32(2);
    // The element's kind comes first, and its pin count stands right before the pin names. The
    // least height of 20 is (1 + 1) * 10 for the one pin.
    golden.i32(4).rectItem({20, 40, 80, 80}, 16, 20).text("In").i32(1).i32(0).i32(1).text("In1");
    golden.i32(5).rectItem({200, 40, 260, 80}, 16, 20).text("Out").i32(1).i32(0).i32(1).text("Out1");
    golden.i32(1).i32(1).i32(2);
    // The wire's ends lie on the facing edges of the two blocks, at 80,50 and 200,50: 10 below the
    // blocks' top of 40.
    golden.i32(1).i32(1).i32(1).i32(80).i32(50);
    golden.i32(1).i32(1).i32(2).i32(200).i32(50);
    golden.i32(0x02000000);
    const std::vector<std::uint8_t> bytes = StoreModel(layout());
    EXPECT_EQ(bytes, golden.b);

    CCFGLayoutModel read;
    ReadAtVersion(read, bytes, 46);
    ASSERT_EQ(read.ItemList().size(), 2u);
    EXPECT_FALSE(static_cast<CCFGLabel*>(read.ItemList()[0])->Fresh);
    EXPECT_TRUE(static_cast<CCFGWire*>(read.WireList()[0])->Valid);
    EXPECT_EQ(StoreModel(read), bytes);
}

TEST_F(LayoutElements, StoredFormsBeforeTheirVersionsKeepTheDefaults)
{
    StartEmpty();
    auto* label = new CCFGLabel("Note", {0, 0, 40, 20});
    label->PanelIndex = 3;
    layout().AddItemAt0(label);
    CCFGInputBlock* in = layout().AddInputBlock("In", {"In1"}, {0, 40, 40, 60});
    CCFGOutputBlock* out = layout().AddOutputBlock("Out", {"Out1"}, {100, 40, 140, 60});
    layout().Connect(*static_cast<CCFGPin*>(in->ports[0].get()), *static_cast<CCFGPin*>(out->ports[0].get()))
        ->SignalLocation = 0x00000123;
    const std::vector<std::uint8_t> bytes = StoreModel(layout());
    struct Case {
        int version;
        std::int32_t panelIndex;
        std::uint32_t tag;
    };
    // 43 and 42 lie on either side of the change: the tag 0x123 comes back from 43 on, and the
    // default stands in for it before.
    for (const Case& c : {Case{46, 3, 0x123}, Case{43, 3, 0x123}, Case{42, 3, CCFGSignalTag::kNoProbePoint},
                          Case{33, 3, CCFGSignalTag::kNoProbePoint}}) {
        // An older file holds neither the tag (before 43) nor the panel index (before 33):
        // drop them from the bytes as such a file would.
        std::vector<std::uint8_t> old = bytes;
        // The wire is stored last and its tag is its last field, so cutting 4 bytes removes
        // exactly the tag.
        if (c.version < 43)
            old.resize(old.size() - 4);
        CCFGLayoutModel read;
        ReadAtVersion(read, old, c.version);
        EXPECT_EQ(static_cast<CCFGLabel*>(read.ItemList()[0])->PanelIndex, c.panelIndex) << c.version;
        EXPECT_EQ(static_cast<CCFGWire*>(read.WireList()[0])->SignalLocation, c.tag) << c.version;
    }
    // Version 32: the label's record ends after its show-name flag.
    CCFGLayoutModel one;
    // With one label and no wire, the panel index and the wire count are the last 8 bytes, so the
    // index can be cut out by position.
    one.AddItemAt0(new CCFGLabel("Note", {0, 0, 40, 20}));
    std::vector<std::uint8_t> v32 = StoreModel(one);
    v32.erase(v32.end() - 8, v32.end() - 4);  // the panel index, before the wire count
    CCFGLayoutModel read;
    ReadAtVersion(read, v32, 32);
    ASSERT_EQ(read.ItemList().size(), 1u);
    EXPECT_EQ(static_cast<CCFGLabel*>(read.ItemList()[0])->PanelIndex, 0);
    EXPECT_TRUE(read.WireList().empty());
}

}  // namespace
}  // namespace korvalin::test
