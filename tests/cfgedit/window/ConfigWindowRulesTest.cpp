// The configuration window's arithmetic and choices, case by case.
#include "cfgedit/window/ConfigWindowRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace korvalin::cfgwin {
namespace {

TEST(ConfigWindowRules, ControlRowShrinksToKeepTheObjectsPaneAndGrowsBack)
{
    struct Case {
        int form, row, client, expected;
    } cases[] = {
        {100, 100, 500, 100},  // room enough: unchanged
        {100, 100, 140, 80},   // 60 pixels stay below the row
        {100, 100, 80, 30},    // never below 30
        {100, 30, 400, 100},   // growing again restores the form's height
        {100, 0, 80, 0},       // not laid out yet
    };
    for (const Case& c : cases)
        EXPECT_EQ(ControlRowHeight(c.form, c.row, c.client), c.expected) << c.client;
}

TEST(ConfigWindowRules, ContextMenuFollowsWhatIsUnderThePointerAndTheSelection)
{
    struct Case {
        std::optional<int> kind;
        bool wire;
        int elements, wires;
        ContextMenu expected;
    } cases[] = {
        {2, false, 1, 0, kMenuObject},         {4, false, 1, 0, kMenuPredef},
        {5, false, 1, 0, kMenuPredef},         {6, false, 1, 0, kMenuFixed},
        {8, false, 1, 0, kMenuGraphics},       {3, false, 1, 0, kMenuGraphics},
        {2, false, 3, 0, kMenuMultipleObjects}, {2, true, 2, 1, kMenuMixed},
        {std::nullopt, true, 0, 1, kMenuNet},  {std::nullopt, true, 0, 2, kMenuMultipleNets},
        {std::nullopt, true, 1, 1, kMenuMixed}, {std::nullopt, false, 0, 0, kMenuNothing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseContextMenu({c.kind, c.wire, c.elements, c.wires}), c.expected)
            << c.kind.value_or(-1) << " " << c.elements << "/" << c.wires;
}

TEST(ConfigWindowRules, LevelIndexAndProbePayload)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // The position is a probe's report: one that is no number shows the lowest level.
    for (auto [position, index] : {std::pair{4.0, 0}, {4.9, 0}, {5.0, 1}, {100.0, 10}, {130.0, 10}, {-20.0, 0},
                                   {std::numeric_limits<double>::quiet_NaN(), 0}, {kInf, 10}, {-kInf, 0}, {1e300, 10}})
        EXPECT_EQ(LevelIndex(position), index) << position;
    EXPECT_EQ(ProbePayload(0x01020304u), (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

TEST(ConfigWindowRules, ZOrderTargets)
{
    EXPECT_EQ(ZOrderTarget(ZOrder::ToBack, 3, 5), 1);
    EXPECT_EQ(ZOrderTarget(ZOrder::BackOne, 3, 5), 2);
    EXPECT_EQ(ZOrderTarget(ZOrder::ToFront, 5, 5), 5);  // already last: still a step to the count
    EXPECT_EQ(ZOrderTarget(ZOrder::ForwardOne, 3, 5), 4);
}

TEST(ConfigWindowRules, NewPinNames)
{
    EXPECT_EQ(PinNameProblem("", false), "Ports must be assigned unique names of 1 or more characters\n");
    EXPECT_EQ(PinNameProblem("Left", true), "A port already has this name\n");
    EXPECT_EQ(PinNameProblem("Left", false), std::nullopt);
}

std::string Numbers(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += "0.001,\n";
    return text;
}

TEST(ConfigWindowRules, CoefficientFilesAreReadScaledAndReported)
{
    // More numbers than room: the first ones are kept, and the user hears how many.
    CoefficientImport many = ReadCoefficients(Numbers(300), false, 256);
    EXPECT_EQ(many.numbersRead, 300u);
    ASSERT_EQ(many.values.size(), 256u);
    EXPECT_FLOAT_EQ(many.values[255], 0.001f);
    ASSERT_EQ(many.warnings.size(), 1u);
    EXPECT_EQ(many.warnings[0], "Too many coefficients!\r\n\r\n300 coefficients in file, but object only has room for 256.");

    // Out of range: scaled by the largest magnitude, told in dB.
    CoefficientImport loud = ReadCoefficients("2.0, -1.0", false, 4);
    EXPECT_EQ(loud.values, (std::vector<float>{1.0f, -0.5f, 0.0f, 0.0f}));
    ASSERT_TRUE(loud.scaledDb);
    EXPECT_NEAR(*loud.scaledDb, -6.0206, 1e-3);
    ASSERT_EQ(loud.warnings.size(), 1u);
    EXPECT_EQ(loud.warnings[0].rfind("Out of range coefficients!\nAll coefficients have been scaled by -6.0206", 0), 0u);

    // A DAT file separates by white space; an empty file clears the coefficients.
    EXPECT_EQ(ReadCoefficients("0.5\n-0.25 0.125\n", true, 3).values, (std::vector<float>{0.5f, -0.25f, 0.125f}));
    EXPECT_EQ(ReadCoefficients("", false, 2).values, (std::vector<float>{0.0f, 0.0f}));
    EXPECT_TRUE(IsDatFile("coeffs.DaT"));
    EXPECT_FALSE(IsDatFile("coeffs.csv"));
}

TEST(ConfigWindowRules, ReadingStopsAtTheFirstNumberThatCannotBeReadAndImportsThoseBefore)
{
    // Such files were refused whole; a trailing comment or a column of text after the numbers
    // is common, and a number that is not finite ends the reading as a failed read does.
    const struct {
        const char* text;
        bool datFile;
        std::size_t read;
        std::vector<float> values;
    } cases[] = {
        {"0.5, 0.25, abc", false, 2, {0.5f, 0.25f, 0, 0}},
        {"0.5, 0.25\n# end\n", false, 2, {0.5f, 0.25f, 0, 0}},
        {"0.1, 0.2\n0.3, x7, 0.4\n", false, 3, {0.1f, 0.2f, 0.3f, 0}},
        {"0.1 0.2 garbage", true, 2, {0.1f, 0.2f, 0, 0}},
        {"0.1,,0.2", false, 1, {0.1f, 0, 0, 0}},
        {"nan, 0.5", false, 0, {0, 0, 0, 0}},
        {"0.5,\n-nan\n", false, 1, {0.5f, 0, 0, 0}},
        {"0.5 NaN(1) 0.25", true, 1, {0.5f, 0, 0, 0}},
        {"0.25\n+infinity", true, 1, {0.25f, 0, 0, 0}},
        {"0.5, -inf, 0.5", false, 1, {0.5f, 0, 0, 0}},
        {"1e999", false, 0, {0, 0, 0, 0}},
        {"0.5, +-1, 0.25", false, 1, {0.5f, 0, 0, 0}},
        {"+0.5 -0.25 +-0.125", true, 2, {0.5f, -0.25f, 0, 0}},
    };
    for (const auto& c : cases) {
        const CoefficientImport read = ReadCoefficients(c.text, c.datFile, 4);
        EXPECT_EQ(read.numbersRead, c.read) << c.text;
        EXPECT_EQ(read.values, c.values) << c.text;
        EXPECT_TRUE(read.warnings.empty()) << c.text;
    }
    // Beyond a float but finite: scaled as any large number, never stored as infinity.
    const CoefficientImport huge = ReadCoefficients("1e300, -5e299", false, 2);
    EXPECT_EQ(huge.values, (std::vector<float>{1.0f, -0.5f}));
}

}  // namespace
}  // namespace korvalin::cfgwin
