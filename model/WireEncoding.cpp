/*
 * Turns real values into the 16-bit or 32-bit codes exchanged with a device, and back.
 * EncodeWireValue and DecodeWireValue pick the conversion by data type. Encoding truncates, so
 * many reals share one code; the Q8, micro-unit and log decoders therefore try the arithmetic
 * inverse first, encode the result again to check it, and fall back on Bisect when the codes
 * differ. No state is kept between calls.
 */
#include "model/WireEncoding.h"
#include "platform/NumberCast.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korvalin {

namespace {
// Truncates toward zero into [lo, hi]; NaN gives 0. Converting an out-of-range real to an
// integer is undefined behaviour, so every conversion goes through here.
std::int64_t TruncateInto(double x, std::int64_t lo, std::int64_t hi)
{
    return std::clamp(platform::TruncateTo<std::int64_t>(x), lo, hi);
}

// Bisection for a real whose forward conversion gives `code`; `less(a, b)` orders codes.
template <class Forward, class Code, class Less>
double Bisect(Forward forward, Code code, double lo, double hi, Less less)
{
    // Needs a forward conversion that does not decrease over [lo, hi] in the order of `less`,
    // since a step drops the half that cannot hold the code. The loop count bounds the search for
    // a code that no real gives, which ends in 0.0.
    for (int i = 0; i < 65535; ++i) {
        double mid = (lo + hi) / 2.0;
        Code c = forward(mid);
        if (c == code)
            return mid;
        if (less(c, code))
            lo = mid;
        else
            hi = mid;
        if (mid == lo && mid == hi)
            break;  // the interval cannot shrink further: no real gives the code
    }
    return 0.0;
}
}  // namespace

std::uint32_t RealToFloatBits(double x)
{
    float f = static_cast<float>(x);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

double FloatToReal(std::uint32_t bits)
{
    float f = 0.0f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

std::uint32_t RealToMicroUnits(double x)
{
    return static_cast<std::uint32_t>(TruncateInto(x * 1000000.0, -2147483648LL, 4294967295LL));
}

std::uint16_t RealToLogUnits(double x)
{
    // Zero and negative input has no finite logarithm and is taken as minus infinity, which is
    // then held to -2147483648; its low 16 bits are 0, the same code as for 1.0. An input of 1000
    // gives 30000.
    double l = x > 0.0 ? std::log10(x) * 10000.0 : -HUGE_VAL;
    return static_cast<std::uint16_t>(TruncateInto(l, -2147483648LL, 2147483647LL) & 0xFFFF);
}

std::int16_t RealToQ8(double x)
{
    if (x < -128.0)
        return static_cast<std::int16_t>(-32768);
    if (x > 127.0)
        return 0x7FFF;
    // -128 itself also gives 0x8000, as -128 × 256 is -32768; 1.5 gives 384 and -0.001 gives 0.
    return static_cast<std::int16_t>(TruncateInto(x * 256.0, -32768LL, 32767LL));
}

double Q8ToReal(std::int16_t code)
{
    if (code == -32768)
        return kQ8Off;
    double direct = code / 256.0;
    if (RealToQ8(direct) == code)
        return direct;
    // Codes 0x7F01 to 0x7FFE end here with 0.0: they stand for values above 127, and RealToQ8
    // turns all of those into 0x7FFF.
    return Bisect(RealToQ8, code, -300.0, 300.0, [](std::int16_t a, std::int16_t b) { return a < b; });
}

double Q8ToRealInRange(std::int16_t code, double min, double max)
{
    if (code == -32768)
        return min;
    if (code == 0x7FFF)
        return max;
    return Q8ToReal(code);
}

double MicroUnitsToReal(std::uint32_t code)
{
    double direct = code / 1000000.0;
    if (RealToMicroUnits(direct) == code)
        return direct;
    // The product in RealToMicroUnits can round to just below the code and be truncated to one
    // less; the search then finds a slightly larger real. The upper bound is the largest 32-bit
    // code divided by 1000000.
    return Bisect(RealToMicroUnits, code, 0.0, 4294.967295, [](std::uint32_t a, std::uint32_t b) { return a < b; });
}

double LogUnitsToReal(std::uint32_t code)
{
    auto c = static_cast<std::uint16_t>(code & 0xFFFF);
    double direct = std::pow(10.0, c / 10000.0);
    if (RealToLogUnits(direct) == c)
        return direct;
    return Bisect(RealToLogUnits, c, 0.0, 100000.0, [](std::uint16_t a, std::uint16_t b) { return a < b; });
}

int ConvertPacketValue(double real, int dataType, std::uint16_t& code16, std::uint32_t& code32)
{
    switch (dataType) {
    case kWireDecibels:
    case kWireScalar:
        code16 = static_cast<std::uint16_t>(RealToQ8(real));
        return 1;
    case kWireSeconds:
        code32 = RealToMicroUnits(real);
        return 2;
    case kWireHertz:
        code16 = RealToLogUnits(real);
        return 1;
    case kWireCoefficient:
        code32 = RealToFloatBits(real);
        return 2;
    case kWireInteger:
        code16 = static_cast<std::uint16_t>(TruncateInto(real, -32768LL, 32767LL));
        return 1;
    default:
        return -1;
    }
}

std::uint32_t EncodeWireValue(int dataType, double value)
{
    std::uint16_t code16 = 0;
    std::uint32_t code32 = 0;
    switch (ConvertPacketValue(value, dataType, code16, code32)) {
    case 1:
        return code16;
    case 2:
        return code32;
    default:
        return static_cast<std::uint16_t>(TruncateInto(value, -32768LL, 32767LL));
    }
}

double DecodeWireValue(int dataType, std::uint32_t code, double limitMin, double limitMax)
{
    auto q8 = static_cast<std::int16_t>(static_cast<std::uint16_t>(code));
    switch (dataType) {
    case kWireDecibels:
        return Q8ToReal(q8);
    case kWireScalar:
        return Q8ToRealInRange(q8, limitMin, limitMax);
    case kWireSeconds:
        return MicroUnitsToReal(code);
    case kWireHertz:
        return LogUnitsToReal(code);
    case kWireCoefficient:
        return FloatToReal(code);
    case kWireInteger:
        return code & 0xFFFF;  // a count or an index: never negative on the wire
    default:
        // Signed, to match the truncation EncodeWireValue applies to such types: 0xFFFF gives -1.
        return q8;
    }
}

}  // namespace korvalin
