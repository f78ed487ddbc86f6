// The parameter RAM: value texts of every format, stepping with special ends and wrap, option
// lookups, and tables from a stale or damaged file that must be refused, never read past.
#include "panel/firmware/ParameterTables.h"

#include "PanelFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace korvalin::panel {
namespace {

using namespace test;

struct Tables : ::testing::Test {
    Tables()
    {
        EXPECT_TRUE(t.LoadParameterTable(w.data.parameterBlock));
        EXPECT_TRUE(t.LoadTypeTable(w.data.typeBlock));
        EXPECT_TRUE(t.LoadOptionList(w.data.optionBlock));
    }
    std::string Text(Param p)
    {
        char buffer[40];
        return t.FormatValue(w.P(p), buffer, sizeof buffer) ? std::string(buffer) : std::string("<none>");
    }
    /// A table of one parameter of type `type` holding `value`.
    std::string Formatted(TypeRecord type, std::int32_t value)
    {
        std::vector<TypeRecord> types{type};
        ParameterTables one;
        std::vector<std::uint32_t> p;
        one.LoadParameterTable(PanelDataWriter::ParameterBlock({{1, 0, 1, value, -100000, 100000000, 1, 0}}, &p));
        one.LoadTypeTable(PanelDataWriter::TypeBlock(types));
        one.LoadOptionList(PanelDataWriter::OptionBlock({}));
        char buffer[40];
        return one.FormatValue(p[0], buffer, sizeof buffer) ? std::string(buffer) : std::string("<none>");
    }
    World w;
    ParameterTables t;
};

TEST_F(Tables, ParameterNumbersAreGroupStarts)
{
    EXPECT_EQ(w.P(kGainParam), 4u);
    EXPECT_EQ(w.P(kList3), 11u);
    EXPECT_TRUE(t.ValidParameter(4));
    EXPECT_TRUE(t.ValidParameter(11));
    EXPECT_FALSE(t.ValidParameter(5));
    EXPECT_FALSE(t.ValidParameter(0));
    EXPECT_FALSE(t.ValidParameter(4 + 7 * kParamCount));
    EXPECT_FALSE(t.ValidParameter(0xFFFFFFF0u));
}

TEST_F(Tables, FormatsOfTheValueTable)
{
    EXPECT_EQ(Text(kFreq), "10.00kHz");
    EXPECT_EQ(Formatted({"Hz", "kHz", 1, false, 0, 0, 0, 0, 0, "", ""}, 30000), "1.0kHz");
    EXPECT_EQ(Formatted({"dB", "dB", 1, true, 1, 0, 0, 0, 0, "", ""}, 768), "+3.0dB");
    EXPECT_EQ(Formatted({"dB", "dB", 1, true, 1, 0, 0, 0, 0, "", ""}, -768), "-3.0dB");
    EXPECT_EQ(Formatted({"dB", "dB", 0, false, 1, 0, 0, 0, 0, "", ""}, 0x8000), "-150dB");
    EXPECT_EQ(Formatted({"dB", "dB", 0, false, 1, 0, 0, 0, 0, "", ""}, 0x7FFF), "150dB");
    EXPECT_EQ(Formatted({"ms", "s", 2, false, 2, 0, 0, 0, 0, "", ""}, 2500), "2.50ms");
    EXPECT_EQ(Formatted({"ms", "s", 3, false, 3, 0, 0, 0, 0, "", ""}, 1000), "1.000ms");
    EXPECT_EQ(Formatted({"m", "km", 3, false, 6, 0, 0, 0, 0, "", ""}, 1000), "0.343m");
    EXPECT_EQ(Formatted({"in", "in", 2, false, 4, 0, 0, 0, 0, "", ""}, 1000), "13.52in");
    EXPECT_EQ(Formatted({"ft", "ft", 2, false, 5, 0, 0, 0, 0, "", ""}, 1000), "1.13ft");
    EXPECT_EQ(Formatted({"", "", 0, false, 7, 0, 0, 0, 0, "", ""}, 5), "<none>");
    EXPECT_EQ(Formatted({"", "", 0, false, 9, 0, 0, 0, 0, "", ""}, 5), "<none>");
    EXPECT_EQ(Formatted({"x", "k", 0, false, 8, 0, 0, 0, 0, "", ""}, 999), "999x");
    EXPECT_EQ(Formatted({"x", "k", 1, false, 8, 0, 0, 0, 0, "", ""}, 1500), "1.5k");
    // Values at or below -1000 keep the first unit.
    EXPECT_EQ(Formatted({"ms", "s", 0, false, 2, 0, 0, 0, 0, "", ""}, -2000000), "-2000ms");
    // Unit texts fill all six bytes without a NUL.
    EXPECT_EQ(Formatted({"abcdef", "ABCDEF", 0, false, 8, 0, 0, 0, 0, "", ""}, 1), "1abcdef");
}

TEST_F(Tables, GainStepsIntoAndOutOfItsLowSpecial)
{
    const auto p = w.P(kGainParam);
    // From 0 dB down to the lowest regular value -80 dB, then to -INF and back.
    EXPECT_TRUE(t.StepValue(p, -80, false));
    EXPECT_EQ(t.Value(p), -20480);
    EXPECT_EQ(Text(kGainParam), "-80.0dB");
    EXPECT_TRUE(t.StepValue(p, -1, false));
    EXPECT_EQ(t.Value(p), -32768);
    EXPECT_EQ(Text(kGainParam), "-INF");
    EXPECT_FALSE(t.StepValue(p, -1, false));
    EXPECT_TRUE(t.StepValue(p, 1, false));
    EXPECT_EQ(t.Value(p), -20480);
    // The top end clamps.
    EXPECT_TRUE(t.StepValue(p, 1000, false));
    EXPECT_EQ(t.Value(p), 3072);
    EXPECT_FALSE(t.StepValue(p, 1, false));
}

TEST_F(Tables, WrappingAndOptions)
{
    const auto level = w.P(kLevel);
    // Level 0..10 by 1: wrap from 10 to 0 and back.
    for (int i = 0; i < 5; ++i)
        t.StepValue(level, 1, false);
    EXPECT_EQ(t.Value(level), 10);
    EXPECT_TRUE(t.StepValueWrapping(level, 1, false));
    EXPECT_EQ(t.Value(level), 0);
    EXPECT_TRUE(t.StepValueWrapping(level, -1, false));
    EXPECT_EQ(t.Value(level), 10);
    // The gain has a special end: wrapping is refused.
    EXPECT_FALSE(t.StepValueWrapping(w.P(kGainParam), 1, false));

    const auto list = w.P(kList3);
    const auto offset = w.options[0];
    EXPECT_EQ(t.OptionIndexOf(list, offset), 0);
    EXPECT_TRUE(t.StepOption(list, 1, false, offset, false));
    EXPECT_TRUE(t.StepOption(list, 1, false, offset, false));
    EXPECT_FALSE(t.StepOption(list, 1, false, offset, false));  // stays on the last
    EXPECT_TRUE(t.StepOption(list, 1, false, offset, true));    // wraps to the first
    EXPECT_EQ(t.Value(list), 0);
    std::string_view text;
    ASSERT_TRUE(t.OptionText(2, offset, text));
    EXPECT_EQ(text, "High");
    EXPECT_TRUE(t.SetOption(list, 1, true, offset));
    EXPECT_EQ(t.Value(list), 1);
    EXPECT_FALSE(t.SetOption(list, 3, true, offset));
    // The six-entry list holds values 10..15; another value matches nothing.
    EXPECT_EQ(t.OptionIndexOf(w.P(kList6), w.options[1]), 0);
    EXPECT_FALSE(t.OptionText(9, w.options[2], text));
}

TEST_F(Tables, UnknownValueIsNoOption)
{
    ParameterTables one;
    std::vector<std::uint32_t> p;
    one.LoadParameterTable(PanelDataWriter::ParameterBlock({{1, 0, 1, 7, 0, 2, 1, 0}}, &p));
    one.LoadTypeTable(PanelDataWriter::TypeBlock({}));
    one.LoadOptionList(PanelDataWriter::OptionBlock({{{0, "a"}, {1, "b"}, {2, "c"}}}));
    EXPECT_EQ(one.OptionIndexOf(p[0], 0), -1);
    EXPECT_FALSE(one.StepOption(p[0], 1, false, 0, true));
    // A missing type record shows the value as a plain number.
    char buffer[16];
    ASSERT_TRUE(one.FormatValue(p[0], buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "7");
}

TEST(ParameterTablesLoad, DamagedOrOversizedBlocksAreRefused)
{
    World w;
    ParameterTables t;
    Bytes pb = w.data.parameterBlock;
    // A group count pointing past the body.
    Bytes badCount = pb;
    badCount[8 + 4 * 3 + 3] = 0xFF;
    EXPECT_FALSE(t.LoadParameterTable(badCount));
    // A section length beyond the block.
    Bytes badLength = pb;
    badLength[5] = static_cast<std::uint8_t>(badLength[5] + 4);
    EXPECT_FALSE(t.LoadParameterTable(badLength));
    EXPECT_FALSE(t.LoadParameterTable(Bytes(pb.begin(), pb.begin() + 9)));
    EXPECT_FALSE(t.LoadParameterTable(w.data.optionBlock));  // wrong tag
    // Tables that together pass the RAM are not loaded past it.
    ASSERT_TRUE(t.LoadParameterTable(pb));
    std::vector<std::vector<std::pair<std::int32_t, std::string>>> big(1);
    for (int i = 0; i < 3000; ++i)
        big[0].push_back({i, "option"});
    EXPECT_FALSE(t.LoadTypeTable(w.data.typeBlock) && t.LoadOptionList(PanelDataWriter::OptionBlock(big)));
    EXPECT_FALSE(t.TablesPresent());
    EXPECT_FALSE(t.StepValue(w.P(kLevel), 1, false));
}

}  // namespace
}  // namespace korvalin::panel

namespace korvalin::panel {
namespace {

// A top special end on an upward range, and both ends on a downward one.
TEST(ParameterTablesSpecials, TopSpecialAndDownwardRanges)
{
    using namespace test;
    ParameterTables t;
    std::vector<std::uint32_t> p;
    t.LoadParameterTable(PanelDataWriter::ParameterBlock(
        {{1, 0, 1, 90, 0, 100, 1, 0}, {1, 0, 2, 0, 10, -10, 1, 1}}, &p));
    t.LoadTypeTable(PanelDataWriter::TypeBlock(
        {{"%", "%", 0, false, 8, 0, 0, 90, 100, "", "MAX"}, {"", "", 0, false, 8, 10, 8, -8, -10, "LO", "HI"}}));
    t.LoadOptionList(PanelDataWriter::OptionBlock({}));
    char text[16];
    EXPECT_TRUE(t.StepValue(p[0], 1, false));
    EXPECT_EQ(t.Value(p[0]), 100);
    ASSERT_TRUE(t.FormatValue(p[0], text, sizeof text));
    EXPECT_STREQ(text, "MAX");
    EXPECT_FALSE(t.StepValue(p[0], 1, false));
    EXPECT_TRUE(t.StepValue(p[0], -1, false));
    EXPECT_EQ(t.Value(p[0]), 90);

    // Downward: from 10 (low special) down to -10 (high special), regular 8 .. -8; steps
    // count in value units, so the high special lies below the regular values.
    EXPECT_TRUE(t.StepValue(p[1], -8, false));
    EXPECT_EQ(t.Value(p[1]), -8);
    EXPECT_TRUE(t.StepValue(p[1], -1, false));
    EXPECT_EQ(t.Value(p[1]), -10);
    ASSERT_TRUE(t.FormatValue(p[1], text, sizeof text));
    EXPECT_STREQ(text, "HI");
    EXPECT_FALSE(t.StepValue(p[1], -1, false));
    EXPECT_TRUE(t.StepValue(p[1], 1, false));
    EXPECT_EQ(t.Value(p[1]), -8);
    EXPECT_TRUE(t.StepValue(p[1], 100, false));
    EXPECT_EQ(t.Value(p[1]), 10);
    ASSERT_TRUE(t.FormatValue(p[1], text, sizeof text));
    EXPECT_STREQ(text, "LO");
}

}  // namespace
}  // namespace korvalin::panel
