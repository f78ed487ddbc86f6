/*
 * Reads, writes and evaluates postfix token lists. Evaluate walks the tokens from left to right
 * over a local stack, and a variable may lead through the primitive into a sub-expression one
 * level deeper. The step counter is shared by such nested runs on a thread and restarts only at
 * depth 0, so a nested call has to pass on a raised depth. Malformed arithmetic yields 0, while
 * exceeding the depth or step limit throws.
 */
#include "classlib/Expression.h"

#include "classlib/CPRSException.h"
#include "classlib/ClassDescriptor.h"
#include "classlib/ClassLibReader.h"
#include "classlib/ClassLibWriter.h"
#include "classlib/PrimitiveRecord.h"

#include <array>

namespace korvalin {

namespace {
// Operators compute on unsigned values because signed overflow is undefined in C++; 2147483647 + 1
// comes back as -2147483648.
std::int32_t Wrap(std::uint32_t v)
{
    return static_cast<std::int32_t>(v);
}

// Tokens walked by the evaluation running on this thread, sub-expressions included.
thread_local std::uint32_t stepsTaken = 0;
}  // namespace

void Expression::Read(ClassLibReader& in)
{
    // The end kind has no operand, so the loop stops before reading one. Tokens are appended to
    // those already held.
    for (std::uint16_t kind = in.ReadU16(); kind != kEnd; kind = in.ReadU16())
        Tokens.push_back(Token{kind, in.ReadI32()});
}

void Expression::Write(ClassLibWriter& out) const
{
    for (const Token& t : Tokens) {
        out.WriteU16(t.kind);
        out.WriteI32(t.operand);
    }
    out.WriteU16(kEnd);
}

std::int32_t Expression::Evaluate(const OptionSettings* instance, const ClassDescriptor* cls,
                                  const PrimitiveRecord* primitive, std::uint32_t key, std::uint32_t useIndex,
                                  int depth) const
{
    if (depth > kMaxDepth)
        KORVALIN_PRS_THROW(kPrsGeneralError, "PRSPrimitive");
    if (depth == 0)
        stepsTaken = 0;
    if (Tokens.empty())
        return 0;
    std::array<std::int32_t, kStackSize> stack;
    std::size_t top = 0;
    for (const Token& t : Tokens) {
        if (++stepsTaken > kMaxSteps)
            KORVALIN_PRS_THROW(kPrsGeneralError, "PRSPrimitive");
        switch (t.kind) {
        case kConstant:
            if (top == kStackSize)
                return 0;
            stack[top++] = t.operand;
            break;
        case kVariable: {
            if (top == kStackSize)
                return 0;
            // A variable counts as 1 when neither a primitive nor a class is given. The class is
            // asked last, so a value it stores replaces the sub-expression's.
            std::int32_t v = 1;
            if (primitive)
                primitive->EvaluateSubExpression(v, static_cast<std::uint16_t>(t.operand), instance, cls, key, key,
                                                 depth + 1);
            if (cls)
                cls->GetParameterValue(v, static_cast<std::uint16_t>(t.operand), instance, key, useIndex);
            stack[top++] = v;
            break;
        }
        case kOperator: {
            if (top < 2)
                return 0;
            // The right operand was pushed last and comes off first: 7, 2, '-' gives 7 - 2 = 5.
            std::int32_t r = stack[--top];
            std::int32_t l = stack[--top];
            auto ul = static_cast<std::uint32_t>(l), ur = static_cast<std::uint32_t>(r);
            switch (t.operand) {
            case '*':
                stack[top++] = Wrap(ul * ur);
                break;
            case '+':
                stack[top++] = Wrap(ul + ur);
                break;
            case '-':
                stack[top++] = Wrap(ul - ur);
                break;
            case '/':
                if (r == 0)
                    return 0;
                // INT_MIN / -1 overflows (and traps in C++); the wrapped result is INT_MIN.
                stack[top++] = (r == -1) ? Wrap(0u - ul) : l / r;
                break;
            case '^':
                stack[top++] = l ^ r;
                break;
            default:
                break;  // an unknown operator drops both values
            }
            break;
        }
        default:
            break;
        }
    }
    // Tokens 3 and 4 without an operator leave two values, which gives 0.
    return top == 1 ? stack[0] : 0;
}

}  // namespace korvalin
