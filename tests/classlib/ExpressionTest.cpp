// Guards the expression evaluator: wrong sizes or ranges from it misplace every primitive the
// compiler lays out, and a hostile library must not crash it.
#include "ClassLibFixture.h"

#include "classlib/CPRSException.h"
#include "classlib/ClassDescriptor.h"
#include "classlib/ClassLibReader.h"
#include "classlib/Expression.h"
#include "classlib/OptionSettings.h"
#include "classlib/PrimitiveRecord.h"

#include <gtest/gtest.h>

namespace korvalin {
namespace {

Expression Make(std::vector<Expression::Token> tokens)
{
    Expression e;
    e.Tokens = std::move(tokens);
    return e;
}

TEST(ExpressionTest, PostfixCases)
{
    using T = Expression::Token;
    struct Case {
        const char* what;
        std::vector<T> tokens;
        std::int32_t result;
    };
    const Case cases[] = {
        {"single constant", {{0, 7}}, 7},
        {"empty", {}, 0},
        {"two values left", {{0, 1}, {0, 2}}, 0},
        {"minus is left minus right", {{0, 7}, {0, 2}, {2, 45}}, 5},
        {"division truncates", {{0, 7}, {0, 2}, {2, 47}}, 3},
        {"negative division truncates toward zero", {{0, -7}, {0, 2}, {2, 47}}, -3},
        {"caret is exclusive or", {{0, 6}, {0, 3}, {2, 94}}, 5},
        {"division by zero", {{0, 1}, {0, 0}, {2, 47}}, 0},
        {"one operand only", {{0, 5}, {2, 43}}, 0},
        {"unknown operator drops both", {{0, 4}, {0, 5}, {2, 37}}, 0},
        {"unknown token kind ignored", {{9, 4}, {0, 5}}, 5},
        {"multiplication wraps", {{0, 0x40000000}, {0, 4}, {2, 42}}, 0},
        {"addition wraps", {{0, INT32_MAX}, {0, 1}, {2, 43}}, INT32_MIN},
        {"INT_MIN / -1 gives INT_MIN", {{0, INT32_MIN}, {0, -1}, {2, 47}}, INT32_MIN},
        {"lone variable counts as 1", {{1, 3}}, 1},
        {"worked example", {{0, 8}, {1, 3}, {2, 42}, {0, 2}, {2, 47}}, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Make(c.tokens).Evaluate(nullptr, nullptr, nullptr, 0, 0), c.result) << c.what;

    std::vector<T> deep(1024, T{0, 1});
    EXPECT_EQ(Make(deep).Evaluate(nullptr, nullptr, nullptr, 0, 0), 0);  // 1024 values left
    deep.push_back(T{0, 1});
    EXPECT_EQ(Make(deep).Evaluate(nullptr, nullptr, nullptr, 0, 0), 0);  // the 1025th overflows
}

class OneOption : public OptionSettings {
public:
    explicit OneOption(std::uint16_t value)
    {
        auto s = std::make_unique<CDEVOptionSetting>();
        s->Id = 9;
        s->Value = value;
        Settings.push_back(std::move(s));
    }
};

TEST(ExpressionTest, VariablesFromBindingsAndSubExpressions)
{
    ClassDescriptor cls;
    for (auto [condition, value] : {std::pair{OptionCondition{}, 6}, {OptionCondition{9, 1}, 10}}) {
        auto b = std::make_unique<ParameterBindingRecord>(condition);
        b->VariableNumber = 3;
        b->UseIndex = 2;
        b->Value = value;
        cls.ParameterBindings.push_back(std::move(b));
    }
    Expression e = Make({{0, 8}, {1, 3}, {2, 42}, {0, 2}, {2, 47}});
    EXPECT_EQ(e.Evaluate(nullptr, &cls, nullptr, 0, 2), 24);  // only the unconditional binding
    OneOption off(0), on(1);
    EXPECT_EQ(e.Evaluate(&off, &cls, nullptr, 0, 2), 24);
    EXPECT_EQ(e.Evaluate(&on, &cls, nullptr, 0, 2), 40);  // the later applicable binding wins
    EXPECT_EQ(e.Evaluate(&on, &cls, nullptr, 0, 1), 4);   // no binding for use 1

    PrimitiveRecord primitive;
    primitive.SubExpressions.push_back({3, Make({{0, 5}})});
    EXPECT_EQ(e.Evaluate(nullptr, nullptr, &primitive, 0, 0), 20);

    // A sub-expression naming its own variable would recurse without end.
    PrimitiveRecord looping;
    looping.SubExpressions.push_back({3, Make({{1, 3}})});
    EXPECT_THROW(e.Evaluate(nullptr, nullptr, &looping, 0, 0), CPRSException);

    // Sub-expressions that double the work at every level stay within depth but not time.
    PrimitiveRecord doubling;
    for (std::uint16_t n = 1; n <= 30; ++n)
        doubling.SubExpressions.push_back(
            {n, Make({{1, n + 1}, {1, n + 1}, {2, 43}})});
    doubling.SubExpressions.push_back({31, Make({{0, 1}})});
    EXPECT_THROW(Make({{1, 1}}).Evaluate(nullptr, nullptr, &doubling, 0, 0), CPRSException);
    PrimitiveRecord shallow;  // the same shape, ten levels: 2^10 is fine
    for (std::uint16_t n = 1; n <= 10; ++n)
        shallow.SubExpressions.push_back({n, Make({{1, n + 1}, {1, n + 1}, {2, 43}})});
    shallow.SubExpressions.push_back({11, Make({{0, 1}})});
    EXPECT_EQ(Make({{1, 1}}).Evaluate(nullptr, nullptr, &shallow, 0, 0), 1024);
}

TEST(ExpressionTest, SubExpressionsTakeTheKeyAsTheirUseIndex)
{
    // Variable 5 is bound per use index: 6 for use 7 (the key here), 9 for use 2. The
    // primitive's sub-expression 3 reads variable 5 for the key in both places; the outer
    // variable 3 keeps the caller's use index, which has no binding of its own.
    ClassDescriptor cls;
    for (auto [use, value] : {std::pair{7u, 6}, {2u, 9}}) {
        auto b = std::make_unique<ParameterBindingRecord>(OptionCondition{});
        b->VariableNumber = 5;
        b->UseIndex = use;
        b->Value = value;
        cls.ParameterBindings.push_back(std::move(b));
    }
    PrimitiveRecord primitive;
    primitive.SubExpressions.push_back({3, Make({{1, 5}})});
    EXPECT_EQ(Make({{1, 3}}).Evaluate(nullptr, &cls, &primitive, 7, 2), 6);
    EXPECT_EQ(Make({{1, 3}}).Evaluate(nullptr, &cls, &primitive, 2, 7), 9);
    EXPECT_EQ(Make({{1, 5}}).Evaluate(nullptr, &cls, &primitive, 7, 2), 9);  // outer: the use index
}

TEST(ExpressionTest, ReadsTokensUpToTheEndKind)
{
    Expression e = Make({{0, 8}, {1, -3}, {2, 42}});
    auto bytes = testing::BuildFile([&](ClassLibWriter& out) { e.Write(out); });
    EXPECT_EQ(bytes.size(), 3u * 6 + 2);
    platform::MemFile file(bytes);
    ByteOrderArchive ar(file, platform::Archive::Mode::Load);
    ar.SetSwap(true);
    StringTable strings;
    OptionCondition condition;
    ClassLibReader in(ar, strings, condition);
    Expression back;
    back.Read(in);
    ASSERT_EQ(back.Tokens.size(), 3u);
    EXPECT_EQ(back.Tokens[1].kind, 1);
    EXPECT_EQ(back.Tokens[1].operand, -3);
}

}  // namespace
}  // namespace korvalin
