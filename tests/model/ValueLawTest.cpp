// Guards the law curves, detents, limits and the device encodings against drifting from their
// worked values: a wrong code here sends wrong settings to every device.
#include "model/ValueLaw.h"
#include "model/WireEncoding.h"
#include "platform/File.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korvalin {
namespace {

// Each row pairs a conversion with a hand-worked code. Q8 means 256 codes to the unit, cut toward
// zero: -0.5 gives -128, and 1.999 * 256 = 511.744 gives 511. Reals outside the range are held at
// its ends, and NaN becomes 0.
TEST(WireEncodingTest, WorkedValues)
{
    struct Case {
        const char* what;
        double got;
        double want;
    };
    // Codes are widened to double so that one table holds both directions; 16 and 32 bit integers
    // convert exactly. The two extreme Q8 codes are special: 0x8000 decodes to -1.7e308 rather
    // than -128, and the in-range decoder turns them into the given minimum and maximum. Log units
    // are 10000 to the decade, so 20.0 gives 10000 * log10(20) = 13010.3, cut to 13010.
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
    // The comparison is exact, with no tolerance: a code one step off must fail even though its
    // real value would be close.
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

// Decoding a code and encoding the result must give the same code. Otherwise a setting read from a
// device and written back unchanged would come out as a different one.
TEST(WireEncodingTest, InversesGiveTheCodeBack)
{
    // Includes codes where code / 1000000 does not convert back (249 in double arithmetic).
    for (std::uint32_t code = 0; code <= 1000000; ++code)
        ASSERT_EQ(RealToMicroUnits(MicroUnitsToReal(code)), code) << code;
    // In doubles 249 / 1000000.0 * 1000000 falls just below 249 and is cut to 248.
    // MicroUnitsToReal therefore cannot return the plain quotient; replacing it with a bare
    // division breaks the loop above.
    EXPECT_EQ(RealToMicroUnits(249 / 1000000.0), 248u);
    // The range leaves out -32768, which decodes to the -1.7e308 mark and not to a Q8 number, and
    // stops at 32512, which is 127.0 * 256.
    for (int code = -32767; code <= 32512; ++code)
        ASSERT_EQ(RealToQ8(Q8ToReal(static_cast<std::int16_t>(code))), code) << code;
    // Above 127.0 every real encodes as 0x7FFF, so the codes between have no real: 0.0.
    EXPECT_EQ(Q8ToReal(32600), 0.0);
    EXPECT_EQ(RealToLogUnits(LogUnitsToReal(13010)), 13010);
    // With 10000 units to the decade, 10000 is log10(10) and 50000 is log10(100000). Every code
    // between is tried, since rounding goes wrong at single codes and not over whole ranges.
    for (std::uint32_t code = 10000; code <= 50000; ++code)  // 10 Hz to 100 kHz
        ASSERT_EQ(RealToLogUnits(LogUnitsToReal(code)), code) << code;
}

// The data type picks the encoding, and the result comes back as an unsigned word.
TEST(WireEncodingTest, ByDataType)
{
    // -6.0 * 256 = -1536, which in 16 bits is 65536 - 1536 = 64000 = 0xFA00. The upper half stays
    // zero: the sign is not extended into it.
    EXPECT_EQ(EncodeWireValue(kWireDecibels, -6.0), 0xFA00u);
    EXPECT_EQ(EncodeWireValue(kWireSeconds, 0.5), 500000u);
    EXPECT_EQ(EncodeWireValue(kWireCoefficient, 1.0), 0x3F800000u);
    // The last two arguments are the value's range. The top scalar code stands for the maximum,
    // here 4.0, not for 32767 / 256.
    EXPECT_EQ(DecodeWireValue(kWireScalar, 0x7FFF, 0.0, 4.0), 4.0);
    // The fraction is cut toward zero, so -3.7 becomes -3, or 0xFFFD in 16 bits. Rounding down
    // would give -4 and 0xFFFC.
    EXPECT_EQ(EncodeWireValue(kWireInteger, -3.7), 0xFFFDu);
    // An integer reads back as the low 16 bits, unsigned.
    EXPECT_EQ(DecodeWireValue(kWireInteger, 0xFFFD, 0, 0), 65533.0);
    // Bit 16 is dropped and 0x8000 is left, read as 32768 and not as -32768.
    EXPECT_EQ(DecodeWireValue(kWireInteger, 0x18000, 0, 0), 32768.0);
    EXPECT_EQ(DecodeWireValue(kWireSeconds, 250000, 0, 0), 0.25);
}

// Gives a law that has only its type set, so the tests built on it depend on the range each type
// brings with it: 20 to 20000 for kLawFreq, for example.
ValueLaw LawOfType(std::int32_t type)
{
    ValueLaw law;
    law.SetLawType(type);
    return law;
}

// Sets either the position or the value and checks what the law makes of the other. It covers the
// curves, the clamping at the ends and the detents, which are positions at an end that stand for
// "off" or "infinite" and are held as huge values such as -1.7e308.
TEST(ValueLawTest, WorkedPositionsAndValues)
{
    struct Case {
        const char* what;
        std::function<void(ValueLaw&)> act;
        std::int32_t type;
        double position, value;
    };
    // NaN marks a column that the row does not check. It has to be tested with isnan, because NaN
    // compares unequal even to itself.
    const double kAny = std::nan("");
    // A frequency position is a factor of 2^0.05, so 20 positions double the value: 20 at position
    // 0, 40 at position 20. The end at 20000 is 1000 times the start, which is 20 * log2(1000),
    // about 199.3 positions.
    const double freqEnd = std::log10(1000.0) / std::log10(std::pow(2.0, 0.05));
    // A type of -1 asks for a law that never had SetLawType called. Rows such as gain 0.5 and
    // ratio 999.5 land between the detent and the curve's end, and must go to the detent's value
    // instead of one interpolated toward 1.7e308. For the notch, -19.995 is off while -19.5
    // already gives the curve's minimum, 0.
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
            // The tolerance has a relative part for the detent values: neighbouring doubles near
            // 1.7e308 lie far more than 1e-9 apart. The fixed 1e-9 serves values at or near zero,
            // where the relative part vanishes.
            EXPECT_NEAR(law.GetValue(), c.value, std::fabs(c.value) * 1e-12 + 1e-9) << c.what;
        }
    }
}

// A limit that shuts out the "off" value takes the bottom detent away, and the gain law becomes a
// linear one. A lower limit of -1.7e308 keeps "off" within reach, so type and detent stay and only
// the maximum moves.
TEST(ValueLawTest, LimitsNarrowOrKeepTheDetent)
{
    ValueLaw cut = LawOfType(kLawGain);
    cut.SetLimits(-5, 5);
    double lo = 0, hi = 0;
    cut.GetLimitRange(lo, hi);
    EXPECT_EQ(cut.GetLawType(), kLawLinear);
    EXPECT_EQ(lo, -5);
    EXPECT_EQ(hi, 5);
    EXPECT_FALSE(cut.Shape().hasBottomDetent);

    ValueLaw kept = LawOfType(kLawGain);
    kept.SetLimits(-1.7e308, 5);
    EXPECT_EQ(kept.GetLawType(), kLawGain);
    EXPECT_TRUE(kept.Shape().hasBottomDetent);
    // The value range is the curve's finite part, so its lower end is -10 even though the lower
    // limit is -1.7e308.
    kept.GetValueRange(lo, hi);
    EXPECT_EQ(lo, -10);
    EXPECT_EQ(hi, 5);
}

// A value goes to the nearest multiple of the step: 1.26 / 0.5 = 2.52 rounds to 3 and gives 1.5,
// and negative values mirror this. The huge detent values must pass through bit for bit, since the
// law recognises "off" and "infinite" by them.
TEST(ValueLawTest, SnapToStepLeavesDetentsAlone)
{
    ValueLaw law;
    law.SetStep(0.5);
    for (auto [in, out] : {std::pair{1.26, 1.5}, {-1.26, -1.5}, {-1.7e308, -1.7e308}, {1.7e306, 1.7e306}}) {
        // Written straight to the member, so that only SnapToStep acts on it; SetValue would first
        // hold the value to the law's limits.
        law.value = in;
        law.SnapToStep();
        EXPECT_EQ(law.value, out) << in;
    }
}

// Handed to an archive, this makes the law load as from a version 1 file, whose records end before
// the stepping flag and the step.
struct Version1 : platform::ArchiveDocument {
    int GetFileVersion() const override { return 1; }
};

// Pins the layout of the stored form as well as its content: changing the size or order of a field
// makes existing files unreadable.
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
    // The terms follow the order of the fields and come to 160 bytes. The last two, a 4 byte flag
    // and an 8 byte step, are the 12 bytes that version 1 lacks.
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
    EXPECT_EQ(back.Shape().step, 0.25);

    // The same bytes are read again, step included, but under a version 1 document. The version
    // alone must decide whether the step is read, not the bytes that happen to be left.
    file.SeekToBegin();
    Version1 v1;
    ValueLaw old;
    platform::Archive in(file, platform::Archive::Mode::Load, 4096, &v1);
    old.Serialize(in);
    EXPECT_FALSE(old.Shape().stepping);
}

// A law lying whole in the archive's buffer is read where it lies, one across the buffer's
// end field by field: both must give the same law, in files with and without the step.
TEST(ValueLawTest, ReadsTheSameWhereverTheArchivesBufferEnds)
{
    // Value, limits and step fit together: -2.5 is a multiple of 0.5 and lies within -8 to 5, so
    // neither snapping nor clamping alters it before it is stored.
    ValueLaw law = LawOfType(kLawGain);
    law.SetStep(0.5);
    law.SetLimits(-8, 5);
    law.SetValue(-2.5);
    platform::MemFile file;
    {
        platform::Archive out(file, platform::Archive::Mode::Store);
        law.Serialize(out);
        out.Close();
    }
    ASSERT_EQ(law.GetValue(), -2.5);
    const std::vector<std::uint8_t> record = file.Data();
    Version1 v1;
    // A null document stands for the current format here. The casts give both entries one type,
    // which the braced list needs for its element type to be deduced.
    for (platform::ArchiveDocument* document : {static_cast<platform::ArchiveDocument*>(nullptr), static_cast<platform::ArchiveDocument*>(&v1)}) {
        const std::size_t size = document ? record.size() - 12 : record.size();
        // The filler shifts the record by 0 to 69 bytes, more than the 64 given to the archive as
        // its buffer size, so that the buffer's end meets the record at different fields.
        for (std::size_t before = 0; before < 70; ++before) {
            std::vector<std::uint8_t> bytes(before, 0xEE);
            bytes.insert(bytes.end(), record.begin(), record.begin() + static_cast<std::ptrdiff_t>(size));
            bytes.push_back(0x5A);
            platform::MemFile in(bytes);
            platform::Archive ar(in, platform::Archive::Mode::Load, 64, document);
            std::vector<std::uint8_t> skipped(before);
            // The filler is read through the archive and not skipped in the file, so the record
            // starts in the midst of the buffer.
            ar.ReadExact(skipped.data(), before);
            ValueLaw back;
            back.Serialize(ar);
            EXPECT_EQ(back.GetValue(), law.GetValue()) << before;
            EXPECT_EQ(back.GetPosition(), law.GetPosition()) << before;
            // The version 1 record has the same bytes up to the step, so the law read from it may
            // differ only in having no step. Limits and range must still match.
            LawShape expected = law.Shape();
            if (document)
                expected.stepping = 0, expected.step = 0.0;
            EXPECT_TRUE(back.Shape().SameAs(expected)) << before << (document ? " without the step" : "");
            std::uint8_t next = 0;
            // The byte after the record shows that the load took exactly its length. A reader that
            // took 12 bytes too many from a version 1 record, or left some behind, would hand the
            // next object the wrong data.
            ar >> next;
            EXPECT_EQ(next, 0x5A) << before;
        }
    }
}

// A stored real that is not finite used to be taken as it stood: a NaN value reached the
// controls' pixel arithmetic, and never equalled itself in the notices that end on equality.
TEST(ValueLawTest, AStoredRealThatIsNotFiniteIsMendedOnLoad)
{
    ValueLaw law = LawOfType(kLawGain);
    law.SetValue(-2.5);
    platform::MemFile file;
    {
        platform::Archive out(file, platform::Archive::Mode::Store);
        law.Serialize(out);
        out.Close();
    }
    const std::vector<std::uint8_t> record = file.Data();
    const double nan = std::nan(""), inf = HUGE_VAL;
    // Every real of the stored form: lawType is 4 bytes, then six reals, two flags, eight
    // reals, two int32s, two reals, a flag and the step.
    std::vector<std::size_t> reals;
    // The offsets follow from the layout: six reals from 4 to 51, two flags up to 59, eight reals
    // from 60 to 123, two int32s up to 131, two reals from 132 to 147, a flag, and the step at 160
    // - 8 = 152. A new field in the stored form moves them.
    for (std::size_t i = 0; i < 6; ++i)
        reals.push_back(4 + 8 * i);
    for (std::size_t i = 0; i < 8; ++i)
        reals.push_back(60 + 8 * i);
    for (std::size_t i = 0; i < 2; ++i)
        reals.push_back(132 + 8 * i);
    reals.push_back(record.size() - 8);
    for (std::size_t at : reals)
        for (double damage : {nan, inf, -inf}) {
            std::vector<std::uint8_t> bytes = record;
            // Copied bytewise, because the offsets, 4 for one, are not aligned for a double.
            std::memcpy(bytes.data() + at, &damage, sizeof damage);
            platform::MemFile in(bytes);
            platform::Archive ar(in, platform::Archive::Mode::Load);
            ValueLaw back;
            // Serialize returns true when it had to mend something, so a caller can tell a damaged
            // record from a sound one.
            EXPECT_TRUE(back.Serialize(ar)) << at << " " << damage;
            EXPECT_TRUE(std::isfinite(back.GetValue())) << at << " " << damage;
            EXPECT_TRUE(std::isfinite(back.GetPosition())) << at << " " << damage;
            // A finite value after loading is not enough: a NaN left in a range or limit would
            // show only when the next value is clamped against it. 1e308 is finite itself, but
            // merely doubling it overflows to infinity.
            for (const double v : {nan, inf, -inf, 1e308}) {
                back.SetValue(v);
                EXPECT_TRUE(std::isfinite(back.GetValue())) << at << " " << v;
                EXPECT_TRUE(std::isfinite(back.GetPosition())) << at << " " << v;
            }
        }
    // The undamaged record is the counterpart: it must report no mending and keep its value, or
    // every load would look like a repair.
    platform::MemFile in(record);
    platform::Archive ar(in, platform::Archive::Mode::Load);
    ValueLaw sound;
    EXPECT_FALSE(sound.Serialize(ar));
    EXPECT_EQ(sound.GetValue(), -2.5);
}

// The detents lie one position beyond the curve's end, so the exact end of the range and the
// detent must stay distinct: a threshold of 255 sits at 999, and only values above it go to 1000
// and read as off.
TEST(ValueLawTest, ThresholdReleaseAndGainLinearLawsAndExactEnds)
{
    struct Case {
        const char* what;
        std::int32_t type;
        std::function<void(ValueLaw&)> act;
        double position, value;
    };
    const double kAny = std::nan("");
    // Threshold and release run over positions 0 to 999, so 499.5 is the middle of 0 to 255, or
    // 127.5. Gain-linear has its detent at the bottom and runs from 1 to 1000: 500.5 is the middle
    // of -60 to 10, or -25. Each law has its own mark, 1.7e307 for the threshold and 1.7e306 for
    // the release.
    const Case cases[] = {
        {"threshold top end is off", kLawThreshold, [](ValueLaw& l) { l.SetPosition(1000); }, 1000, 1.7e307},
        {"threshold curve", kLawThreshold, [](ValueLaw& l) { l.SetPosition(499.5); }, kAny, 127.5},
        {"threshold exact maximum", kLawThreshold, [](ValueLaw& l) { l.SetValue(255); }, 999, 255},
        {"threshold above maximum", kLawThreshold, [](ValueLaw& l) { l.SetValue(300); }, 1000, 1.7e307},
        {"release top end is infinite", kLawRelease, [](ValueLaw& l) { l.SetPosition(1000); }, kAny, 1.7e306},
        {"release curve", kLawRelease, [](ValueLaw& l) { l.SetValue(127.5); }, 499.5, 127.5},
        {"gain-linear curve", kLawGainLinear, [](ValueLaw& l) { l.SetPosition(500.5); }, kAny, -25},
        {"gain-linear top", kLawGainLinear, [](ValueLaw& l) { l.SetPosition(1000); }, kAny, 10},
        {"gain-linear bottom is off", kLawGainLinear, [](ValueLaw& l) { l.SetPosition(0.5); }, kAny, -1.7e308},
        {"gain-linear value", kLawGainLinear, [](ValueLaw& l) { l.SetValue(-25); }, 500.5, -25},
        {"gain-linear below minimum", kLawGainLinear, [](ValueLaw& l) { l.SetValue(-61); }, 0, -1.7e308},
        {"ratio exact maximum is not infinite", kLawRatio, [](ValueLaw& l) { l.SetValue(255); }, 999, 255},
        {"notch exact minimum is not off", kLawNotch, [](ValueLaw& l) { l.SetValue(0); }, -19, 0},
    };
    for (const Case& c : cases) {
        ValueLaw law = LawOfType(c.type);
        c.act(law);
        if (!std::isnan(c.position)) {
            EXPECT_NEAR(law.GetPosition(), c.position, 1e-9) << c.what;
        }
        EXPECT_NEAR(law.GetValue(), c.value, std::fabs(c.value) * 1e-12 + 1e-9) << c.what;
    }
}

// SetValueRange sets the curve's ends and also the limits. For a law with a detent, the limit on
// that side reaches out to the detent's mark, so that "off" or "infinite" can still be set.
TEST(ValueLawTest, ValueRangeSetsTheLimitsByLawType)
{
    struct Case {
        std::int32_t type;
        double min, max;
        double valueMin, valueMax, limitMin, limitMax;
    };
    // Some laws correct the minimum they are given: the log law raises -1 to 0.01, as a logarithm
    // needs a positive start, and the frequency law raises 5 to 20. The notch differs from the
    // other detent laws: its limits stay at -12 and 12.
    const Case cases[] = {
        {kLawLinear, 1, 2, 1, 2, 1, 2},
        {kLawLog, -1, 100, 0.01, 100, 0.01, 100},
        {kLawFreq, 5, 30000, 20, 30000, 20, 30000},
        {kLawGain, -20, 12, -20, 12, -1.7e308, 12},
        {kLawGainLinear, -50, 5, -50, 5, -1.7e308, 5},
        {kLawThreshold, -40, 0, -40, 0, -40, 1.7e307},
        {kLawRatio, 2, 20, 2, 20, 2, 1.7e308},
        {kLawRelease, 0.01, 5, 0.01, 5, 0.01, 1.7e306},
        {kLawNotch, -12, 12, -12, 12, -12, 12},
    };
    for (const Case& c : cases) {
        ValueLaw law = LawOfType(c.type);
        law.SetValueRange(c.min, c.max);
        double lo = 0, hi = 0;
        law.GetValueRange(lo, hi);
        EXPECT_EQ(lo, c.valueMin) << LawTypeName(c.type);
        EXPECT_EQ(hi, c.valueMax) << LawTypeName(c.type);
        law.GetLimitRange(lo, hi);
        EXPECT_EQ(lo, c.limitMin) << LawTypeName(c.type);
        EXPECT_EQ(hi, c.limitMax) << LawTypeName(c.type);
    }
}

// Moving through the gap between curve and detent ends on the side one is heading for: from 999.5,
// up gives 1000 and down gives 999. Despite its name the method handles the bottom gap too, as the
// gain rows show. Positions outside a gap, and laws without a detent, are left alone.
TEST(ValueLawTest, StepsIntoTheDetentsOnlyInTheirDirection)
{
    struct Case {
        std::int32_t type;
        double position;
        int direction;
        double after;
    };
    const Case cases[] = {
        {kLawRatio, 999.5, 1, 1000}, {kLawRatio, 999.5, -1, 999}, {kLawRatio, 500, 1, 500},
        {kLawGain, 0.5, -1, 0},      {kLawGain, 0.5, 1, 1},       {kLawLinear, 99.5, 1, 99.5},
    };
    for (const Case& c : cases) {
        ValueLaw law = LawOfType(c.type);
        // ApplyTopDetent changes the position in place, so it gets a copy.
        double p = c.position;
        law.ApplyTopDetent(p, c.direction);
        EXPECT_EQ(p, c.after) << LawTypeName(c.type) << " " << c.position << " " << c.direction;
    }
}

TEST(ValueLawTest, SetLawEndsAsTheFourSettingsInTurn)
{
    // A value bound to its method sets its whole law at once; it must end exactly where the
    // settings one by one end, from a fresh law and from a limited one being rebound.
    struct Case {
        std::int32_t type;
        double min, max, value, step;
        bool limited;
    };
    // Three values lie outside their range on purpose: -70 under -60, 5 over 0 and -30 under -12.
    // They show that SetLaw clamps and finds detents just as SetValue does after SetValueRange.
    const Case cases[] = {
        {kLawLinear, -10, 10, 3, 0.5, false}, {kLawLog, 20, 2000, 440, 0, false},
        {kLawFreq, 20, 20000, 1000, 0, true}, {kLawGain, -20, 12, -6, 0.5, false},
        {kLawGainLinear, -60, 10, -70, 0, true}, {kLawThreshold, -40, 0, 5, 1, false},
        {kLawRatio, 1, 20, 4, 0, true},       {kLawRelease, 0.01, 5, 0.3, 0, false},
        {kLawNotch, -12, 12, -30, 0.25, true},
    };
    for (const Case& c : cases) {
        ValueLaw start = LawOfType(kLawFreq);
        if (c.limited)
            start.SetLimits(100, 1000);
        ValueLaw stepwise = start;
        stepwise.SetLawType(c.type);
        stepwise.SetValueRange(c.min, c.max);
        stepwise.SetValue(c.value);
        // A step of 0 in SetLaw means that no step is given, so the sequence it is compared with
        // leaves SetStep out.
        if (c.step != 0.0)
            stepwise.SetStep(c.step);
        ValueLaw atOnce = start;
        atOnce.SetLaw(c.type, c.min, c.max, c.value, c.step);
        EXPECT_TRUE(atOnce.Shape().SameAs(stepwise.Shape())) << LawTypeName(c.type);
        EXPECT_EQ(atOnce.GetValue(), stepwise.GetValue()) << LawTypeName(c.type);
        EXPECT_EQ(atOnce.GetPosition(), stepwise.GetPosition()) << LawTypeName(c.type);
    }
}

/// What ApplyMethodLaw must come to: the settings in turn, keeping the law's value and, when it
/// was limited, its limits.
void TakeMethodLawInTurn(ValueLaw& law, std::int32_t type, double min, double max, double step)
{
    // Value and limits are read before anything is set, because the calls below overwrite them.
    const bool limited = law.Shape().limited != 0;
    double limitMin = 0, limitMax = 0;
    law.GetLimitRange(limitMin, limitMax);
    const double value = law.GetValue();
    // The order matters. The value is set after type and range so that it is clamped and placed by
    // the new law, and the old limits come last because SetValueRange sets limits of its own.
    law.SetLawType(type);
    law.SetValueRange(min, max);
    law.SetValue(value);
    law.SetStep(step);
    if (limited)
        law.SetLimits(limitMin, limitMax);
}

TEST(ValueLawTest, ApplyMethodLawEndsAsTheSettingsInTurnKeepingValueAndLimits)
{
    // A value read from a file takes its method's law again keeping its value and, when it was
    // limited, its limits; in one step it must end exactly where the settings in turn end,
    // whatever the law it was read with (an unknown type and values at the detents included).
    struct Case {
        std::int32_t fromType;
        double value;
        bool limited;
        std::int32_t type;
        double min, max, step;
    };
    // Type 12 is no known law. A gain of -100 and notch values of -30 and -1000 lie under their
    // curves, so they start at a detent or, where the law is limited, at the limit.
    const Case cases[] = {
        {kLawFreq, 1000, false, kLawLinear, -10, 10, 0.5},   {kLawFreq, 400, true, kLawFreq, 20, 20000, 0},
        {kLawGain, -100, false, kLawGain, -20, 12, 0.5},     {kLawGain, 5, true, kLawGainLinear, -60, 10, 0},
        {kLawLinear, 300, false, kLawThreshold, -40, 0, 1},  {kLawRatio, 4, true, kLawRatio, 1, 20, 0},
        {kLawLog, 30, false, kLawRelease, 0.01, 5, 0},       {kLawNotch, -30, true, kLawNotch, -12, 12, 0.25},
        {kLawLog, 440, true, kLawLog, 20, 2000, 0},          {kLawLinear, 7, false, 12, 0, 100, 1},
        {kLawNotch, -1000, false, 12, -5, 5, 0},
    };
    for (const Case& c : cases) {
        ValueLaw start = LawOfType(c.fromType);
        // The limits lie one unit inside the range at both ends, so they really narrow it, and a
        // detent there is cut off before the method's law is applied.
        if (c.limited)
            start.SetLimits(start.Shape().valueMin + 1, start.Shape().valueMax - 1);
        start.SetValue(c.value);
        ValueLaw stepwise = start;
        TakeMethodLawInTurn(stepwise, c.type, c.min, c.max, c.step);
        ValueLaw atOnce = start;
        atOnce.ApplyMethodLaw(c.type, c.min, c.max, c.step);
        EXPECT_TRUE(atOnce.Shape().SameAs(stepwise.Shape())) << c.fromType << " to " << c.type;
        // Equal shapes are kept once, so the addresses must agree too. A shape that is merely
        // equal but held apart would pass the check above and fail here.
        EXPECT_EQ(&atOnce.Shape(), &stepwise.Shape()) << c.fromType << " to " << c.type;
        EXPECT_EQ(atOnce.GetValue(), stepwise.GetValue()) << c.fromType << " to " << c.type;
        EXPECT_EQ(atOnce.GetPosition(), stepwise.GetPosition()) << c.fromType << " to " << c.type;
        // A law that has its method's law already stays as it is.
        ValueLaw again = atOnce;
        // Applying the same law a second time must change nothing, both to the law set at once and
        // to the one set in turn.
        again.ApplyMethodLaw(c.type, c.min, c.max, c.step);
        stepwise.ApplyMethodLaw(c.type, c.min, c.max, c.step);
        EXPECT_EQ(&again.Shape(), &stepwise.Shape()) << c.fromType << " to " << c.type;
        EXPECT_EQ(again.GetValue(), stepwise.GetValue()) << c.fromType << " to " << c.type;
    }
}

TEST(ValueLawTest, LawsTakingOneMethodsLawInTurnEachEndAsTheirOwnSettingsInTurn)
{
    // Laws that already have their method's law take it again one after another, as a design's
    // values do when it is opened; each differs from one before it in one thing only (value,
    // limits, position, step or law), and each must end where the settings in turn end for it.
    struct Case {
        std::int32_t type;
        double min, max, step, value;
        bool limited;
        double position;  ///< set when not NaN: an unknown law type keeps its position
    };
    const double kept = std::nan("");
    // Neighbouring rows are near twins: the first four share type and range and differ in value,
    // limits or step, and the two rows of type 12 differ only in position, 17 against 42. A result
    // carried over from one law to the next would show here.
    const Case cases[] = {
        {kLawGain, -20, 12, 0.5, 0, false, kept},    {kLawGain, -20, 12, 0.5, 3, false, kept},
        {kLawGain, -20, 12, 0.5, 0, true, kept},     {kLawGain, -20, 12, 0.25, 0, false, kept},
        {kLawGainLinear, -20, 12, 0.5, 0, false, kept}, {12, 0, 100, 1, 5, false, 17},
        {12, 0, 100, 1, 5, false, 42},               {kLawFreq, 20, 20000, 0, 1000, false, kept},
        {kLawFreq, 20, 20000, 0, 1000, true, kept},  {kLawNotch, -19, 19, 0.1, -1000, false, kept},
    };
    // The second round meets each law again after all the others have been applied, and has the
    // first row follow the last.
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases) {
            ValueLaw start;
            start.SetLaw(c.type, c.min, c.max, c.value, c.step);
            if (c.limited)
                start.SetLimits(start.Shape().valueMin + 1, start.Shape().valueMax - 1);
            // A copy takes the value, not the position.
            ValueLaw stepwise = start;
            if (!std::isnan(c.position))
                stepwise.position = c.position;
            TakeMethodLawInTurn(stepwise, c.type, c.min, c.max, c.step);
            ValueLaw atOnce = start;
            if (!std::isnan(c.position))
                atOnce.position = c.position;
            atOnce.ApplyMethodLaw(c.type, c.min, c.max, c.step);
            // LawTypeName gives null for the unknown type, and a std::string must not be built
            // from null.
            const std::string what = std::string(LawTypeName(c.type) ? LawTypeName(c.type) : "unknown") + " at " +
                                     std::to_string(c.value) + ", round " + std::to_string(round);
            EXPECT_EQ(&atOnce.Shape(), &stepwise.Shape()) << what;
            EXPECT_EQ(atOnce.GetValue(), stepwise.GetValue()) << what;
            EXPECT_EQ(atOnce.GetPosition(), stepwise.GetPosition()) << what;
        }
}

// A limited law also keeps the range it had before it was limited. This allows limits to be
// widened again later, and is why that range has to survive a change of type and the stored form.
TEST(ValueLawTest, LimitsSurviveASecondLimitANewTypeAndTheStoredForm)
{
    ValueLaw twice;
    twice.SetLimits(10, 100);
    twice.SetLimits(20, 200);  // narrowed from the original range, not from the first limits
    double lo = 0, hi = 0;
    twice.GetLimitRange(lo, hi);
    EXPECT_EQ(lo, 20);
    EXPECT_EQ(hi, 200);

    ValueLaw retyped = LawOfType(kLawFreq);
    retyped.SetLimits(100, 1000);
    retyped.SetLawType(kLawFreq);
    retyped.GetLimitRange(lo, hi);
    EXPECT_EQ(lo, 100) << "a new law type keeps the limits";
    EXPECT_EQ(hi, 1000);

    platform::MemFile file;
    {
        platform::Archive out(file, platform::Archive::Mode::Store);
        retyped.Serialize(out);
        out.Close();
    }
    file.SeekToBegin();
    ValueLaw back;
    platform::Archive in(file, platform::Archive::Mode::Load);
    back.Serialize(in);
    EXPECT_TRUE(back.Shape().limited);
    back.GetLimitRange(lo, hi);
    EXPECT_EQ(lo, 100);
    EXPECT_EQ(hi, 1000);
    // Both ends go beyond the stored limits of 100 and 1000. This works only if the original range
    // was stored and read back with them.
    back.SetLimits(50, 20000);  // still bounded by the range before the first limits
    back.GetLimitRange(lo, hi);
    EXPECT_EQ(lo, 50);
    EXPECT_EQ(hi, 20000);
    back.SetValue(30000);
    EXPECT_EQ(back.GetValue(), 20000);
}

TEST(ValueLawTest, CopiesKeepStepAndPosition)
{
    ValueLaw law = LawOfType(kLawFreq);
    law.SetStep(0.25);
    law.SetValue(440.0);
    ValueLaw assigned;
    // Assignment and copy construction are separate operations, so each gets its own copy to
    // check.
    assigned = law;
    const ValueLaw constructed(law);
    for (const ValueLaw* copy : {static_cast<const ValueLaw*>(&assigned), &constructed}) {
        EXPECT_TRUE(copy->Shape().stepping);
        EXPECT_EQ(copy->Shape().step, 0.25);
        EXPECT_EQ(copy->GetValue(), 440.0);
        EXPECT_NEAR(copy->GetPosition(), law.GetPosition(), 1e-9);
        EXPECT_EQ(copy->GetLawType(), kLawFreq);
    }
    ValueLaw off = LawOfType(kLawGain);
    // Position 0 is the "off" detent. A copy that finds its position from the value must lead
    // -1.7e308 back to exactly 0, not to the curve's start at 1.
    off.SetPosition(0);
    ValueLaw offCopy;
    offCopy = off;
    EXPECT_EQ(offCopy.GetValue(), -1.7e308);
    EXPECT_EQ(offCopy.GetPosition(), 0);
}

// Laws hold references to shared, counted shapes and keep only value and position themselves.
// Setting limits on one law must therefore move it to another shape and never write into the
// shared one.
TEST(ValueLawTest, LawsOfOneShapeShareItAndAChangeTouchesOnlyItsOwnLaw)
{
    // Other laws may be holding shapes already, so the count is compared with its starting value
    // and not with zero.
    const std::size_t keptBefore = LawShapeRef::KeptCount();
    {
        ValueLaw a = LawOfType(kLawGain);
        ValueLaw b = LawOfType(kLawGain);
        a.SetValue(3.0);
        b.SetValue(-4.0);
        EXPECT_EQ(&a.Shape(), &b.Shape()) << "equal shapes are kept once";
        EXPECT_EQ(a.GetValue(), 3.0) << "the value is each law's own";
        EXPECT_EQ(b.GetValue(), -4.0);

        b.SetLimits(-5, 5);
        EXPECT_NE(&a.Shape(), &b.Shape());
        double lo = 0, hi = 0;
        a.GetLimitRange(lo, hi);
        EXPECT_EQ(lo, -1.7e308) << "limiting one law leaves the other as it was";
        EXPECT_EQ(hi, 10);
        EXPECT_EQ(a.GetValue(), 3.0);

        // Shapes apart only in the sign of a zero are stored apart, so they are kept apart.
        ValueLaw plus, minus;
        // 0.0 and -0.0 compare equal, so a lookup by == would merge these two shapes and lose the
        // sign in the stored bytes. Only signbit can tell them apart.
        plus.SetValueRange(0.0, 10.0);
        minus.SetValueRange(-0.0, 10.0);
        EXPECT_NE(&plus.Shape(), &minus.Shape());
        EXPECT_TRUE(std::signbit(minus.Shape().valueMin));
    }
    EXPECT_EQ(LawShapeRef::KeptCount(), keptBefore) << "a shape goes with its last law";
}

// A reference copied or moved counts its hold on the shape once: one too few and the shape
// goes while a law still reads it, one too many and it never goes.
TEST(ValueLawTest, ShapeReferencesCopiedOrMovedHoldTheShapeOnceEach)
{
    const std::size_t keptBefore = LawShapeRef::KeptCount();
    LawShape shape;
    // An unusual maximum makes this a shape that nobody else holds, so the count must rise by
    // exactly one.
    shape.valueMax = 1234.5;
    {
        // Kept on the heap so that the first reference can be destroyed before the copy and the
        // moved one.
        auto first = std::make_unique<LawShapeRef>(shape);
        ASSERT_EQ(LawShapeRef::KeptCount(), keptBefore + 1);
        const LawShapeRef copied(*first);
        LawShapeRef moved(std::move(*first));
        EXPECT_EQ(&*moved, &*copied);
        // A moved-from reference is never empty: it refers to the default shape and can still be
        // read and destroyed.
        EXPECT_EQ(first->operator->()->valueMax, LawShape{}.valueMax) << "the moved-from reference holds the default";
        first.reset();
        EXPECT_EQ(LawShapeRef::KeptCount(), keptBefore + 1) << "still held by the copy and the moved one";
        {
            // A copy that comes and goes must give back exactly the hold it took; the line after
            // this block reads the shape once more to prove it.
            const LawShapeRef other(copied);
            EXPECT_EQ(other->valueMax, 1234.5);
        }
        EXPECT_EQ(copied->valueMax, 1234.5);
    }
    EXPECT_EQ(LawShapeRef::KeptCount(), keptBefore) << "gone with its last reference";
}

// Laws read while a reading lives find their shapes among those it keeps at hand: the shape
// each finds must be the one kept for every law, and what it kept goes with it.
TEST(ValueLawTest, LawsReadTogetherShareTheShapesOfAllLaws)
{
    // Serialize both loads and stores, so it runs on a copy and leaves the caller's law untouched.
    auto stored = [](const ValueLaw& law) {
        platform::MemFile file;
        platform::Archive out(file, platform::Archive::Mode::Store);
        ValueLaw copy = law;
        copy.Serialize(out);
        out.Close();
        return file.Data();
    };
    auto read = [](const std::vector<std::uint8_t>& bytes) {
        platform::MemFile file(bytes);
        platform::Archive in(file, platform::Archive::Mode::Load);
        ValueLaw law;
        law.Serialize(in);
        return law;
    };
    const std::size_t keptBefore = LawShapeRef::KeptCount();
    ValueLaw gain = LawOfType(kLawGain);
    ValueLaw plus, minus;
    plus.SetValueRange(0.0, 10.0);
    minus.SetValueRange(-0.0, 10.0);
    const auto gainBytes = stored(gain), plusBytes = stored(plus), minusBytes = stored(minus);
    ValueLaw limited = LawOfType(kLawFreq);
    limited.SetLimits(100, 1000);
    const auto limitedBytes = stored(limited);
    // Lets go of the limited shape, which now exists only as stored bytes. Reading it must create
    // it anew, and that is the one extra shape counted below.
    limited = ValueLaw();
    const std::size_t keptOutside = LawShapeRef::KeptCount();
    {
        // Declared outside the reading's scope, so the laws outlive it and must hold their shapes
        // by themselves afterwards.
        std::vector<ValueLaw> laws;
        {
            // The object is never used by name; its lifetime alone marks the stretch in which
            // shapes are kept at hand.
            const LawShapeReading reading;
            // Each round adds five laws, so the second repeats the first at an offset of five: 0,
            // 4, 5 and 9 are gain, 1 and 6 plus, 2 and 7 minus, 3 and 8 limited. The default law
            // follows at 10.
            for (int round = 0; round < 2; ++round)
                for (const auto* bytes : {&gainBytes, &plusBytes, &minusBytes, &limitedBytes, &gainBytes})
                    laws.push_back(read(*bytes));
            laws.push_back(read(stored(ValueLaw())));
            EXPECT_EQ(LawShapeRef::KeptCount(), keptOutside + 1) << "the limited shape, kept by the reading";
            EXPECT_EQ(&laws[0].Shape(), &gain.Shape()) << "the shape of the law outside";
            EXPECT_EQ(&laws[5].Shape(), &gain.Shape());
            EXPECT_EQ(&laws[1].Shape(), &plus.Shape());
            EXPECT_EQ(&laws[7].Shape(), &minus.Shape()) << "a zero's sign keeps shapes apart";
            EXPECT_NE(&laws[1].Shape(), &laws[2].Shape());
            EXPECT_EQ(&laws[3].Shape(), &laws[8].Shape());
            EXPECT_EQ(&laws.back().Shape(), &ValueLaw().Shape());
        }
        EXPECT_EQ(LawShapeRef::KeptCount(), keptOutside + 1) << "held by the laws read";
        EXPECT_EQ(laws[3].Shape().limitMin, 100);
    }
    EXPECT_EQ(LawShapeRef::KeptCount(), keptOutside) << "a shape goes with its last law";
    // Gives up the shapes held outside the reading as well, so the count must return to where the
    // test began.
    gain = plus = minus = ValueLaw();
    EXPECT_EQ(LawShapeRef::KeptCount(), keptBefore);
}

}  // namespace
}  // namespace korvalin
