/*
 * Keeps the parameters of a script: Parse reads a declaration line, Update fills the elements from
 * received data, and GetValue and GetFloat hand values out. A parameter with a handle takes the
 * items that carry its handle and method; one without waits, while pending_ is set, for a single
 * reply. cParamList owns the parameters and moves items from queue_ to them in UpdateFromValue,
 * which has to run before a waiting parameter can give a value. Elements are stored unscaled, and
 * Format rebuilds the display text after a change.
 */
#include "loader/script/cParam.h"

#include "loader/script/cStringFunctions.h"
#include "loader/serial/cData.h"
#include "platform/Text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>

namespace korvalin {

namespace {
// The position of a name is the selector number that GetFloat switches on; the null pointer marks
// the end of the table.
constexpr const char* kSelectors[] = {"", "max", "min", "mean", "rms", "update_count", nullptr};


/// The decimal number after `pos`: digits, with blanks and "[" skipped before and between them;
/// any other character ends it; 0 without digits. Nothing when it does not fit 16 bits: a
/// number too large is refused, never taken as another.
std::optional<std::uint16_t> NumberAfter(std::string_view line, std::size_t pos)
{
    std::uint32_t value = 0;
    for (; pos < line.size(); ++pos) {
        const char c = line[pos];
        if (c == ' ' || c == '[')
            continue;
        if (!IsDigit(c))
            break;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        if (value > 0xFFFF)
            return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

std::uint16_t BigEndian16(const cData& item)
{
    return static_cast<std::uint16_t>((item.Byte(0) << 8) | item.Byte(1));
}

/// Big-endian unsigned number of `width` bytes at `offset` of the item; 0 beyond its end.
std::uint32_t BigEndianAt(const cData& item, std::size_t offset, std::size_t width)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value = (value << 8) | item.Byte(offset + i);
    return value;
}

void Append(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& text, const char* format, ...)
{
    char piece[600];
    va_list args;
    va_start(args, format);
    std::vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    text += piece;
}
}  // namespace

int cParam::ParseType(std::string_view line, std::size_t& keywordEnd)
{
    struct Keyword {
        const char* text;
        Type type;
    };
    static constexpr Keyword kKeywords[] = {{"int", kInt},   {"byte", kByte}, {"monitor", kMonitor}, {"dword", kDword},
                                            {"word", kWord}, {"bool", kBool}, {"counter", kCounter}};
    // "dword" contains "word", so a line with it would otherwise count as holding two types and
    // fail with 12.
    const bool hasDword = line.find("dword") != std::string_view::npos;
    type_ = kNone;
    for (const Keyword& keyword : kKeywords) {
        if (keyword.type == kWord && hasDword)
            continue;
        std::size_t at = line.find(keyword.text);
        if (at == std::string_view::npos)
            continue;
        if (type_ != kNone)
            return 12;
        type_ = keyword.type;
        keywordEnd = at + std::strlen(keyword.text);
    }
    return 0;
}

std::size_t cParam::ElementSize() const
{
    switch (type_) {
    case kWord:
    case kMonitor:
        return 2;
    case kInt:
    case kDword:
        return 4;
    case kByte:
    case kBool:
    case kCounter:
        return 1;
    default:
        return 0;
    }
}

std::uint32_t cParam::Element(std::uint16_t index) const
{
    const std::size_t size = ElementSize();
    std::uint32_t value = 0;
    // Element 2 of a word parameter takes bytes 4 and 5, so elements_ has to hold at least 6; an
    // index beyond the end reads as 0.
    if (size == 0 || (index + 1u) * size > elements_.size())
        return 0;
    std::memcpy(&value, elements_.data() + index * size, size);  // host order, low bytes first
    if (size == 2)
        value = static_cast<std::uint16_t>(value);
    else if (size == 1)
        value = static_cast<std::uint8_t>(value);
    return value;
}

void cParam::SetElement(std::uint16_t index, std::uint32_t value)
{
    const std::size_t size = ElementSize();
    if (size == 0 || (index + 1u) * size > elements_.size())
        return;
    // The value is cut to the element's width: 0x1234 leaves 0x34 in a byte element.
    if (size == 4) {
        std::memcpy(elements_.data() + index * size, &value, 4);
    } else if (size == 2) {
        std::uint16_t narrow = static_cast<std::uint16_t>(value);
        std::memcpy(elements_.data() + index * size, &narrow, 2);
    } else {
        elements_[index] = static_cast<std::uint8_t>(value);
    }
}

// Returns 0 or an error code. On an error the fields read up to then stay changed and Format is
// not run, so the object matches neither the old line nor the new one.
int cParam::Parse(std::string_view line)
{
    declared_ = 1;
    const std::size_t param = line.find("param");
    if (param == std::string_view::npos)
        return kErrorNumber;
    const std::optional<std::uint16_t> number = NumberAfter(line, param + 5);
    if (!number)
        return kErrorNumber;
    number_ = *number;

    name_.clear();
    if (std::size_t open = line.find('"'); open != std::string_view::npos)
        if (std::size_t close = line.find('"', open + 1); close != std::string_view::npos)
            name_.assign(line.substr(open + 1, close - open - 1));

    std::size_t keywordEnd = 0;
    if (int error = ParseType(line, keywordEnd))
        return error;
    // A monitor has a single element whatever number follows. A missing or zero count becomes 1,
    // and one too large for 16 bits becomes kMaxElements + 1, which the test below turns into
    // error 11.
    const std::optional<std::uint16_t> count = type_ == kMonitor ? 1 : NumberAfter(line, keywordEnd);
    count_ = count ? std::max<std::uint16_t>(*count, 1) : kMaxElements + 1;
    elements_.clear();
    // No type, or more elements than a script may ask for, cannot be allocated.
    if (type_ == kNone || count_ > kMaxElements)
        return 11;
    elements_.assign(count_ * ElementSize(), 0);
    // A counter makes its own values and need not wait for a reply.
    if (type_ == kCounter)
        pending_ = 0;

    struct Scale {
        char sign;
        std::uint16_t& field;
    };
    const Scale scales[] = {{'*', multiplier_}, {'-', subtrahend_}, {'+', addend_}, {'/', divisor_}};
    // The first place of each sign in the line counts; a field whose sign is missing keeps the
    // value it had.
    for (const Scale& scale : scales)
        if (std::size_t at = line.find(scale.sign); at != std::string_view::npos) {
            const std::optional<std::uint16_t> value = NumberAfter(line, at + 1);
            if (!value)
                return kErrorNumber;
            scale.field = *value;
        }

    cStringFunctions text;
    handle_ = 0;
    method_ = 0;
    int found = 0;
    // The first two words that are numbers of their own become handle_ and method_; 0 and
    // 0xFFFFFFFF are passed over. With none, handle_ stays 0, which makes Update treat this as a
    // line waiting for a reply.
    for (int word = 0; found < 2; ++word) {
        std::string w;
        if (!text.GetWord(line, word, w))
            break;
        std::uint32_t value = 0;
        const int read = text.ReadNumber(w, value);
        // A handle of more than 32 bits, or "1e308", names no device's value.
        if (read < 0)
            return kErrorNumber;
        if (read == 0 || value == 0 || value == 0xFFFFFFFF)
            continue;
        (found++ == 0 ? handle_ : method_) = value;
    }
    sum_ = 0;
    Format();
    return 0;
}

void cParam::TakeStatistic(std::int16_t value)
{
    if (value > maximum_)
        maximum_ = value;
    if (value < minimum_)
        minimum_ = value;
    sum_ += value;
    ++updates_;
}

int cParam::Update(const cData& item)
{
    if (handle_ != 0) {
        // Handle and method both have to match; pending_ is not asked, so repeated reports keep
        // updating the element and the statistics.
        if (item.handle != handle_ || item.method != method_)
            return 0;
        const std::uint16_t value = BigEndian16(item);
        // The 16-bit report goes into element 0 as the element's own width holds it.
        SetElement(0, value);
        // The report counts as signed in the statistics: 0xFFFF enters as -1.
        TakeStatistic(static_cast<std::int16_t>(value));
    } else {
        // A receive line waits for the reply to the message its test sent. A value report
        // that comes first (devices report whenever a value changes) is not that answer: taken
        // here, it would be judged as the device's reply, and the outcome would depend on which
        // of the two the network delivered first.
        if (!pending_ || !item.IsReply())
            return 0;
        switch (type_) {
        case kByte:
        case kBool:
            for (std::uint16_t i = 0; i < count_; ++i)
                SetElement(i, item.Byte(i));
            break;
        case kWord:
        case kInt:
        case kDword: {
            // Device data is big-endian; each element takes its own bytes of the item.
            const std::size_t size = ElementSize();
            // With two words, the bytes 00 01 02 03 give the elements 0x0001 and 0x0203.
            for (std::uint16_t i = 0; i < count_; ++i)
                SetElement(i, BigEndianAt(item, i * size, size));
            break;
        }
        case kMonitor: {
            const std::uint16_t value = BigEndian16(item);
            SetElement(0, value);
            TakeStatistic(static_cast<std::int16_t>(value));
            break;
        }
        default:
            break;
        }
    }
    Format();
    pending_ = 0;
    return 1;
}

std::int32_t cParam::ScaleInt(std::uint32_t element) const
{
    // Worked out wide and taken modulo 2^32, as the 32-bit arithmetic of the scripts' devices
    // gives it: a scale and offset near their bounds wrap instead of overflowing.
    const std::int64_t divisor = divisor_ == 0 ? 1 : divisor_;
    // The product is formed before the division, which drops the fraction: a word of 7 with
    // multiplier 3, divisor 2, addend 1 and subtrahend 5 gives 21 / 2 = 10, then 10 - 4 = 6.
    const std::int64_t offset = std::int64_t{addend_} - subtrahend_;
    switch (type_) {
    case kInt:
        return static_cast<std::int32_t>(std::int64_t{static_cast<std::int32_t>(element)} * multiplier_ / divisor +
                                         offset);
    // Here the product itself stays in 32 bits: 0x80000000 times 2 is 0 before the division.
    case kDword:
        return static_cast<std::int32_t>(element * multiplier_ / static_cast<std::uint32_t>(divisor) +
                                         static_cast<std::uint32_t>(offset));
    case kMonitor:
        return static_cast<std::int32_t>(std::int64_t{static_cast<std::int16_t>(element)} * multiplier_ / divisor +
                                         offset);
    default:
        return static_cast<std::int32_t>(std::int64_t{element} * multiplier_ / divisor + offset);
    }
}

double cParam::ScaleFloat(double value) const
{
    const double divisor = divisor_ == 0 ? 1.0 : divisor_;
    // Keeps the fraction that ScaleInt drops: the same numbers give 10.5 - 4 = 6.5.
    return value * multiplier_ / divisor + addend_ - subtrahend_;
}

int cParam::GetValue(std::int32_t& out, std::uint16_t index)
{
    // Nothing is given out before the awaited reply has come, so the zeros that Parse stored are
    // not taken for an answer.
    if (index >= count_ || pending_ || type_ == kNone)
        return 0;
    // Reading a counter advances it: the first read after Parse gives 1, and 255 is followed by 0.
    // The value goes out unscaled.
    if (type_ == kCounter) {
        const std::uint32_t next = (Element(index) + 1) & 0xFF;
        SetElement(index, next);
        out = static_cast<std::int32_t>(next);
        Format();
        return 1;
    }
    // A monitor delivers its current value, scaled, to an integer reference.
    out = ScaleInt(Element(index));
    return 1;
}

int cParam::GetFloat(float& out, int selector) const
{
    // Only monitors keep the statistics a floating reference reads.
    if (pending_ || type_ != kMonitor)
        return 0;
    switch (selector) {
    case 0:
        out = static_cast<float>(ScaleFloat(static_cast<std::int16_t>(Element(0))));
        return 1;
    case 1:
        out = static_cast<float>(ScaleFloat(maximum_));
        return 1;
    case 2:
        out = static_cast<float>(ScaleFloat(minimum_));
        return 1;
    case 3: {
        // Whole division before scaling: updates of 3 and 4 have the mean 3, not 3.5. Without
        // updates, the division by 0 is avoided.
        const std::int16_t mean = static_cast<std::int16_t>(updates_ == 0 ? sum_ : sum_ / updates_);
        out = static_cast<float>(ScaleFloat(mean));
        return 1;
    }
    case 5:
        out = static_cast<float>(updates_);
        return 1;
    default:
        return 0;
    }
}

int cParam::SetFromUnknown(const cData& item)
{
    // With the handle taken over, later reports with the same handle and method update this entry
    // instead of adding another, provided the handle is not 0.
    handle_ = item.handle;
    method_ = item.method;
    type_ = kWord;
    count_ = 1;
    elements_.assign(2, 0);
    SetElement(0, BigEndian16(item));
    name_ = "Unknown";
    number_ = 0;
    declared_ = 0;
    pending_ = 0;
    Format();
    return 1;
}

// Two parameters are the same when they share a handle other than 0 and its method, or, whatever
// their handles, when their numbers are equal.
bool cParam::IsSame(const cParam& other) const
{
    if (handle_ != 0 && other.handle_ != 0 && handle_ == other.handle_ && method_ == other.method_)
        return true;
    return number_ == other.number_;
}

void cParam::Format()
{
    std::string text;
    if (number_ == 0)
        Append(text, "%c", '?');
    else
        Append(text, "%d", number_);
    if (!name_.empty())
        Append(text, " %s", name_.c_str());
    for (std::uint16_t i = 0; i < count_ && text.size() <= kMaxText; ++i) {
        switch (type_) {
        case kDword:
            // Cast to 32 bits unsigned first, so that a negative ScaleInt result shows as a number
            // up to 4294967295 and is not sign-extended where long has 64 bits.
            Append(text, " %lu", static_cast<unsigned long>(static_cast<std::uint32_t>(ScaleInt(Element(i)))));
            break;
        case kMonitor:
            Append(text, " %3.3f", ScaleFloat(static_cast<std::int16_t>(Element(i))));
            break;
        case kNone:
            break;
        default:
            Append(text, " %d", ScaleInt(Element(i)));
            break;
        }
    }
    if (handle_ != 0) {
        const std::int16_t mean = static_cast<std::int16_t>(updates_ == 0 ? sum_ : sum_ / updates_);
        Append(text, " Hdle:%lX, Mthd:%lX, n:%d, Mn:%3.3f Mx: %3.3f, Mn: %3.3f", static_cast<unsigned long>(handle_),
               static_cast<unsigned long>(method_), updates_, ScaleFloat(mean), ScaleFloat(maximum_), ScaleFloat(minimum_));
    }
    if (text.size() > kMaxText)
        text.resize(kMaxText);
    text_ = std::move(text);
}

cParamList::~cParamList()
{
    params_.clear();
}

const char* const* cParamList::Selectors()
{
    return kSelectors;
}

// Pointers handed out stay good while the list grows, because the vector holds unique_ptrs;
// removing the parameter ends them.
cParam* cParamList::Append()
{
    if (params_.size() >= kMaxParams)
        return nullptr;
    params_.push_back(std::make_unique<cParam>());
    return params_.back().get();
}

cParam* cParamList::GetAt(std::size_t index) const
{
    return index < params_.size() ? params_[index].get() : nullptr;
}

bool cParamList::AnyPending() const
{
    for (const auto& param : params_)
        if (param->IsPending())
            return true;
    return false;
}

void cParamList::RemoveAll()
{
    // UpdateFromValue returns at once while busy_ is set. The queue is emptied as well, so that a
    // reply left over cannot be taken by a parameter added later.
    busy_ = true;
    params_.clear();
    if (queue_)
        queue_->RemoveAll();
    busy_ = false;
}

void cParamList::RemoveDuplicates(const cParam* kept)
{
    if (!kept)
        return;
    busy_ = true;
    // The kept parameter is told apart by its address, since IsSame holds for it too.
    std::erase_if(params_, [kept](const std::unique_ptr<cParam>& param) {
        return param.get() != kept && param->IsSame(*kept);
    });
    busy_ = false;
}

int cParamList::UpdateFromValue()
{
    if (busy_ || !queue_)
        return 0;
    int taken = 0;
    // Moves on only past a reply nobody waits for; after a removal the same index is looked at
    // again.
    std::size_t index = 0;
    while (cData* item = queue_->GetAt(index)) {
        bool took = false;
        for (const auto& param : params_) {
            if (param->Update(*item)) {
                took = true;
                break;
            }
        }
        if (took) {
            taken = 1;
            queue_->Remove(item);
            continue;
        }
        if (item->IsReply()) {
            ++index;  // a reply waiting for a later receive line
            continue;
        }
        // A value report nobody asked for: shown as "Unknown" (while there is room).
        if (cParam* unknown = Append())
            unknown->SetFromUnknown(*item);
        // Removed even when the list is full: index does not move here, and the loop would
        // otherwise meet the same report for ever.
        queue_->Remove(item);
    }
    return taken;
}

int cParamList::GetValue(std::int32_t& out, std::uint16_t number, std::uint16_t index)
{
    // A parameter that has the number but no value to give, because it is still pending, is passed
    // over for the next one with the same number.
    for (const auto& param : params_)
        if (param->Number() == number && param->GetValue(out, index))
            return 1;
    return 0;
}

int cParamList::GetFloat(float& out, std::uint16_t number, int selector)
{
    for (const auto& param : params_)
        if (param->Number() == number && param->GetFloat(out, selector))
            return 1;
    return 0;
}

int cParamList::ParseLine(std::string_view text, std::uint16_t& number, std::uint16_t& index) const
{
    if (text.empty() || std::string_view("fparm").find(text[0]) == std::string_view::npos)
        return 0;
    cStringFunctions functions;
    // A number too large for its field fails the reference rather than naming another.
    number = 0;
    if (functions.NumberAfterChar(text, 'm', number) < 0)
        return 0;
    index = 0;
    // "param3[2]" gives number 3 and index 2; "fparam3[max]" gives number 3 and 1, the place of
    // "max" in kSelectors.
    if (text[0] == 'f') {
        std::string selector;
        if (functions.GetBetween(text, '[', ']', selector)) {
            int found = functions.IndexInTable(selector, kSelectors);
            index = static_cast<std::uint16_t>(found < 0 ? 0 : found);
        }
    } else {
        if (functions.NumberAfterChar(text, '[', index) < 0)
            return 0;
    }
    return 1;
}

int cParamList::GetValueByText(std::int32_t& out, std::string_view text)
{
    std::uint16_t number = 0, index = 0;
    // GetValue is not called when the text is refused, so out stays as it was.
    return ParseLine(text, number, index) && GetValue(out, number, index);
}

int cParamList::GetFloatByText(float& out, std::string_view text)
{
    std::uint16_t number = 0, index = 0;
    return ParseLine(text, number, index) && GetFloat(out, number, index);
}

}  // namespace korvalin
