#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvalin {

class cParamList;

/// @brief Reads one evaluation line of a test ("param3[0] & 0xF0 >> 4 = 2 ::TERMINATE") up to
/// the end of its comparison and tells whether the comparison holds.
class cEval {
public:
    enum Operator : int { kAnd = 0, kOr, kShiftRight, kShiftLeft, kGreater, kLess, kEqual, kNotEqual, kParam, kFParam, kNone = 10 };

    /// 0 when the line was read, or an error: 14 no scratch memory, 15 an undecipherable term,
    /// 16 the first operand, 17 an operand after a bit operator, 18 the operand after the
    /// comparison could not be read.
    int Evaluate(std::string_view line, cParamList* params);
    /// Whether the comparison read holds; false when the line held none.
    bool Compare() const;

private:
    enum class Side { Left, Right };

    bool ReadOperand(const std::string& token, Side side);
    bool ReadReference(const std::string& token, Side side);

    std::int32_t left_ = 0;
    std::int32_t right_ = 0;
    float floatLeft_ = 0;
    float floatRight_ = 0;
    bool floating_ = false;
    int comparison_ = kNone;
    int bitOperator_ = kNone;
    cParamList* params_ = nullptr;
};

}  // namespace korvalin
