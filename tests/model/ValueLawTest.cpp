// Guards the law curves, detents, limits and the device encodings against drifting from their
// worked values: a wrong code here sends wrong settings to every device.
#include "model/ValueLaw.h"
#include "model/WireEncoding.h"
#include "platform/File.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace korvalin {
namespace {

TEST(WireEncodingTest, WorkedValues)
{
    struct Case {
        const char* what;
        double got;
        double want;
    };
    const Case cases[] = {
        {"RealToQ8(-128.0)", double(RealToQ8(-128.0)), -32768},
        {"RealToQ8(-128.5)", double(RealToQ8(-128.5)), -32768},
        {"RealToQ8(127.0)", double(RealToQ8(127.0)), 32512},
        {"RealToQ8(127.5)", double(RealToQ8(127.5)), 0x7FFF},
        {"RealToQ8(-0.5)", double(RealToQ8(-0.5)), -128},
        {"RealToQ8(1.999)", double(RealToQ8(1.999)), 511},
        {"RealToQ8(NaN)", double(RealToQ8(std::nan(""))), 0},
        {"Q8ToReal(0x8000)", Q8ToReal(-32768), -1.7e308},
        {"Q8ToReal(0x7FFF)", Q8ToReal(0x7FFF), 32767.0 / 256.0},
        {"Q8ToRealInRange(0x7FFF,-10,10)", Q8ToRealInRange(0x7FFF, -10, 10), 10.0},
        {"Q8ToRealInRange(0x8000,-10,10)", Q8ToRealInRange(-32768, -10, 10), -10.0},
        {"RealToMicroUnits(0.25)", double(RealToMicroUnits(0.25)), 250000},
        {"RealToMicroUnits(1e12) held", double(RealToMicroUnits(1e12)), 4294967295.0},
        {"RealToLogUnits(20.0)", double(RealToLogUnits(20.0)), 13010},
        {"RealToLogUnits(0) defined", double(RealToLogUnits(0.0)), 0},
        {"FloatToReal(RealToFloatBits(0.5))", FloatToReal(RealToFloatBits(0.5)), 0.5},
        {"RealToFloatBits(1.0)", double(RealToFloatBits(1.0)), double(0x3F800000u)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(WireEncodingTest, InversesGiveTheCodeBack)
{
    // Includes codes where code / 1000000 does not convert back (249 in double arithmetic).
    for (std::uint32_t code = 0; code <= 1000000; ++code)
        ASSERT_EQ(RealToMicroUnits(MicroUnitsToReal(code)), code) << code;
    EXPECT_EQ(RealToMicroUnits(249 / 1000000.0), 248u);
    for (int code = -32767; code <= 32512; ++code)
        ASSERT_EQ(RealToQ8(Q8ToReal(static_cast<std::int16_t>(code))), code) << code;
    // Above 127.0 every real encodes as 0x7FFF, so the codes between have no real: 0.0.
    EXPECT_EQ(Q8ToReal(32600), 0.0);
    EXPECT_EQ(RealToLogUnits(LogUnitsToReal(13010)), 13010);
    for (std::uint32_t code = 10000; code <= 50000; ++code)  // 10 Hz to 100 kHz
        ASSERT_EQ(RealToLogUnits(LogUnitsToReal(code)), code) << code;
}

TEST(WireEncodingTest, ByDataType)
{
    EXPECT_EQ(WireWidthCode(kWireSeconds), 2);
    EXPECT_EQ(WireWidthCode(kWireDecibels), 1);
    EXPECT_EQ(EncodeWireValue(kWireDecibels, -6.0), 0xFA00u);
    EXPECT_EQ(DecodeWireValue(kWireScalar, 0x7FFF, 0.0, 4.0), 4.0);
    EXPECT_EQ(EncodeWireValue(kWireInteger, -3.7), 0xFFFDu);
    EXPECT_EQ(DecodeWireValue(kWireInteger, 0xFFFD, 0, 0), -3.0);
    EXPECT_EQ(DecodeWireValue(kWireSeconds, 250000, 0, 0), 0.25);
}

ValueLaw LawOfType(std::int32_t type)
{
    ValueLaw law;
    law.SetLawType(type);
    return law;
}

TEST(ValueLawTest, WorkedPositionsAndValues)
{
    struct Case {
        const char* what;
        std::function<void(ValueLaw&)> act;
        std::int32_t type;
        double position, value;
    };
    const double kAny = std::nan("");
    const double freqEnd = std::log10(1000.0) / std::log10(std::pow(2.0, 0.05));
    const Case cases[] = {
        {"default SetPosition(0)", [](ValueLaw& l) { l.SetPosition(0); }, -1, 0, 127.5},
        {"default SetPosition(150)", [](ValueLaw& l) { l.SetPosition(150); }, -1, 100, 255},
        {"gain SetPosition(0.5)", [](ValueLaw& l) { l.SetPosition(0.5); }, kLawGain, kAny, -1.7e308},
        {"gain SetPosition(1000)", [](ValueLaw& l) { l.SetPosition(1000); }, kLawGain, kAny, 10},
        {"gain SetPosition(500.5)", [](ValueLaw& l) { l.SetPosition(500.5); }, kLawGain, kAny, -10},
        {"gain SetValue(off)", [](ValueLaw& l) { l.SetValue(-1.7e308); }, kLawGain, 0, -1.7e308},
        {"freq SetPosition(0)", [](ValueLaw& l) { l.SetPosition(0); }, kLawFreq, kAny, 20},
        {"freq SetPosition(20)", [](ValueLaw& l) { l.SetPosition(20); }, kLawFreq, kAny, 40},
        {"freq SetValue(40)", [](ValueLaw& l) { l.SetValue(40); }, kLawFreq, 20, kAny},
        {"freq SetValue(20000)", [](ValueLaw& l) { l.SetValue(20000); }, kLawFreq, freqEnd, kAny},
        {"ratio SetValue(inf)", [](ValueLaw& l) { l.SetValue(1.7e308); }, kLawRatio, 1000, 1.7e308},
        {"ratio SetPosition(999.5)", [](ValueLaw& l) { l.SetPosition(999.5); }, kLawRatio, kAny, 1.7e308},
        {"notch SetPosition(-19.995)", [](ValueLaw& l) { l.SetPosition(-19.995); }, kLawNotch, kAny, -1.7e307},
        {"notch SetPosition(-19.5)", [](ValueLaw& l) { l.SetPosition(-19.5); }, kLawNotch, kAny, 0},
        {"log SetValue(100)", [](ValueLaw& l) { l.SetValue(100); }, kLawLog, 0, kAny},
        {"log SetPosition(100)", [](ValueLaw& l) { l.SetPosition(100); }, kLawLog, kAny, 1000},
    };
    for (const Case& c : cases) {
        ValueLaw law = c.type < 0 ? ValueLaw() : LawOfType(c.type);
        c.act(law);
        if (!std::isnan(c.position)) {
            EXPECT_NEAR(law.GetPosition(), c.position, 1e-9) << c.what;
        }
        if (!std::isnan(c.value)) {
            EXPECT_NEAR(law.GetValue(), c.value, std::fabs(c.value) * 1e-12 + 1e-9) << c.what;
        }
    }
}

TEST(ValueLawTest, LimitsNarrowOrKeepTheDetent)
{
    ValueLaw cut = LawOfType(kLawGain);
    cut.SetLimits(-5, 5);
    double lo = 0, hi = 0;
    cut.GetLimitRange(lo, hi);
    EXPECT_EQ(cut.GetLawType(), kLawLinear);
    EXPECT_EQ(lo, -5);
    EXPECT_EQ(hi, 5);
    EXPECT_FALSE(cut.hasBottomDetent);

    ValueLaw kept = LawOfType(kLawGain);
    kept.SetLimits(-1.7e308, 5);
    EXPECT_EQ(kept.GetLawType(), kLawGain);
    EXPECT_TRUE(kept.hasBottomDetent);
    kept.GetValueRange(lo, hi);
    EXPECT_EQ(lo, -10);
    EXPECT_EQ(hi, 5);
}

TEST(ValueLawTest, SnapToStepLeavesDetentsAlone)
{
    ValueLaw law;
    law.SetStep(0.5);
    for (auto [in, out] : {std::pair{1.26, 1.5}, {-1.26, -1.5}, {-1.7e308, -1.7e308}, {1.7e306, 1.7e306}}) {
        law.value = in;
        law.SnapToStep();
        EXPECT_EQ(law.value, out) << in;
    }
}

struct Version1 : platform::ArchiveDocument {
    int GetFileVersion() const override { return 1; }
};

TEST(ValueLawTest, StoredFormRoundTripsAndOldFilesHaveNoStep)
{
    ValueLaw law = LawOfType(kLawFreq);
    law.SetStep(0.25);
    law.SetValue(440.0);
    platform::MemFile file;
    {
        platform::Archive out(file, platform::Archive::Mode::Store);
        law.Serialize(out);
        out.Close();
    }
    EXPECT_EQ(file.GetLength(), 4u + 6 * 8 + 2 * 4 + 8 * 8 + 2 * 4 + 2 * 8 + 4 + 8);
    file.SeekToBegin();
    ValueLaw back;
    {
        platform::Archive in(file, platform::Archive::Mode::Load);
        back.Serialize(in);
    }
    EXPECT_EQ(back.GetLawType(), kLawFreq);
    EXPECT_EQ(back.GetValue(), 440.0);
    EXPECT_EQ(back.GetPosition(), law.GetPosition());
    EXPECT_EQ(back.step, 0.25);

    file.SeekToBegin();
    Version1 v1;
    ValueLaw old;
    platform::Archive in(file, platform::Archive::Mode::Load, 4096, &v1);
    old.Serialize(in);
    EXPECT_FALSE(old.stepping);
}

}  // namespace
}  // namespace korvalin
