/*
 * Works through a test line from left to right: NextToken cuts off the next word or operator,
 * Evaluate stores operators and sends operands to ReadOperand, which turns to ReadReference for
 * parameter values. Bit operators change left_ at once, without precedence; a comparison operator
 * is kept until its right operand has been read, and Compare then gives the result. A reference
 * that begins with "f" switches the object to floating numbers. Evaluate does not put the members
 * back to their initial values, so one object serves one line.
 */
#include "loader/script/cEval.h"

#include "loader/script/cParam.h"
#include "loader/script/cStringFunctions.h"
#include "platform/Text.h"

#include <cmath>
#include <cstdlib>
#include <optional>

namespace korvalin {

namespace {
// The position of a text here is its code in cEval::Operator, so the two have to keep the same
// order.
constexpr const char* kOperators[] = {"&", "|", ">>", "<<", ">", "<", "=", "!=", "param", "fparam"};
constexpr int kClassNone = 0;

// Class 1 holds the characters of words and numbers, class 2 those of operators; a minus sign has
// no class, which lets it begin a number.
int ClassOf(char c)
{
    if (c == '>' || c == '<' || c == '=' || c == '|' || c == '!' || c == '&')
        return 2;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '[' || c == ']' || c == '.' ||
        c == '_')
        return 1;
    return kClassNone;
}

/// The next token from `pos`, blanks dropped wherever they stand; nothing when the line is done.
/// A token ends before the first character of another class than its first classed one.
std::optional<std::string> NextToken(std::string_view line, std::size_t& pos)
{
    if (pos >= line.size())
        return std::nullopt;
    std::string token;
    int tokenClass = kClassNone;
    for (; pos < line.size(); ++pos) {
        const char c = line[pos];
        if (c == ' ')
            continue;
        const int cls = ClassOf(c);
        // A token without a class yet takes in whatever follows: "-5" stays whole, while "5-3"
        // gives "5" and "-3".
        if (tokenClass != kClassNone && cls != tokenClass)
            break;
        if (tokenClass == kClassNone)
            tokenClass = cls;
        token += c;
    }
    return token;
}


/// Optional sign and decimal digits, as a 32-bit value: a negative one down to -2^31, a positive
/// one up to 2^32 - 1 (the bit pattern a hexadecimal number may also give). Nothing for a
/// number beyond those or with other characters after its digits: never wrapped.
std::optional<std::int32_t> DecimalOf(const std::string& token)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '-' || token[i] == '+'))
        negative = token[i++] == '-';
    std::uint32_t value = 0;
    if (cStringFunctions().ReadNumber(std::string_view(token).substr(i), value) <= 0 ||
        (i + 1 < token.size() && (token[i + 1] == 'x' || token[i + 1] == 'X')))
        return std::nullopt;
    if (negative && value > 0x80000000u)
        return std::nullopt;
    // "4294967295" comes out as -1, and "-2147483648" as the lowest 32-bit value, since the
    // subtraction is unsigned and cannot overflow.
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}

/// The decimal digits of a reference from `pos` up to the first other character, as a
/// parameter number or index: nothing when they do not fit 16 bits.
std::optional<std::uint16_t> ReferenceNumber(const std::string& token, std::size_t pos)
{
    std::uint32_t value = 0;
    for (; pos < token.size() && IsDigit(token[pos]); ++pos) {
        value = value * 10 + static_cast<std::uint32_t>(token[pos] - '0');
        // Tested after each digit, so value stays below 655360 and cannot wrap however many digits
        // follow.
        if (value > 0xFFFF)
            return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}
}  // namespace

bool cEval::ReadReference(const std::string& token, Side side)
{
    if (token[0] == 'f')
        floating_ = true;
    std::size_t digit = 0;
    while (digit < token.size() && !IsDigit(token[digit]))
        ++digit;
    // A reference with no digit at all means parameter 1.
    std::optional<std::uint16_t> number = 1;
    if (digit < token.size())
        number = ReferenceNumber(token, digit);
    std::optional<std::uint16_t> index = 0;
    const std::size_t bracket = token.find('[');
    if (bracket != std::string::npos) {
        const std::size_t close = token.find(']', bracket + 1);
        if (close != std::string::npos) {
            if (floating_) {
                // A selector the table lacks counts as 0, which in cParam::GetFloat is the current
                // value.
                int found = cStringFunctions().IndexInTable(token.substr(bracket + 1, close - bracket - 1), cParamList::Selectors());
                index = static_cast<std::uint16_t>(found < 0 ? 0 : found);
            } else {
                index = ReferenceNumber(token, bracket + 1);
            }
        }
    }
    // "param65537" is no parameter of the script, not parameter 1.
    if (!number || !index)
        return false;
    if (!params_)
        return false;
    if (floating_)
        return params_->GetFloat(floatLeft_, *number, *index) != 0;
    return params_->GetValue(side == Side::Left ? left_ : right_, *number, *index) != 0;
}

bool cEval::ReadOperand(const std::string& token, Side side)
{
    if (token[0] == 'p' || token[0] == 'f')
        return ReadReference(token, side);
    std::int32_t& target = side == Side::Left ? left_ : right_;
    if (token.size() > 1 && (token[1] == 'x' || token[1] == 'X')) {
        const std::optional<std::uint32_t> value = cStringFunctions().ParseHex(token);
        if (!value)
            return false;
        target = static_cast<std::int32_t>(*value);
        return true;
    }
    if (floating_) {
        // The whole token, and a number a float holds: "1e39" is no limit to compare with.
        char* end = nullptr;
        const float value = std::strtof(token.c_str(), &end);
        if (end != token.c_str() + token.size() || !std::isfinite(value))
            return false;
        floatRight_ = value;
        return true;
    }
    const std::optional<std::int32_t> value = DecimalOf(token);
    if (!value)
        return false;
    target = *value;
    return true;
}

int cEval::Evaluate(std::string_view line, cParamList* params)
{
    params_ = params;
    std::size_t pos = 0;
    // With 0x25 in param1, "param1 & 0xF0 >> 4 = 2" takes left_ from 0x25 to 0x20 and then to 2;
    // right_ becomes 2 and Compare holds.
    while (auto token = NextToken(line, pos)) {
        // Only a line of nothing but blanks comes here; trailing blanks go with the token before
        // them, and an empty line gives no token and so ends with 0.
        if (token->empty())
            return 15;
        int code = -1;
        // The last two entries of the table are operands, not operators, so the search stops
        // before them.
        for (int i = 0; i < 8; ++i)
            if (*token == kOperators[i])
                code = i;
        if (code >= kAnd && code <= kShiftLeft) {
            bitOperator_ = code;
            continue;
        }
        if (code >= kGreater && code <= kNotEqual) {
            comparison_ = code;
            continue;
        }
        const char first = (*token)[0];
        const bool operand = std::string_view("fparm").find(first) != std::string_view::npos || IsDigit(first) || first == '-';
        if (!operand)
            return 15;
        if (comparison_ == kNone && bitOperator_ == kNone) {
            if (!ReadOperand(*token, Side::Left))
                return 16;
        } else if (comparison_ == kNone) {
            if (!ReadOperand(*token, Side::Right))
                return 17;
            // Shifting a 32-bit value by 32 or more is undefined, so the count is taken modulo 32:
            // a shift of 33 moves one bit.
            const std::uint32_t shift = static_cast<std::uint32_t>(right_) & 31u;
            switch (bitOperator_) {
            case kAnd:
                left_ &= right_;
                break;
            case kOr:
                left_ |= right_;
                break;
            case kShiftRight:
                left_ >>= shift;
                break;
            default:
                left_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(left_) << shift);
                break;
            }
        } else {
            // The first operand after the comparison ends the reading, so whatever follows it in
            // the line is ignored.
            return ReadOperand(*token, Side::Right) ? 0 : 18;
        }
    }
    return 0;
}

bool cEval::Compare() const
{
    if (floating_) {
        switch (comparison_) {
        case kGreater:
            return floatLeft_ > floatRight_;
        case kLess:
            return floatLeft_ < floatRight_;
        case kEqual:
            return floatLeft_ == floatRight_;
        case kNotEqual:
            return floatLeft_ != floatRight_;
        default:
            return false;
        }
    }
    // Both sides are signed: 0xFFFFFFFF counts as -1 and is less than 1.
    switch (comparison_) {
    case kGreater:
        return left_ > right_;
    case kLess:
        return left_ < right_;
    case kEqual:
        return left_ == right_;
    case kNotEqual:
        return left_ != right_;
    default:
        return false;
    }
}

}  // namespace korvalin
