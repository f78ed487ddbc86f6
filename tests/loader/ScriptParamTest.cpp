// Guards the script parameters and evaluation lines against the cases a test script relies on:
// declarations and their errors, how received items fill each type, scaling, monitors'
// statistics, references, and every operator and error of an evaluation line.
#include "loader/script/cEval.h"
#include "loader/script/cParam.h"
#include "loader/serial/cData.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvalin {
namespace {

// Drives received values from raw bytes to a script's verdict. Declaration lines are parsed into
// parameters, items fill them either directly or through a queue attached to the parameter list,
// and evaluation lines then read them by reference. Items with handle and method 256 or 257 stand
// for plain replies, which go to waiting receives; other pairs stand for value reports, matched by
// handle and method. A line has to be parsed before items are offered, because the type, scale and
// handle decide what the parameter takes. Most calls return 1 for success and 0 for nothing done,
// while parsing and evaluating return 0 or an error number.
std::unique_ptr<cData> Item(std::uint32_t handle, std::uint32_t method, std::vector<std::uint8_t> bytes)
{
    auto item = std::make_unique<cData>();
    item->Set(bytes.data(), bytes.size(), handle, method);
    return item;
}

// High byte first, the order in which words are read from a payload. Negative values keep their
// two's complement form: -20 becomes FF EC.
std::vector<std::uint8_t> Be16(int value)
{
    return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

TEST(ScriptParam, DeclarationsAndTheirErrors)
{
    // type and number are compared even for refused lines, so they show how far parsing got. The
    // other fields count only when error is 0.
    struct Case {
        const char* line;
        int error;
        std::int32_t type;
        std::uint16_t number, count;
        std::uint32_t handle, method;
    };
    // 9 stands for a number that is missing or does not fit, 11 for a missing type or too many
    // elements, 12 for a second type. 65537 would wrap to 1 in 16 bits and 0x100000041 to 0x41 in
    // 32, so both would name something real if they were cut instead of refused.
    const Case cases[] = {
        {"receive param2 int[3]", 0, cParam::kInt, 2, 3, 0, 0},
        {"receive param2 int byte", 12, cParam::kInt, 2, 0, 0, 0},
        {"receive param2", 11, cParam::kNone, 2, 1, 0, 0},
        {"receive p2 byte", 9, cParam::kNone, 0, 0, 0, 0},
        {"receive param3 byte[4] \"Status\"", 0, cParam::kByte, 3, 4, 0, 0},
        {"receive param7 monitor 0x41 0x7 *10 /4 -20 \"Level\"", 0, cParam::kMonitor, 7, 1, 0x41, 7},
        {"receive param4 dword[2]", 0, cParam::kDword, 4, 2, 0, 0},  // "word" inside "dword" is no second type
        {"receive param5 word[0]", 0, cParam::kWord, 5, 1, 0, 0},    // a count of 0 is one element
        {"receive param6 counter", 0, cParam::kCounter, 6, 1, 0, 0},
        {"receive param8 byte[5000]", 11, cParam::kByte, 8, 5000, 0, 0},  // more than a script may ask for
        // A number too large for its field is refused, never taken as the number it wraps to.
        {"receive param65537 byte", 9, cParam::kNone, 0, 0, 0, 0},
        {"receive param1 monitor 4294967297 5", 9, cParam::kMonitor, 1, 1, 0, 0},
        {"receive param1 monitor 0x100000041 5", 9, cParam::kMonitor, 1, 1, 0, 0},
        {"receive param1 monitor 1e308", 9, cParam::kMonitor, 1, 1, 0, 0},
        {"receive param1 monitor 0x41 0x7 *70000", 9, cParam::kMonitor, 1, 1, 0, 0},
        {"receive param1 monitor 0x41 0x7 /65536", 9, cParam::kMonitor, 1, 1, 0, 0},
        {"receive param1 monitor 4294967294 5", 0, cParam::kMonitor, 1, 1, 4294967294u, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        cParam param;
        EXPECT_EQ(param.Parse(c.line), c.error);
        EXPECT_EQ(param.GetType(), c.type);
        EXPECT_EQ(param.Number(), c.number);
        if (c.error == 0) {
            EXPECT_EQ(param.ElementCount(), c.count);
            EXPECT_EQ(param.Handle(), c.handle);
            EXPECT_EQ(param.Method(), c.method);
            // A counter makes its own values, so it has nothing to wait for.
            EXPECT_EQ(param.IsPending(), c.type != cParam::kCounter);
            EXPECT_TRUE(param.IsDeclared());
        }
    }
}

TEST(ScriptParam, ItemsFillEachTypeAndScaleAsDeclared)
{
    struct Case {
        const char* line;
        std::vector<std::uint8_t> payload;
        std::vector<std::int32_t> values;  // elements 0.. as read
        const char* text;
    };
    // Scaling multiplies, divides as integers, then adds the offsets: 0xFFFF * 3 / 2 = 98302, plus
    // 5 - 1 gives 98306. Elements the payload does not reach read as 0. In the wrapping case 32768
    // * 65535 + 65535 = 2147516415, which as a signed 32-bit number is -2147450881. The text is
    // the number, the label if there is one, then every element.
    const Case cases[] = {
        {"receive param1 byte[4]", {7, 9}, {7, 9, 0, 0}, "1 7 9 0 0"},
        {"receive param1 bool[2] \"On\"", {1}, {1, 0}, "1 On 1 0"},
        {"receive param1 word[2] *3 /2 +5 -1", {0x01, 0x00, 0xFF, 0xFF}, {388, 98306}, "1 388 98306"},
        {"receive param1 int", {0xFF, 0xFF, 0xFF, 0xF6}, {-10}, "1 -10"},
        {"receive param1 dword *2", {0x80, 0, 0, 1}, {2}, "1 2"},
        {"receive param1 int /", {0, 0, 0, 9}, {9}, "1 9"},  // a divisor without digits is 1
        // Scales and offsets at their bounds wrap as 32-bit numbers do.
        {"receive param1 word *65535 +65535", {0x80, 0x00}, {-2147450881}, "1 -2147450881"},
        {"receive param1 int *65535 -65535", {0x80, 0, 0, 0}, {2147418113}, "1 2147418113"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        cParam param;
        ASSERT_EQ(param.Parse(c.line), 0);
        std::int32_t value = 0;
        EXPECT_EQ(param.GetValue(value, 0), 0) << "pending";
        // The item is destroyed at the end of this statement, so the reads below cannot lean on
        // it.
        EXPECT_EQ(param.Update(*Item(256, 256, c.payload)), 1);
        // A filled parameter must refuse further replies, or it would swallow the one meant for
        // the next receive.
        EXPECT_EQ(param.Update(*Item(256, 256, c.payload)), 0) << "taken once";
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            ASSERT_EQ(param.GetValue(value, static_cast<std::uint16_t>(i)), 1);
            EXPECT_EQ(value, c.values[i]) << i;
        }
        // The index just past the last element is refused, not read as 0.
        EXPECT_EQ(param.GetValue(value, static_cast<std::uint16_t>(c.values.size())), 0);
        EXPECT_EQ(param.GetText(), c.text);
    }
}

TEST(ScriptParam, MonitorStatisticsCounterAndUnknown)
{
    cParam monitor;
    ASSERT_EQ(monitor.Parse("receive param7 monitor 0x41 0x7 *10 /4"), 0);
    // Scaled by 10 / 4 the reports become 250, -50 and 100. Unlike a plain receive, a monitor goes
    // on taking reports. Those with method 8 must not count, or n would be 6.
    for (int value : {100, -20, 40}) {
        EXPECT_EQ(monitor.Update(*Item(0x41, 7, Be16(value))), 1);
        EXPECT_EQ(monitor.Update(*Item(0x41, 8, Be16(value))), 0);
    }
    // The first Mn is the mean, (250 - 50 + 100) / 3 = 100, and the second the minimum. The handle
    // is printed in hexadecimal.
    EXPECT_EQ(monitor.GetText(), "7 100.000 Hdle:41, Mthd:7, n:3, Mn:100.000 Mx: 250.000, Mn: -50.000");
    float f = 0;
    // Selector 0 is the current value, then come maximum, minimum and mean; 5 is the number of
    // reports.
    const std::pair<int, float> selectors[] = {{0, 100.f}, {1, 250.f}, {2, -50.f}, {3, 100.f}, {5, 3.f}};
    for (const auto& [selector, expected] : selectors) {
        ASSERT_EQ(monitor.GetFloat(f, selector), 1) << selector;
        EXPECT_FLOAT_EQ(f, expected) << selector;
    }
    EXPECT_EQ(monitor.GetFloat(f, 4), 0);  // rms is not kept
    std::int32_t value = 0;
    ASSERT_EQ(monitor.GetValue(value, 0), 1);
    EXPECT_EQ(value, 100);

    // A report into a one-byte parameter with a handle keeps to its byte.
    cParam narrow;
    ASSERT_EQ(narrow.Parse("receive param2 byte 0x41 0x7"), 0);
    // A report is taken as one number and cut to its low byte, 0x34, and not read from its first
    // byte, 0x12.
    EXPECT_EQ(narrow.Update(*Item(0x41, 7, Be16(0x1234))), 1);
    ASSERT_EQ(narrow.GetValue(value, 0), 1);
    EXPECT_EQ(value, 0x34);

    cParam counter;
    ASSERT_EQ(counter.Parse("receive param6 counter"), 0);
    // Each read advances the counter, so even a read made only to look at it changes what the
    // script sees next.
    for (int expected : {1, 2, 3}) {
        ASSERT_EQ(counter.GetValue(value, 0), 1);
        EXPECT_EQ(value, expected);
    }
    // Makes 252 reads, from 4 up to 255. The next one wraps to 0, as the counter is 8 bits wide.
    for (int i = 3; i < 255; ++i)
        counter.GetValue(value, 0);
    ASSERT_EQ(counter.GetValue(value, 0), 1);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(counter.GetFloat(f, 0), 0);

    cParam unknown;
    unknown.SetFromUnknown(*Item(0x41, 7, Be16(412)));
    // No statistics are gathered for an unknown report: n is 0, and maximum and minimum still hold
    // their starting values, each at the opposite end of the 16-bit range so that a first value
    // would replace both.
    EXPECT_EQ(unknown.GetText(), "? Unknown 412 Hdle:41, Mthd:7, n:0, Mn:0.000 Mx: -32768.000, Mn: 32767.000");
    EXPECT_FALSE(unknown.IsDeclared());
    // Sameness rests on handle and method, 0x41 and 7 in both, although one was declared and the
    // other was not.
    EXPECT_TRUE(unknown.IsSame(monitor));
}

TEST(ScriptParam, ListOffersItemsKeepsRepliesAndMakesUnknowns)
{
    cDataList queue;
    cParamList params;
    params.SetDataList(&queue);
    queue.AddTail(Item(256, 256, {5}));
    queue.AddTail(Item(0x41, 7, Be16(412)));
    // 0 because no declared parameter was filled, even though the call took the report out of the
    // queue.
    EXPECT_EQ(params.UpdateFromValue(), 0);
    // The reply waits for a receive line; the report nobody asked for became "Unknown".
    ASSERT_EQ(queue.GetCount(), 1u);
    ASSERT_EQ(params.GetCount(), 1);
    EXPECT_EQ(params.GetAt(0)->Name(), "Unknown");

    cParam* param = params.Append();
    ASSERT_EQ(param->Parse("receive param3 byte"), 0);
    // Comes after Parse, since the number that tells duplicates apart is known only then.
    params.RemoveDuplicates(param);
    EXPECT_TRUE(params.AnyPending());
    // A value report that comes before the reply while the receive waits is not its answer:
    // the receive takes the reply behind it, and the report is shown as "Unknown" too.
    queue.RemoveAll();
    queue.AddTail(Item(0x42, 7, Be16(99)));
    queue.AddTail(Item(256, 256, {5}));
    // The first item is passed over as an answer but does not block the one behind it; 1 reports
    // that the receive was filled.
    EXPECT_EQ(params.UpdateFromValue(), 1);
    EXPECT_TRUE(queue.IsEmpty());
    std::int32_t value = 0;
    EXPECT_EQ(params.GetValueByText(value, "param3[0]"), 1);
    EXPECT_EQ(value, 5);
    // The "Unknown" for 412, param3, and the "Unknown" for 99, in order of arrival.
    ASSERT_EQ(params.GetCount(), 3);
    EXPECT_EQ(params.GetAt(2)->GetText(), "? Unknown 99 Hdle:42, Mthd:7, n:0, Mn:0.000 Mx: -32768.000, Mn: 32767.000");

    // Declaring param3 again replaces the older one.
    cParam* again = params.Append();
    ASSERT_EQ(again->Parse("receive param3 byte[2]"), 0);
    params.RemoveDuplicates(again);
    // 3 + 1 - 1: the older param3 is gone, so param must not be used from here on.
    EXPECT_EQ(params.GetCount(), 3);
    // The new param3 does not inherit the 5 and waits for a reply of its own.
    EXPECT_EQ(params.GetValueByText(value, "param3[0]"), 0);

    std::uint16_t number = 0, index = 0;
    // Only the text is examined: param7 is not in this list, yet its references are accepted. A
    // word in brackets gives the selector of a statistic. "avg" is not one of them and falls back
    // to 0, while "rms" is recognised as 4 although no value is kept for it.
    const struct {
        const char* text;
        int ok;
        std::uint16_t number, index;
    } references[] = {{"param3[1]", 1, 3, 1},   {"fparam7[max]", 1, 7, 1}, {"fparam7[avg]", 1, 7, 0},
                      {"fparam7[rms]", 1, 7, 4}, {"fparam7", 1, 7, 0},      {"x3[1]", 0, 0, 0},
                      // Not parameter 1, nor element 1: a number beyond 16 bits names none.
                      {"param65537[0]", 0, 0, 0}, {"param3[65537]", 0, 0, 0}};
    for (const auto& r : references) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(params.ParseLine(r.text, number, index), r.ok);
        if (r.ok) {
            EXPECT_EQ(number, r.number);
            EXPECT_EQ(index, r.index);
        }
    }
    params.RemoveAll();
    EXPECT_EQ(params.GetCount(), 0);
}

TEST(Evaluation, OperatorsComparisonsAndErrors)
{
    cDataList queue;
    cParamList params;
    params.SetDataList(&queue);
    // A failed ASSERT leaves only this lambda, not the test, so later declarations would still
    // run.
    auto declare = [&](const char* line) {
        cParam* param = params.Append();
        ASSERT_EQ(param->Parse(line), 0);
    };
    declare("receive param1 byte[2]");
    declare("receive param2 byte[2]");
    declare("receive param4 monitor 0x50 0x1");
    declare("receive param9 byte");  // stays pending
    // Replies go to waiting receives in order of declaration: param1 gets 5 and 0xA7, param2 gets
    // 0x37 and 0x30, and nothing is left for param9.
    queue.AddTail(Item(256, 256, {5, 0xA7}));
    queue.AddTail(Item(257, 257, {0x37, 0x30}));
    // The two reports give param4 a current value of 14, a maximum of 14 and a mean of 12.
    queue.AddTail(Item(0x50, 1, Be16(10)));
    queue.AddTail(Item(0x50, 1, Be16(14)));
    params.UpdateFromValue();

    struct Case {
        const char* line;
        int error;
        bool holds;
    };
    // Operators work strictly from left to right, without C precedence: 0xA7 & 0xF0 = 0xA0, and >>
    // 4 gives 10. Error 15 is an unknown operator, 16 an unreadable first operand, 17 a later one
    // before the comparison, 18 the right-hand side. 4294967301 is 2^32 + 5 and would equal
    // param1[0] if it wrapped.
    const Case cases[] = {
        {"param1[0] = 5", 0, true},
        {"param1[0] != 5 ::TERMINATE", 0, false},
        {"param1[0] == 5", 15, false},
        {"param1[0] >= 5", 15, false},
        {"param2[1] & 0x0F != 0", 0, false},
        {"param2[0] & 0x0F != 0", 0, true},
        {"param1[1] & 0xF0 >> 4 = 10 ::TERMINATE", 0, true},
        {"param1[1] | 1 << 1 = 0x14E", 0, true},
        {"param 1 [0] = 5", 0, true},
        {"5 < param1[1]", 0, true},
        {"param1[0] > -3", 0, true},
        {"param1[0] > 1 2", 0, false},  // blanks vanish: 12
        {"param9[0] = 1", 16, false},
        {"param1[5] = 1", 16, false},
        {"param1[0] & param9[0] = 1", 17, false},
        {"param1[0] = param9[0]", 18, false},
        {"fparam4[mean] < 12.5", 0, true},
        {"fparam4[mean] > 12.5", 0, false},
        {"fparam4[max] = 14", 0, true},
        {"fparam4[rms] < 12.5", 16, false},
        {"fparam4[avg] > 13.9", 0, true},  // no such selector: the current value
        {"param1[0]", 0, false},           // no comparison
        {"param1[0] && 1 = 1", 15, false},
        {"param1[0] ? 1", 15, false},
        // Numbers beyond their fields cannot be read: no wrapping to a parameter or a value
        // that happens to compare.
        {"param65537[0] = 5", 16, false},
        {"param1[65536] = 5", 16, false},
        {"param1[0] = 4294967301", 18, false},
        {"param1[0] = 0x100000005", 18, false},
        {"param1[0] = 5e0", 18, false},
        {"param1[0] > -2147483649", 18, false},
        {"param1[0] > -2147483648", 0, true},
        {"param1[0] | 4294967296 = 5", 17, false},
        {"fparam4[mean] < 1e39", 18, false},
        {"fparam4[mean] < 12.5x", 18, false},
        {"fparam65540[mean] < 20", 16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A new evaluator for each line keeps the operands of one case out of the next.
        cEval eval;
        EXPECT_EQ(eval.Evaluate(c.line, &params), c.error);
        if (c.error == 0) {
            EXPECT_EQ(eval.Compare(), c.holds);
        }
    }
    cEval detached;
    // Without a list no reference can be resolved, which counts as an unreadable first operand.
    EXPECT_EQ(detached.Evaluate("param1[0] = 5", nullptr), 16);
}

TEST(ReceivedValues, DataAndListBounds)
{
    cData value;
    const std::uint8_t bytes[] = {1, 2, 3, 4, 5};
    EXPECT_EQ(value.Set(bytes, 0, 1, 2), 0);
    EXPECT_EQ(value.length, 0);
    EXPECT_EQ(value.Byte(0), 0);
    ASSERT_EQ(value.Set(bytes, 5, 1, 2), 1);
    EXPECT_EQ(value.Byte(4), 5);
    EXPECT_EQ(value.Byte(5), 0);
    // The index counts words, not bytes: Word(1) covers bytes 2 and 3, and Word(2) would need byte
    // 5 of a 5-byte value.
    EXPECT_NE(value.Word(1), 0);
    EXPECT_EQ(value.Word(2), 0);  // would reach past the end
    EXPECT_EQ(value.Dword(1), 0u);

    cDataList list;
    list.AddTail(Item(1, 1, {1}));
    list.AddTail(Item(2, 2, {2}));
    list.AddTail(Item(3, 3, {3}));
    // Removing the middle item closes the gap, so handle 3 moves to index 1.
    list.Remove(list.GetAt(1));
    cData stranger;
    // An item that is not in the list must leave it unchanged.
    list.Remove(&stranger);
    ASSERT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list.GetAt(1)->handle, 3u);
    EXPECT_EQ(list.GetAt(2), nullptr);
}

}  // namespace
}  // namespace korvalin
