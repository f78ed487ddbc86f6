#pragma once

#include <cstdint>
#include <vector>

namespace korvalin {

class ClassDescriptor;
class ClassLibReader;
class ClassLibWriter;
class OptionSettings;
class PrimitiveRecord;

/// @brief A postfix expression of the class-library files (index ranges, resource amounts,
/// value blocks), evaluated on a stack of 1024 integers. Variables are resolved through the
/// primitive's numbered sub-expressions and the class's parameter bindings.
class Expression {
public:
    enum TokenKind : std::uint16_t { kConstant = 0, kVariable = 1, kOperator = 2, kEnd = 3 };
    struct Token {
        std::uint16_t kind = kConstant;
        std::int32_t operand = 0;
    };
    static constexpr std::size_t kStackSize = 1024;
    /// How deeply variables may lead into sub-expressions that name variables again.
    static constexpr int kMaxDepth = 32;
    /// How many tokens one evaluation, sub-expressions included, may walk: sub-expressions
    /// that name several variables multiply the work with every level.
    static constexpr std::uint32_t kMaxSteps = 1u << 20;

    /// Tokens {16-bit kind, 32-bit operand} up to a kind 3 alone.
    void Read(ClassLibReader& in);
    void Write(ClassLibWriter& out) const;

    /// The value, or 0 for an empty expression, a stack that overflows or underflows, a
    /// division by zero, or more or fewer than one value left. Arithmetic wraps in 32 bits.
    /// Sub-expressions that lead into each other deeper than kMaxDepth, or that make one
    /// evaluation walk more than kMaxSteps tokens, raise the class-library error "General
    /// error" instead of exhausting the program's stack or time.
    std::int32_t Evaluate(const OptionSettings* instance, const ClassDescriptor* cls, const PrimitiveRecord* primitive,
                          std::uint32_t key, std::uint32_t useIndex, int depth = 0) const;

    bool IsEmpty() const { return Tokens.empty(); }

    std::vector<Token> Tokens;
};

}  // namespace korvalin
