// Control styles, dialog-box descriptors and regions: the property stream with its defaults
// and named styles, every element kind through writer and reader, region placement, and the
// errors a bad file gives.
#include "RecordReader.h"

#include "classlib/DialogBoxDescriptor.h"
#include "classlib/detail/LibraryBuilder.h"
#include "platform/RecordingUiServices.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace korvalin {
namespace {

using testing::BuildFile;
using testing::ErrorOf;
using testing::ReadBack;

// Renders bytes as upper-case pairs with one space between them, so an expected file can be
// written as a readable string and a failure shows both sides in the same form. The bytes {0x0B,
// 0x00} give "0B 00".
std::string Hex(const std::vector<std::uint8_t>& bytes)
{
    std::string text;
    // Two digits, the space and the terminating NUL take exactly four characters, so a longer
    // format needs a larger buffer.
    char cell[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(cell, sizeof cell, "%02X ", b);
        text += cell;
    }
    // The loop leaves a space after the last pair. The check matters because pop_back on an empty
    // string is undefined, and some callers expect no bytes at all.
    if (!text.empty())
        text.pop_back();
    return text;
}

// Writes the given tokens and then the end mark, reads the result back through ElementStyle and
// returns the fields alone. Callers must not write an end mark themselves. The float and integer
// lists are dropped here, so a test that needs them has to read into its own ElementStyle.
ControlStyle ReadStyle(const std::function<void(ClassLibWriter&)>& tokens, const NamedStyles* styles = nullptr)
{
    ElementStyle style;
    ReadBack(
        [&](ClassLibWriter& out) {
            tokens(out);
            WriteStyleEnd(out);
        },
        [&](ClassLibReader& in) { style.Read(in, styles); });
    return style.Fields;
}

// Builds a list holding one named style. The change is made to a ControlStyle that starts at its
// defaults, and FromElement turns that into the descriptor, so a caller states just the fields in
// which its style differs.
NamedStyles OneStyle(std::uint16_t id, const std::function<void(ControlStyle&)>& change)
{
    NamedStyles styles;
    styles.push_back(std::make_unique<StyleDescriptor>());
    styles.back()->StyleId = id;
    ControlStyle values;
    change(values);
    styles.back()->FromElement(values);
    return styles;
}

// The comparison with a fresh ControlStyle shows that reading changes nothing, but it would still
// pass if a default itself were altered. The literal values below it pin the defaults, on which
// files depend because a field at its default is left out when written.
TEST(ControlStyleTest, AnEmptyStreamLeavesEveryDefault)
{
    const ControlStyle style = ReadStyle([](ClassLibWriter&) {});
    EXPECT_EQ(style, ControlStyle{});
    EXPECT_EQ(style.BorderSides, 0xF);
    EXPECT_EQ(style.BorderStyle, 5);
    EXPECT_EQ(style.NumberOfMarks, 11);
    EXPECT_EQ(style.MinorsPerMajor, 5);
    EXPECT_EQ(style.OnColour, 0x0000FF);
    EXPECT_EQ(style.OffColour, 0x000070);
    EXPECT_EQ(style.FontFace, "Arial");
    EXPECT_EQ(style.FontSize, 10);
    EXPECT_EQ(style.FillColour, 0xC0C0C0);
    EXPECT_EQ(style.RotaryDeadAngle, 90);
    EXPECT_EQ(style.SpinStep, 10.0);
    EXPECT_EQ(style.NumericDomain, 4);
    EXPECT_EQ(style.NumericUnits, 6);
    EXPECT_EQ(style.TransparentColour, 0xC0C0C0);
    EXPECT_EQ(style.HasTransparentColour, 0);
    EXPECT_EQ(style.ImageColumns, 1);
    EXPECT_EQ(style.Vertical, 1);
}

// Puts every token in one stream, so that each also proves the one before it was consumed to its
// exact length. A wrong length for the unknown or the ignored token would leave the reader out of
// step, and Underline, which comes last, would not be set.
TEST(ControlStyleTest, TokensSetTheirFieldsAndUnknownOnesAreSkipped)
{
    std::vector<float> marks;
    ElementStyle style;
    ReadBack(
        [](ClassLibWriter& out) {
            WriteBooleanProperty(out, StylePropertyId(8, 8), true);         // Bold
            // 0x10007 has one bit above the low sixteen. Cut to 16 bits it becomes 7, which is the
            // value expected below.
            WriteIntegerProperty(out, StylePropertyId(9, 1), 0x10007);       // NumberOfMarks keeps 16 bits
            WriteTextProperty(out, StylePropertyId(10, 0), "Courier");       // FontFace
            WriteRealProperty(out, StylePropertyId(11, 0), -1.0);            // SpinStep
            WriteIntegerProperty(out, kStyleTransparentColourId, 0x123456);  // also sets the flag
            // Repeating a list token appends to the list instead of replacing the value, so the
            // two writes must come back as two entries in stream order. Both numbers are exact in
            // binary, which lets the test compare them for equality.
            WriteRealProperty(out, kStyleFloatListId, 0.25);
            WriteRealProperty(out, kStyleFloatListId, 0.75);
            WriteIntegerProperty(out, kStyleIntListId, 42);
            WriteIntegerProperty(out, StylePropertyId(9, 99), 5);  // unknown: skipped with its value
            // The id and its two-byte value are written by hand. The reader has to step over two
            // bytes here, not the four that an integer token carries.
            out.WriteU32(StylePropertyId(12, 3));                  // a string number, ignored
            out.WriteU16(7);
            WriteBooleanProperty(out, StylePropertyId(8, 11), true);  // Underline after them
            WriteStyleEnd(out);
        },
        [&](ClassLibReader& in) { style.Read(in, nullptr); });
    EXPECT_EQ(style.Fields.Bold, 1);
    EXPECT_EQ(style.Fields.NumberOfMarks, 7);
    EXPECT_EQ(style.Fields.FontFace, "Courier");
    EXPECT_EQ(style.Fields.SpinStep, -1.0);
    EXPECT_EQ(style.Fields.TransparentColour, 0x123456);
    EXPECT_EQ(style.Fields.HasTransparentColour, 1);
    EXPECT_EQ(style.Fields.Underline, 1);
    EXPECT_EQ(style.FloatList, (std::vector<float>{0.25f, 0.75f}));
    EXPECT_EQ(style.IntList, (std::vector<std::int32_t>{42}));
}

// A named style is applied at the moment its token is read, so the order of tokens decides who
// wins. With the style first, BorderSides becomes 1 and then 3, while FontSize keeps the style's
// 14. With the style last, the 3 is overwritten by 1. An id that the list does not hold, such as
// 9, changes nothing and raises no error.
TEST(ControlStyleTest, ANamedStyleAppliesWhereItStandsInTheStream)
{
    const NamedStyles styles = OneStyle(4, [](ControlStyle& s) {
        s.BorderSides = 1;
        s.FontSize = 14;
    });
    const ControlStyle before = ReadStyle(
        [](ClassLibWriter& out) {
            WriteIntegerProperty(out, kStyleNamedStyleId, 4);
            WriteIntegerProperty(out, StylePropertyId(9, 0), 3);
        },
        &styles);
    EXPECT_EQ(before.BorderSides, 3);
    EXPECT_EQ(before.FontSize, 14);
    const ControlStyle after = ReadStyle(
        [](ClassLibWriter& out) {
            WriteIntegerProperty(out, StylePropertyId(9, 0), 3);
            WriteIntegerProperty(out, kStyleNamedStyleId, 4);
        },
        &styles);
    EXPECT_EQ(after.BorderSides, 1);
    const ControlStyle unknown = ReadStyle([](ClassLibWriter& out) { WriteIntegerProperty(out, kStyleNamedStyleId, 9); },
                                           &styles);
    EXPECT_EQ(unknown, ControlStyle{});
}

// Fixes the byte layout of two value types. 0.5 is 0x3F000000 as a float and appears low byte
// first, although the text counts beside it are high byte first. A text's count includes its NUL
// and any padding: "Arial" is 5 + 1 = 6 and needs none, while "Tahoma" is 6 + 1 = 7 and is padded
// to 8.
TEST(ControlStyleTest, RealsAreLittleEndianAndTextsPadToAnEvenLength)
{
    EXPECT_EQ(Hex(BuildFile([](ClassLibWriter& out) { WriteRealProperty(out, StylePropertyId(11, 0), 0.5); })),
              "0B 00 00 00 00 00 00 3F");
    EXPECT_EQ(Hex(BuildFile([](ClassLibWriter& out) { WriteTextProperty(out, StylePropertyId(10, 0), "Arial"); })),
              "0A 00 00 00 00 06 41 72 69 61 6C 00");
    EXPECT_EQ(Hex(BuildFile([](ClassLibWriter& out) { WriteTextProperty(out, StylePropertyId(10, 0), "Tahoma"); })),
              "0A 00 00 00 00 08 54 61 68 6F 6D 61 00 00");
}

TEST(ControlStyleTest, AnUndefinedValueTypeIsAnIllegalStyle)
{
    std::string module;
    EXPECT_EQ(ErrorOf(
                  [](ClassLibWriter& out) {
                      // The token is put together from raw words, with 7 as its value type. A
                      // reader cannot tell how long the value of an undefined type is, so it must
                      // stop with an error, unlike an unknown number within a defined type, which
                      // it can skip.
                      out.WriteU32(StylePropertyId(7, 1));
                      out.WriteU32(0);
                  },
                  [](ClassLibReader& in) { ElementStyle().Read(in, nullptr); }, &module),
              kPrsIllegalStyle);
    EXPECT_EQ(module, "ParserClasses");
}

// A style records what differs from the defaults, so a token that states a default value counts as
// nothing. The id and name are still kept: IsEmpty speaks of the style's values and not of its
// identity.
TEST(StyleDescriptorTest, ANamedStyleOfDefaultsNormalisesToNothing)
{
    StyleDescriptor style;
    ReadBack(
        [](ClassLibWriter& out) {
            out.WriteU16(3);
            out.WriteCountedString("Plain");
            WriteIntegerProperty(out, StylePropertyId(9, 0), 0xF);   // the default
            WriteIntegerProperty(out, StylePropertyId(9, 5), 10);    // the default
            WriteRealProperty(out, kStylePushValueId, 2.0);          // not kept by a style
            WriteStyleEnd(out);
        },
        [&](ClassLibReader& in) { style.Read(in); });
    EXPECT_EQ(style.StyleId, 3);
    EXPECT_EQ(style.Name, "Plain");
    EXPECT_TRUE(style.IsEmpty());
}

// Equals shows that the block form loses nothing the descriptor holds. Applying the result to a
// default ControlStyle then shows that the descriptor held every changed field. The values include
// a negative mark count and a 16-bit state with all its bits set, which would expose a wrong width
// or sign.
TEST(StyleDescriptorTest, AStyleRoundTripsThroughItsBlock)
{
    StyleDescriptor style;
    style.StyleId = 2;
    style.Name = "Loud";
    ControlStyle values;
    values.FontFace = "Courier";
    values.OnState = 0xFFFF;
    values.SpinStep = 2.5;
    values.HasTransparentColour = 1;
    values.TransparentColour = 0x00FF00;
    values.NumberOfMarks = -3;
    style.FromElement(values);
    StyleDescriptor back;
    ReadBack([&](ClassLibWriter& out) { style.WriteBlock(out); }, [&](ClassLibReader& in) { back.Read(in); });
    EXPECT_TRUE(back.Equals(style));
    ControlStyle applied;
    back.ApplyTo(applied);
    EXPECT_EQ(applied, values);
}

// Covers the choice WriteElementStyle makes. Without a list, a default style produces no bytes,
// not even an end mark, which callers add with WriteStyleEnd. With a list, a style whose values
// match a named one is written as a single reference: the defaults match the empty style 6, and
// bold alone matches style 5.
TEST(StyleDescriptorTest, DefaultsWriteNothingOrTheFirstEmptyNamedStyle)
{
    EXPECT_TRUE(BuildFile([](ClassLibWriter& out) { WriteElementStyle(ControlStyle{}, out, nullptr); }).empty());
    NamedStyles styles = OneStyle(5, [](ControlStyle& s) { s.Bold = 1; });
    styles.push_back(std::make_unique<StyleDescriptor>());
    // No FromElement call is made, so the descriptor stays empty. It stands second in the list,
    // which shows that the search goes past style 5 when that one does not match.
    styles.back()->StyleId = 6;  // empty
    EXPECT_EQ(Hex(BuildFile([&](ClassLibWriter& out) { WriteElementStyle(ControlStyle{}, out, &styles); })),
              "09 00 00 1C 00 00 00 06");
    ControlStyle bold;
    bold.Bold = 1;
    EXPECT_EQ(Hex(BuildFile([&](ClassLibWriter& out) { WriteElementStyle(bold, out, &styles); })),
              "09 00 00 1C 00 00 00 05");
}

// One element of each kind, every style at its default, and a colour background.
DialogBoxDescriptorRecord SmallDialog()
{
    // The byte test and the round trip both rely on the order in which the elements are added
    // here. A new element, or a changed order, means updating the expected bytes, the table of
    // element types and the indices used in the casts.
    DialogBoxDescriptorRecord dialog;
    dialog.NameId = 1;
    dialog.OwnerId = 300;
    dialog.BackgroundIsColour = 1;
    dialog.BackgroundColour = 0x112233;
    auto fader = std::make_unique<DialogBoxElement>();
    fader->NameId = 2, fader->ValueKey = 1, fader->ControlCode = 0x100, fader->Rect = {1, 2, 4, 6};
    dialog.Elements.push_back(std::move(fader));
    auto list = std::make_unique<DialogBoxListElement>();
    list->NameId = 2, list->ValueKey = 2, list->Rect = {0, 0, 10, 10}, list->StateMode = 1, list->EntryTexts = {5};
    dialog.Elements.push_back(std::move(list));
    auto picture = std::make_unique<DialogBoxPictureElement>();
    picture->ImageId = 6, picture->Rect = {0, 0, 10, 10}, picture->ControlCode = 513;
    dialog.Elements.push_back(std::move(picture));
    auto graph = std::make_unique<DialogBoxGraphElement>();
    graph->ControlCode = 0x321, graph->Parameters = {1, 7};
    dialog.Elements.push_back(std::move(graph));
    auto text = std::make_unique<DialogBoxTextElement>();
    text->Rect = {0, 0, 10, 10}, text->TextId = 8;
    dialog.Elements.push_back(std::move(text));
    auto scale = std::make_unique<DialogBoxScaleElement>();
    scale->Rect = {0, 0, 10, 10}, scale->Minimum = -1.0f, scale->Maximum = 1.0f, scale->ScaleType = 2;
    scale->FloatList = {0.5f};
    dialog.Elements.push_back(std::move(scale));
    auto link = std::make_unique<DialogBoxWindowLinkElement>();
    link->Rect = {0, 0, 10, 10}, link->TextId = 9;
    dialog.Elements.push_back(std::move(link));
    auto script = std::make_unique<DialogBoxScriptElement>();
    script->Rect = {0, 0, 10, 10}, script->Script = "A";
    dialog.Elements.push_back(std::move(script));
    return dialog;
}

TEST(DialogBoxDescriptorTest, OneElementOfEachKindHasTheseBytes)
{
    // Two relations are easy to miss. The count after the owner is 9 although the dialog has eight
    // elements, because the background is written as a record of its own and is counted.
    // Rectangles are stored as position and size: the fader's {1, 2, 4, 6} is written as 1, 2, 3,
    // 4, since 4 - 1 = 3 and 6 - 2 = 4.
    const std::string expected =
        "00 01 00 00 01 2C 00 09 "
        "00 13 00 05 01 00 11 22 33 "  // background colour
        "00 00 00 16 00 02 00 00 00 01 00 01 00 02 00 03 00 04 00 00 01 00 00 00 00 00 "
        "00 01 00 20 00 02 00 00 00 02 00 00 00 00 00 0A 00 0A 00 00 00 00 00 01 00 00 00 00 "
        "00 01 00 04 00 02 00 05 "
        "00 02 00 12 00 06 00 00 00 00 00 0A 00 0A 00 00 02 01 00 00 00 00 "
        "00 03 00 2A 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 03 21 00 00 00 00 00 00 "
        "00 02 00 04 00 04 00 00 00 01 00 04 00 04 00 00 00 07 "
        "00 12 00 0E 00 00 00 00 00 0A 00 0A 00 08 00 00 00 00 "
        "00 14 00 1E 00 00 00 00 00 0A 00 0A 00 00 80 BF 00 00 80 3F 00 02 0B 00 00 01 00 00 00 3F 00 00 00 00 "
        "00 22 00 0E 00 00 00 00 00 0A 00 0A 00 09 00 00 00 00 "
        "00 26 00 15 00 00 00 00 00 00 0A 00 0A 00 02 41 00 00 02 00 00 00 00 00 00";
    EXPECT_EQ(Hex(BuildFile([](ClassLibWriter& out) { SmallDialog().Write(out, nullptr); })), expected);
}

TEST(DialogBoxDescriptorTest, EveryElementKindRoundTrips)
{
    DialogBoxDescriptorRecord original = SmallDialog();
    // The first element gets a style value and a condition that differ from the defaults, so the
    // loop below compares more than default values for these two. The other elements show that
    // neither carries over to them.
    original.Elements[0]->Style.FontSize = 12;
    original.Elements[0]->Condition = OptionCondition{40, 1};
    auto presets = std::make_unique<DialogBoxScriptElement>();
    // Mode 1 uses the two parallel entry lists in place of the script texts. Entry i pairs
    // EntryTexts[i] with EntryScripts[i], so both lists need the same length.
    presets->Mode = 1, presets->EntryTexts = {10, 12}, presets->EntryScripts = {11, 13};
    original.Elements.push_back(std::move(presets));
    DialogBoxDescriptorRecord back;
    OptionCondition afterwards;
    ReadBack([&](ClassLibWriter& out) { original.Write(out, nullptr); },
             [&](ClassLibReader& in) {
                 back.Read(in, nullptr);
                 // The condition has to be taken while the reader is still at hand, straight after
                 // the dialog. It shows that the fader's condition does not stay in force for
                 // whatever follows the dialog in a file.
                 afterwards = in.CurrentCondition();
             });
    EXPECT_TRUE(afterwards.IsUnconditional());
    EXPECT_EQ(back.NameId, 1);
    EXPECT_EQ(back.OwnerId, 300u);
    EXPECT_EQ(back.BackgroundIsColour, 1);
    EXPECT_EQ(back.BackgroundColour, 0x112233u);
    // This must stop the test on a mismatch, because the loop and the casts below index both lists
    // by position.
    ASSERT_EQ(back.Elements.size(), original.Elements.size());
    // The element type is a numbering separate from the record kind: the fader has record kind 0
    // but type 1, and the list has kind 1 but type 0. Entry i belongs to element i, and the last
    // one is the added preset list.
    const std::int32_t types[] = {1, 0, 2, 4, 3, 5, 6, 7, 7};
    for (std::size_t i = 0; i < back.Elements.size(); ++i) {
        const DialogBoxElement& a = *original.Elements[i];
        const DialogBoxElement& b = *back.Elements[i];
        EXPECT_EQ(b.RecordKind(), a.RecordKind()) << i;
        EXPECT_EQ(b.ElementType, types[i]) << i;
        EXPECT_EQ(b.Present, 1) << i;
        // Right and bottom are worth comparing because they are not stored. The reader has to add
        // the stored size to the position again, for the fader 1 + 3 = 4 and 2 + 4 = 6.
        EXPECT_EQ(b.Rect.right, a.Rect.right) << i;
        EXPECT_EQ(b.Rect.bottom, a.Rect.bottom) << i;
        EXPECT_EQ(b.Style, a.Style) << i;
        EXPECT_EQ(b.Condition.option, a.Condition.option) << i;
    }
    auto& list = static_cast<DialogBoxListElement&>(*back.Elements[1]);
    EXPECT_EQ(list.EntryTexts, (std::vector<std::uint16_t>{5}));
    EXPECT_EQ(list.StateMode, 1);
    EXPECT_EQ(static_cast<DialogBoxPictureElement&>(*back.Elements[2]).ImageId, 6);
    EXPECT_EQ(static_cast<DialogBoxGraphElement&>(*back.Elements[3]).Parameters, (std::vector<std::uint32_t>{1, 7}));
    auto& scale = static_cast<DialogBoxScaleElement&>(*back.Elements[5]);
    EXPECT_EQ(scale.Minimum, -1.0f);
    EXPECT_EQ(scale.Maximum, 1.0f);
    EXPECT_EQ(scale.FloatList, (std::vector<float>{0.5f}));
    EXPECT_EQ(static_cast<DialogBoxTextElement&>(*back.Elements[6]).TextId, 9);
    auto& button = static_cast<DialogBoxScriptElement&>(*back.Elements[7]);
    EXPECT_EQ(button.Script, "A");
    EXPECT_EQ(button.SecondScript, "");
    auto& drop = static_cast<DialogBoxScriptElement&>(*back.Elements[8]);
    EXPECT_EQ(drop.EntryTexts, (std::vector<std::uint16_t>{10, 12}));
    EXPECT_EQ(drop.EntryScripts, (std::vector<std::uint16_t>{11, 13}));
}

TEST(DialogBoxDescriptorTest, AButtonScriptOfSeveralCommandsKeepsThemAllInTheirPlaces)
{
    using namespace std::string_literals;
    // A macro writes a button's commands as counted texts with one ';' between them; a command
    // that wrote nothing leaves its ';' alone (the first one here).
    DialogBoxDescriptorRecord dialog;
    ReadBack(
        [](ClassLibWriter& out) {
            out.WriteU16(1);
            out.WriteU32(300);
            out.WriteI16(1);
            out.BeginRecord(kDialogScriptElementKind);
            // Nine bytes are one for the mode and eight for the rectangle. The length is passed
            // explicitly because the data consists of NUL bytes.
            out.WriteBytes("\0\0\0\0\0\0\0\0\0", 9);  // mode 0, the rectangle
            // The s suffix keeps the embedded NULs that an ordinary C string would end at. A ';'
            // after a text means that the same script goes on, and a text with none after it
            // closes the script. The empty text of count 2 therefore ends the first script, and
            // "LINK 3" becomes the second. Each count includes the padding: "LINK 0" is 6 + 2 = 8.
            const std::string scripts = ";\0\x08LINK 0\0\0;\0\x0CPPRESET 0 1\0;;\0\x02\0\0"s  // the first
                                        "\0\x08LINK 3\0\0"s;                                     // the second
            out.WriteBytes(scripts.data(), scripts.size());
            WriteStyleEnd(out);
            out.EndRecord();
        },
        [&](ClassLibReader& in) { dialog.Read(in, nullptr); });
    ASSERT_EQ(dialog.Elements.size(), 1u);
    auto& button = static_cast<DialogBoxScriptElement&>(*dialog.Elements[0]);
    EXPECT_EQ(button.Script, ";LINK 0;PPRESET 0 1;;");
    EXPECT_EQ(button.SecondScript, "LINK 3");
}

// A record's stored length, not the reader's knowledge of its content, decides where the next
// record begins. The window link that follows the oversized text can be read correctly only if the
// four extra bytes were passed over. The second half checks that a negative element count gives an
// empty dialog and no error.
TEST(DialogBoxDescriptorTest, TrailingBytesOfARecordAreSkippedAndCountsBelowOneReadNothing)
{
    DialogBoxDescriptorRecord dialog;
    ReadBack(
        [](ClassLibWriter& out) {
            out.WriteU16(1);
            out.WriteU32(300);
            out.WriteI16(2);
            out.BeginRecord(kDialogTextElementKind);
            out.WriteBytes("\0\1\0\2\0\3\0\4", 8);
            out.WriteU16(9);
            WriteStyleEnd(out);
            out.WriteU32(0xDEADBEEF);  // more than the reader knows
            out.EndRecord();
            out.BeginRecord(kDialogWindowLinkElementKind);
            out.WriteBytes("\0\0\0\0\0\0\0\0", 8);
            out.WriteU16(4);
            WriteStyleEnd(out);
            out.EndRecord();
        },
        [&](ClassLibReader& in) { dialog.Read(in, nullptr); });
    ASSERT_EQ(dialog.Elements.size(), 2u);
    EXPECT_EQ(static_cast<DialogBoxTextElement&>(*dialog.Elements[1]).TextId, 4);

    DialogBoxDescriptorRecord empty;
    ReadBack(
        [](ClassLibWriter& out) {
            out.WriteU16(1);
            out.WriteU32(300);
            out.WriteI16(-3);
        },
        [&](ClassLibReader& in) { empty.Read(in, nullptr); });
    EXPECT_TRUE(empty.Elements.empty());
}

// Checks that a record is refused where it does not belong, at three levels: directly in a dialog,
// in a region, and among the entries of a list element. A region accepts fewer kinds than a
// dialog: 3, the graph, and 19, the background, are both valid in a dialog but refused here.
TEST(DialogBoxDescriptorTest, KindsOutsideTheirPlaceAreUnrecognised)
{
    auto dialogWith = [](std::uint16_t kind) {
        // The kind is captured by value because the returned writer runs after this outer call has
        // ended, when its parameter no longer exists.
        return [kind](ClassLibWriter& out) {
            out.WriteU16(1);
            out.WriteU32(1);
            out.WriteI16(1);
            out.BeginRecord(kind);
            out.EndRecord();
        };
    };
    std::string module;
    EXPECT_EQ(ErrorOf(dialogWith(5), [](ClassLibReader& in) { DialogBoxDescriptorRecord().Read(in, nullptr); }, &module),
              kPrsUnrecognisedBlock);
    EXPECT_EQ(module, "DialogBoxDescriptor");
    for (std::uint16_t kind : {3, 19, 22, 23, 44})
        EXPECT_EQ(ErrorOf(
                      [kind](ClassLibWriter& out) {
                          // A region begins with its name and element count and has no owner id
                          // between them, unlike a dialog.
                          out.WriteU16(1);
                          out.WriteI16(1);
                          out.BeginRecord(kind);
                          out.EndRecord();
                      },
                      [](ClassLibReader& in) { DialogBoxRegion().Read(in, {}); }),
                  kPrsUnrecognisedBlock)
            << kind;
    // An entry of another kind than 4.
    EXPECT_EQ(ErrorOf(
                  [](ClassLibWriter& out) {
                      out.WriteU16(1);
                      out.WriteU32(1);
                      out.WriteI16(1);
                      out.BeginRecord(kDialogListElementKind);
                      // Twenty zero bytes fill the fixed part of a list element: name 2, key 4,
                      // rectangle 8, control code 4 and state mode 2. With these right, the reader
                      // reaches the entry below and fails on its kind, not on an earlier field.
                      out.WriteBytes("\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 20);
                      WriteStyleEnd(out);
                      out.WriteI16(1);
                      out.BeginRecord(5);
                      out.WriteU16(1);
                      out.EndRecord();
                      out.EndRecord();
                  },
                  [](ClassLibReader& in) { DialogBoxDescriptorRecord().Read(in, nullptr); }),
              kPrsUnrecognisedBlock);
}

// A library with one region ("Strip": a fader with key 1 at (0, 0, 20, 20) and a text) and a
// class 300 whose dialog places it.
std::vector<std::uint8_t> RegionLibrary(const std::vector<std::pair<std::uint32_t, std::uint16_t>>& bindings)
{
    detail::LibraryBuilder b;
    b.AddClass(300, "Gain", "Gains");
    DialogBoxRegion& region = b.AddRegion("Strip");
    auto fader = std::make_unique<DialogBoxElement>();
    // Inside a region the key is a zero-based index into the bindings of the placement, not a
    // method's key. The value 1 therefore asks for the second binding.
    fader->ValueKey = 1;
    fader->NameId = b.Text("Unbound");
    fader->Rect = {0, 0, 20, 20};
    region.Elements.push_back(std::move(fader));
    auto label = std::make_unique<DialogBoxTextElement>();
    label->ValueKey = 0;
    label->Rect = {0, 20, 20, 30};
    region.Elements.push_back(std::move(label));
    DialogBoxDescriptorRecord& dialog = b.AddDialog(300, "Panel");
    RegionPlacement placement;
    // The placement finds its region by the text id of the region's name, so this must be the same
    // text that was given to AddRegion.
    placement.RegionId = b.Text("Strip");
    placement.Dx = 10;
    placement.Dy = -5;
    // The second number of each pair only selects a name: 0 gives "Name A" and anything else "Name
    // B".
    for (auto [key, name] : bindings)
        placement.Bindings.emplace_back(key, b.Text(name == 0 ? "Name A" : "Name B"));
    dialog.Placements.push_back(placement);
    GeneralInfoRecord info;
    info.Name = "Regions";
    info.PresentFields = GeneralInfoRecord::kName;
    return b.Write(info);
}

// Reads a library for each set of bindings and looks at the dialog after its regions have been
// placed. The offset (10, -5) is added to both corners, so (0, 0, 20, 20) becomes (10, -5, 30,
// 15). With two bindings, index 1 gives key 0x101 and "Name B". With none or one, that index is
// out of range and the fader keeps its own key and name.
TEST(DialogRegionTest, APlacementMovesAndBindsTheRegionsElements)
{
    platform::RecordingUiServices ui;
    platform::SetUi(&ui);
    struct Case {
        std::vector<std::pair<std::uint32_t, std::uint16_t>> bindings;
        std::uint32_t key;
        const char* name;
    };
    const Case cases[] = {
        {{{0x100, 0}, {0x101, 1}}, 0x101, "Name B"},
        {{}, 1, "Unbound"},
        {{{0x100, 0}}, 1, "Unbound"},  // an index past the bindings leaves the element as it is
    };
    for (const Case& c : cases) {
        // A new library for each case keeps the elements placed by one from showing up in the
        // next.
        PRSInfo library;
        ASSERT_TRUE(testing::ReadBytes(library, RegionLibrary(c.bindings)));
        DialogBoxDescriptorRecord* dialog = library.GetClassDialog(300, 0);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetName(library), "Panel");
        ASSERT_EQ(dialog->Elements.size(), 2u);
        const DialogBoxElement& fader = *dialog->Elements[0];
        EXPECT_EQ(fader.Rect.left, 10);
        EXPECT_EQ(fader.Rect.top, -5);
        EXPECT_EQ(fader.Rect.right, 30);
        EXPECT_EQ(fader.Rect.bottom, 15);
        EXPECT_EQ(fader.ValueKey, c.key);
        EXPECT_EQ(library.GetString(fader.NameId), c.name);
        // Key 0 would be a valid index whenever there is at least one binding, so an element that
        // was bound by mistake would show 0x100 here.
        EXPECT_EQ(dialog->Elements[1]->ValueKey, 0u) << "a text is never bound";
        EXPECT_EQ(library.GetClassDialog(300, 1), nullptr);
    }
    // The services object is local to this test, so the global pointer to it is cleared before it
    // goes out of scope.
    platform::SetUi(nullptr);
}

// A dialog names its owner by id alone, and classes and boxes can share an id. Id 300 fits both a
// class and a box, so "Both" goes to neither, and 999 fits nothing. Only "Mine", with the single
// owner 301, is attached. The load still succeeds and shows no message box.
TEST(DialogRegionTest, ADialogOfNoOwnerOrOfTwoIsDropped)
{
    platform::RecordingUiServices ui;
    platform::SetUi(&ui);
    detail::LibraryBuilder b;
    b.AddClass(300, "Gain", "Gains");
    b.AddBox(300, "Twin");  // a box with the class's id
    b.AddClass(301, "Other", "Gains");
    b.AddDialog(300, "Both");
    b.AddDialog(999, "Nobody");
    b.AddDialog(301, "Mine");
    GeneralInfoRecord info;
    info.Name = "Owners";
    info.PresentFields = GeneralInfoRecord::kName;
    PRSInfo library;
    ASSERT_TRUE(testing::ReadBytes(library, b.Write(info)));
    EXPECT_TRUE(library.FindClass(300)->Dialogs.empty());
    EXPECT_TRUE(library.FindBox(300)->Dialogs.empty());
    ASSERT_EQ(library.FindClass(301)->Dialogs.size(), 1u);
    EXPECT_TRUE(ui.Boxes().empty());
    platform::SetUi(nullptr);
}

}  // namespace
}  // namespace korvalin
