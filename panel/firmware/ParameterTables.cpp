/*
 * Keeps the parameter, type and option sections back to back in one memory block and looks up,
 * steps and formats values straight from those bytes. LoadParameterTable clears everything, so it
 * has to come first; the type table and the option list are appended behind it, and LoadOptionList
 * finally marks the tables as present. A parameter number is a word index into the first section,
 * where seven words describe each parameter. The stepping and option methods compute a new value
 * and pass it to Store, which writes it back and sends it on request. Lookups outside a section
 * yield zero, false or -1.
 */
#include "panel/firmware/ParameterTables.h"

#include "panel/PanelData.h"
#include "platform/WireBytes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace korvalin::panel {

namespace {

// Two 6-byte texts, the decimals, the plus flag and a 16-bit format fill bytes 0 to 15, four
// 32-bit limits bytes 16 to 31, and two more 6-byte texts bytes 32 to 43.
constexpr std::size_t kTypeRecordSize = 44;

// A text that uses all six bytes has no NUL, hence the bound. The view points into the table
// memory, so its characters change when the tables are reloaded.
std::string_view Fixed6(const std::uint8_t* p)
{
    std::size_t n = 0;
    while (n < 6 && p[n] != 0)
        ++n;
    return {reinterpret_cast<const char*>(p), n};
}

}  // namespace

void ParameterTables::Reset()
{
    ram_.fill(0);
    pbSize_ = tiStart_ = tiSize_ = olStart_ = olSize_ = tiCount_ = used_ = 0;
    parameterTablePresent_ = tablesPresent_ = false;
}

bool ParameterTables::LoadParameterTable(std::span<const std::uint8_t> block)
{
    // Clearing comes before any check, so a refused block leaves no tables at all rather than the
    // previous ones.
    Reset();
    const auto body = SectionBody(block, "PB");
    if (!body || body->size() > kRamSize || body->size() % 4 != 0 || body->size() < 4)
        return false;
    // The entries must lie inside the body: a count or group number that points past it is a
    // stale or damaged table.
    const std::size_t words = body->size() / 4;
    const std::uint32_t count = wire::GetBe32(body->data());
    std::size_t pos = 1;
    for (std::uint32_t e = 0; e < count; ++e) {
        if (pos + 3 > words)
            return false;
        const std::uint32_t n = wire::GetBe32(body->data() + (pos + 2) * 4);
        // An entry is three words, the third being its parameter count n, followed by 7 * n words.
        // Dividing the space left avoids overflow from a huge n: with 20 words and pos 1, (20 - 1
        // - 3) / 7 allows n up to 2, and n = 2 moves pos to 18.
        if (n > (words - pos - 3) / 7)
            return false;
        pos += 3 + 7 * std::size_t(n);
    }
    std::memcpy(ram_.data(), body->data(), body->size());
    pbSize_ = used_ = body->size();
    parameterTablePresent_ = true;
    return true;
}

bool ParameterTables::LoadTypeTable(std::span<const std::uint8_t> block)
{
    const auto body = SectionBody(block, "TI");
    // The section must fit in the space left behind what is already loaded; on failure nothing has
    // been changed.
    if (!body || body->size() > kRamSize - used_)
        return false;
    tiStart_ = used_;
    std::memcpy(ram_.data() + used_, body->data(), body->size());
    tiSize_ = body->size();
    // The division drops an incomplete last record: 100 bytes count as two types.
    tiCount_ = tiSize_ / kTypeRecordSize;
    used_ += tiSize_;
    return true;
}

bool ParameterTables::LoadOptionList(std::span<const std::uint8_t> block)
{
    const auto body = SectionBody(block, "OL");
    if (!body || body->size() > kRamSize - used_)
        return false;
    olStart_ = used_;
    std::memcpy(ram_.data() + used_, body->data(), body->size());
    olSize_ = body->size();
    used_ += olSize_;
    std::fill(ram_.begin() + static_cast<long>(used_), ram_.end(), 0);
    // Parameters and options are enough for the tables to count as present. A missing type table
    // is tolerated, since the users of Type handle its failure.
    tablesPresent_ = parameterTablePresent_;
    return true;
}

bool ParameterTables::ValidParameter(std::uint32_t p) const
{
    if (!parameterTablePresent_)
        return false;
    const std::size_t words = pbSize_ / 4;
    const std::uint32_t count = wire::GetBe32(ram_.data());
    std::size_t pos = 1;
    for (std::uint32_t e = 0; e < count && pos + 3 <= words; ++e) {
        const std::size_t n = wire::GetBe32(ram_.data() + (pos + 2) * 4);
        const std::size_t first = pos + 3;
        // Only the first word of a seven-word block is a parameter number. If the first entry has
        // n = 2, its blocks begin at word 4, so 4 and 11 are valid while 5 is not.
        if (p >= first && p < first + 7 * n)
            return (p - first) % 7 == 0;
        pos = first + 7 * n;
    }
    return false;
}

std::int32_t ParameterTables::Word(std::uint32_t p, int k) const
{
    // The sum is formed in size_t, so a huge parameter number does not wrap back into the table;
    // beyond the section the word reads as 0.
    const std::size_t index = std::size_t(p) + k;
    if (!parameterTablePresent_ || index >= pbSize_ / 4)
        return 0;
    return static_cast<std::int32_t>(wire::GetBe32(ram_.data() + index * 4));
}

void ParameterTables::SetValue(std::uint32_t p, std::int32_t v)
{
    const std::size_t index = std::size_t(p) + 2;
    if (parameterTablePresent_ && index < pbSize_ / 4)
        wire::PutBe32(ram_.data() + index * 4, static_cast<std::uint32_t>(v));
}

bool ParameterTables::Type(std::uint32_t p, TypeInfo& t) const
{
    // The unsigned cast turns a negative type index into a large one, which the comparison with
    // tiCount_ then refuses.
    const std::uint32_t index = static_cast<std::uint32_t>(Word(p, 6));
    if (!parameterTablePresent_ || index >= tiCount_)
        return false;
    const std::uint8_t* r = ram_.data() + tiStart_ + std::size_t(index) * kTypeRecordSize;
    t.unit = Fixed6(r);
    t.unitThousands = Fixed6(r + 6);
    t.decimals = r[12];
    t.showPlus = r[13] != 0;
    t.format = wire::GetBe16(r + 14);
    t.lowSpecial = static_cast<std::int32_t>(wire::GetBe32(r + 16));
    t.lowestRegular = static_cast<std::int32_t>(wire::GetBe32(r + 20));
    t.highestRegular = static_cast<std::int32_t>(wire::GetBe32(r + 24));
    t.highSpecial = static_cast<std::int32_t>(wire::GetBe32(r + 28));
    t.lowText = Fixed6(r + 32);
    t.highText = Fixed6(r + 38);
    return true;
}

int ParameterTables::ValueFormat(std::uint32_t p) const
{
    if (!parameterTablePresent_)
        return 0;
    TypeInfo t;
    // A value whose type record is missing is shown as a plain number.
    return Type(p, t) ? t.format : 8;
}

bool ParameterTables::Store(std::uint32_t p, std::int32_t oldValue, std::int64_t newValue, bool send)
{
    // An unchanged value is neither written nor sent, and false tells the caller that nothing
    // happened.
    if (newValue == oldValue)
        return false;
    SetValue(p, static_cast<std::int32_t>(newValue));
    if (send)
        SendValue(p);
    return true;
}

bool ParameterTables::StepValue(std::uint32_t p, int steps, bool send)
{
    if (!tablesPresent_ || steps == 0)
        return false;
    const std::int64_t a = RangeStart(p), b = RangeEnd(p), step = Step(p);
    const std::int32_t c0 = Value(p);
    std::int64_t c = c0;
    TypeInfo t;
    const bool typed = Type(p, t);
    const bool downward = b < a;
    // A special value counts only if it differs from the regular limit and sits at the end of this
    // parameter's range; otherwise that end is an ordinary limit.
    const bool topSpecial = typed && t.highSpecial != t.highestRegular && t.highSpecial == b;
    const bool bottomSpecial = typed && t.lowSpecial != t.lowestRegular && t.lowSpecial == a;
    std::int64_t remaining = steps;
    const int towards = steps > 0 ? 1 : -1;
    // Leaving a special value uses up one step, and only the direction into the range works. With
    // 100 as highest regular value, 101 as special and step 5, three steps down from 101 give 100,
    // then 95, then 90.
    if (topSpecial && c == t.highSpecial) {
        if (!(downward ? steps > 0 : steps < 0))
            return false;
        c = t.highestRegular;
        remaining -= towards;
    } else if (bottomSpecial && c == t.lowSpecial) {
        if (!(downward ? steps < 0 : steps > 0))
            return false;
        c = t.lowestRegular;
        remaining -= towards;
    }
    // The 64-bit product cannot overflow before the clamp, and the clamp brings the result back
    // into 32 bits.
    std::int64_t n = std::clamp(c + remaining * step, std::min(a, b), std::max(a, b));
    // Values between the last regular one and the special one are not allowed, so landing there
    // jumps to the special value: with 100 and 110, a result of 104 becomes 110.
    if (!downward) {
        if (topSpecial && n > t.highestRegular)
            n = t.highSpecial;
        if (bottomSpecial && n < t.lowestRegular)
            n = t.lowSpecial;
    } else {
        if (topSpecial && n < t.highestRegular)
            n = t.highSpecial;
        if (bottomSpecial && n > t.lowestRegular)
            n = t.lowSpecial;
    }
    return Store(p, c0, n, send);
}

bool ParameterTables::StepValueWrapping(std::uint32_t p, int steps, bool send)
{
    if (!tablesPresent_)
        return false;
    const std::int64_t a = RangeStart(p), b = RangeEnd(p), step = Step(p);
    TypeInfo t;
    // Ranges that end in a special value are refused, as wrapping would treat the gap before it as
    // ordinary values.
    if (Type(p, t) && ((t.highSpecial != t.highestRegular && t.highSpecial == b) ||
                       (t.lowSpecial != t.lowestRegular && t.lowSpecial == a)))
        return false;
    const std::int64_t lo = std::min(a, b), hi = std::max(a, b), span = hi - lo + 1;
    if (span < step || span <= 0)
        return false;
    const std::int32_t c = Value(p);
    // The remainder is smaller than the span and keeps its sign, so one correction is enough. In 0
    // to 9, three steps of 1 from 8 give 11, which becomes 1; four down from 2 give -2, which
    // becomes 8.
    std::int64_t n = c + (std::int64_t(steps) * step) % span;
    if (n > hi)
        n -= span;
    else if (n < lo)
        n += span;
    return Store(p, c, n, send);
}

// Walks the list from `offset` and returns the byte position of entry `index` within the option
// section, or -1. Entries vary in length, so there is no direct way to reach one.
long ParameterTables::OptionAt(int index, std::uint32_t offset) const
{
    if (index < 0 || offset >= olSize_)
        return -1;
    std::size_t pos = offset;
    for (int i = 0;; ++i) {
        if (pos + 5 > olSize_)  // a value and at least the NUL
            return -1;
        if (i == index)
            return static_cast<long>(pos);
        std::size_t end = pos + 4;
        while (end < olSize_ && ram_[olStart_ + end] != 0)
            ++end;
        if (end >= olSize_)
            return -1;
        // `end` is at the NUL, and the next entry starts at the following even position. From 0,
        // "ON" has its NUL at 6 and "OFF" at 7, and both lead to 8.
        pos = (end + 2) & ~std::size_t(1);
    }
}

bool ParameterTables::OptionText(int index, std::uint32_t offset, std::string_view& text) const
{
    const long at = OptionAt(index, offset);
    if (at < 0)
        return false;
    const std::uint8_t* start = ram_.data() + olStart_ + at + 4;
    std::size_t n = 0;
    // OptionAt does not look for the NUL of the entry it returns, so the text is bounded by the
    // end of the section here.
    while (std::size_t(at) + 4 + n < olSize_ && start[n] != 0)
        ++n;
    text = {reinterpret_cast<const char*>(start), n};
    return true;
}

bool ParameterTables::OptionValue(int index, std::uint32_t offset, std::int32_t& value) const
{
    const long at = OptionAt(index, offset);
    if (at < 0)
        return false;
    value = static_cast<std::int32_t>(wire::GetBe32(ram_.data() + olStart_ + at));
    return true;
}

int ParameterTables::OptionIndexOf(std::uint32_t p, std::uint32_t offset) const
{
    if (!tablesPresent_)
        return -1;
    const std::int64_t count = std::int64_t(RangeEnd(p)) - RangeStart(p) + 1;
    const std::int32_t current = Value(p);
    std::int32_t v = 0;
    // The search stops at the end of the range or of the list, whichever comes first. If two
    // options share a value, the lower index wins.
    for (int i = 0; i < count && OptionValue(i, offset, v); ++i)
        if (v == current)
            return i;
    return -1;
}

bool ParameterTables::SetOption(std::uint32_t p, int index, bool send, std::uint32_t offset)
{
    if (!tablesPresent_)
        return false;
    const std::int32_t a = RangeStart(p), b = RangeEnd(p);
    // The range limits the index, not the value; what gets stored is the value listed for that
    // index.
    if (index < std::min(a, b) || index > std::max(a, b))
        return false;
    std::int32_t v = 0;
    if (!OptionValue(index, offset, v))
        return false;
    return Store(p, Value(p), v, send);
}

bool ParameterTables::StepOption(std::uint32_t p, int steps, bool send, std::uint32_t offset, bool wrap)
{
    if (!tablesPresent_)
        return false;
    const int e = OptionIndexOf(p, offset);
    if (e < 0)  // a value that matches no option: leave it alone
        return false;
    const std::int64_t a = RangeStart(p), b = RangeEnd(p);
    const std::int64_t lo = std::min(a, b), hi = std::max(a, b);
    const std::int64_t move = std::int64_t(steps) * Step(p);
    std::int64_t n;
    if (wrap) {
        const std::int64_t count = hi - lo + 1;
        if (count < Step(p) || count <= 0)
            return false;
        // Steps move the option index, not the value. With indexes 0 to 3 and wrap, one step from
        // 3 gives 4, which becomes 0; without wrap it is clamped to 3 and the call reports no
        // change.
        n = e + move % count;
        if (n > hi)
            n -= count;
        else if (n < lo)
            n += count;
    } else {
        n = std::clamp(e + move, lo, hi);
    }
    if (n == e)
        return false;
    std::int32_t v = 0;
    // The range may name more options than the list holds; the parameter then keeps its value.
    if (!OptionValue(static_cast<int>(n), offset, v))
        return false;
    return Store(p, Value(p), v, send);
}

bool ParameterTables::FormatValue(std::uint32_t p, char* out, std::size_t size) const
{
    if (!tablesPresent_ || size == 0)
        return false;
    const std::int32_t v = Value(p);
    TypeInfo t;
    if (!Type(p, t))
        t = TypeInfo{};
    const bool lowExists = t.lowSpecial != t.lowestRegular;
    const bool highExists = t.highSpecial != t.highestRegular;
    auto copy = [&](std::string_view s) {
        const std::size_t n = std::min(s.size(), size - 1);
        std::memcpy(out, s.data(), n);
        out[n] = 0;
        return true;
    };
    // Special values are replaced by their text before any conversion, whatever the format says.
    if (lowExists && v == t.lowSpecial)
        return copy(t.lowText);
    if (highExists && v == t.highSpecial)
        return copy(t.highText);

    double x = 0;
    switch (t.format) {
    case 0:
        // The low 16 bits are an exponent in steps of 1/10000: 20000 gives 10 to the power of 2,
        // or 100.
        x = std::pow(10.0, static_cast<std::uint16_t>(v) / 10000.0);
        break;
    case 1:
        // The value counts in 256ths, so 384 shows as 1.5. The two extreme 16-bit patterns are
        // shown as -150 and 150 instead of being divided.
        x = (v & 0xFFFF) == 0x8000 ? -150.0 : (v & 0xFFFF) == 0x7FFF ? 150.0 : v / 256.0;
        break;
    case 2:
        x = v / 1000.0;
        break;
    case 3:
    case 4:
    case 5:
    case 6: {
        // Formats 3 to 6 share one value: v / 1000000, rounded to the nearest 1/48000. For v =
        // 1010 that is 48.48 steps, rounded to 48, or 0.001, which format 3 shows as 1. The float
        // steps affect the last digits, so widening them can change the text shown.
        const float s = static_cast<float>(v / 1000000.0);
        const float sq = static_cast<float>(std::floor(s * 48000.0 + 0.5) / 48000.0);
        const float d = static_cast<float>(sq * 343.37188);
        if (t.format == 3)
            x = sq * 1000.0;
        else if (t.format == 4)
            x = std::floor(d * 39.370079 * 100 + 0.5) / 100;
        else if (t.format == 5)
            x = std::floor(d * 39.370079 / 12 * 100 + 0.5) / 100;
        else
            x = std::floor(d * 1000 + 0.5) / 1000;
        break;
    }
    case 8:
        // Read as unsigned, so a negative number appears as a large positive one.
        x = static_cast<std::uint32_t>(v);
        break;
    default:
        return false;
    }
    const char* prefix = (t.showPlus && x > 0) ? "+" : "";
    std::string_view unit = t.unit;
    // 1500 becomes 1.5 with the thousands unit. The plus sign was chosen before this, but dividing
    // does not change the sign.
    if (x >= 1000) {
        x /= 1000;
        unit = t.unitThousands;
    }
    // A text longer than the screen cannot be shown; the bound keeps any decimals count safe.
    const int decimals = std::min(t.decimals, 9);
    // The unit is a view without a guaranteed NUL, so its length is passed as the precision.
    // snprintf cuts a text that does not fit into `size`.
    std::snprintf(out, size, "%s%1.*f%.*s", prefix, decimals, x, static_cast<int>(unit.size()), unit.data());
    return true;
}

}  // namespace korvalin::panel
