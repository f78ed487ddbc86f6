#pragma once

#include <cstdint>

namespace korvalin {

/// Data types of continuous values, which decide how a value travels to and from a device.
enum WireDataType : int {
    kWireDecibels = 128,     ///< 16-bit Q8.8
    kWireSeconds = 129,      ///< 32-bit microseconds
    kWireHertz = 130,        ///< 16-bit log10 × 10000
    kWireScalar = 131,       ///< 16-bit Q8.8, read back within the law's limit range
    kWireCoefficient = 132,  ///< 32-bit IEEE single
    kWireInteger = 133,      ///< 16-bit integer
};

/// The decoded form of the "off" code 0x8000.
inline constexpr double kQ8Off = -1.7e308;

std::uint32_t RealToFloatBits(double x);
double FloatToReal(std::uint32_t bits);
/// x × 1000000 truncated toward zero, as a 32-bit number (held to the 32-bit range).
std::uint32_t RealToMicroUnits(double x);
/// log10(x) × 10000 truncated toward zero; only the low 16 bits travel.
std::uint16_t RealToLogUnits(double x);
/// 0x8000 below -128, 0x7FFF above 127, else x × 256 truncated toward zero.
std::int16_t RealToQ8(double x);

/// The inverses: the direct inverse when the forward conversion gives the code back, else a
/// real found by bisection whose forward conversion gives it, else 0.0.
double Q8ToReal(std::int16_t code);
double Q8ToRealInRange(std::int16_t code, double min, double max);
double MicroUnitsToReal(std::uint32_t code);
double LogUnitsToReal(std::uint32_t code);

/// The device encoding of a real for a value packet: 1 when a 16-bit code was produced, 2 when
/// a 32-bit one was, -1 for a data type without an encoding, which produces nothing.
int ConvertPacketValue(double real, int dataType, std::uint16_t& code16, std::uint32_t& code32);
/// The code sent to a device for a continuous value of that data type (truncated to 16 bits
/// for a data type without an encoding).
std::uint32_t EncodeWireValue(int dataType, double value);
/// The real a device's code stands for; limits are the law's limit range (scalars only).
double DecodeWireValue(int dataType, std::uint32_t code, double limitMin, double limitMax);

}  // namespace korvalin
