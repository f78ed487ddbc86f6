#include "model/ValueLaw.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <unordered_map>

namespace korvalin {

namespace {
constexpr int kCurrentDesignVersion = 46;

/// v held to [a, b] (either order); a NaN gives the lower end, so that nothing a law holds
/// to its range is left without a number.
double Clamp(double v, double a, double b)
{
    double lo = std::min(a, b), hi = std::max(a, b);
    return v > hi ? hi : (v >= lo ? v : lo);
}

bool IsDetentMarker(double v)
{
    return v == detent::kGainOff || v == detent::kNotchOff || v == detent::kInfiniteRatio ||
           v == detent::kThresholdOff || v == detent::kInfiniteRelease;
}

bool IsLinearType(std::int32_t t)
{
    return t == kLawLinear || (t >= kLawThreshold && t <= kLawGainLinear);
}
}  // namespace

const char* LawTypeName(std::int32_t type)
{
    static const char* const kNames[] = {"LAW_LINEAR",    "LAW_LOG",   "LAW_GAIN",    "LAW_FREQ",      "LAW_THRESHOLD",
                                         "LAW_RATIO",     "LAW_RELEASE", "LAW_NOTCH", "LAW_GAINLINEAR"};
    return type >= 0 && type <= 8 ? kNames[type] : nullptr;
}

double FrequencyStepRatio()
{
    static const double ratio = std::pow(2.0, 0.05);
    return ratio;
}

namespace {

/// The common logarithm of the step ratio: every frequency value set divides by it.
double LogFrequencyStepRatio()
{
    static const double log = std::log10(FrequencyStepRatio());
    return log;
}

}  // namespace

double LinearMap(double x0, double x1, double y0, double y1, double x)
{
    if (x1 == x0)
        return y0;
    if (x0 < x1) {
        if (x < x0)
            return y0;
        if (x > x1)
            return y1;
    } else {
        if (x < x1)
            return y1;
        if (x > x0)
            return y0;
    }
    return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
}

double LogMap(double x0, double x1, double y0, double y1, double x)
{
    if (x1 == x0)
        return y0;
    if (x0 <= 0.0) {
        double s = 2.0 - x0;
        x0 += s, x1 += s, x += s;
    }
    if (x <= 1e-10)
        x = 1e-10;
    return y0 + (y1 - y0) * (std::log10(x) - std::log10(x0)) / (std::log10(x1) - std::log10(x0));
}

double InverseLogMap(double x0, double x1, double y0, double y1, double y)
{
    if (y1 == y0 || x1 == x0)
        return x0;
    double s = 0.0;
    if (x0 <= 0.0) {
        s = 2.0 - x0;
        x0 += s, x1 += s;
    }
    double lx0 = std::log10(x0), lx1 = std::log10(x1);
    return std::pow(10.0, lx0 + (y - y0) * (lx1 - lx0) / (y1 - y0)) - s;
}

bool LawShape::SameAs(const LawShape& other) const
{
    return std::memcmp(this, &other, sizeof(LawShape)) == 0;
}

void LawShape::RecomputeLogCoefficients()
{
    if (lawType != kLawLog)
        return;
    double lmin = std::log10(valueMin), lmax = std::log10(valueMax);
    logSlope = (positionMin - positionMax) / (lmin - lmax);
    logOffset = ((positionMax + positionMin) - logSlope * (lmin + lmax)) / 2.0;
}

void LawShape::ApplyLimits(double lower, double upper)
{
    if (!limited) {
        savedLimitMin = limitMin, savedLimitMax = limitMax;
        savedValueMin = valueMin, savedValueMax = valueMax;
        savedLawType = lawType;
    }
    if (lower >= -detent::kThreshold) {
        lower = std::max(lower, savedLimitMin);
    } else if (lower != savedLimitMin) {
        lower = savedValueMin;  // the law has no such detent
    }
    if (upper <= detent::kThreshold) {
        upper = std::min(upper, savedLimitMax);
    } else if (upper != savedLimitMax) {
        upper = savedValueMax;
    }
    if (lower >= -detent::kThreshold) {
        valueMin = limitMin = lower;
        hasBottomDetent = 0;
        // A gain law cut off above its off end becomes linear.
        lawType = (savedLawType == kLawGain || savedLawType == kLawGainLinear) ? kLawLinear : savedLawType;
    } else {
        limitMin = lower;
        valueMin = savedValueMin;
        hasBottomDetent = 1;
        lawType = savedLawType;
    }
    if (upper <= detent::kThreshold) {
        valueMax = limitMax = upper;
        hasTopDetent = 0;
    } else {
        limitMax = upper;
        valueMax = savedValueMax;
        hasTopDetent = 1;
    }
    limited = 1;
    RecomputeLogCoefficients();
}

namespace {

// The reals and words of a shape lie without gaps, so its bytes are all of it.
static_assert(sizeof(LawShape) == 15 * sizeof(double) + 6 * sizeof(std::int32_t));
static_assert(sizeof(LawShape) % sizeof(std::uint64_t) == 0);

/// Over the bytes SameAs compares, a word at a time: every continuous value made or read looks
/// its shape up. Each word is mixed on its own (turned by its place, so that words swapped
/// differ) and the results joined, so that the multiplications do not wait on each other as
/// a chain of them did.
std::size_t Hash(const LawShape& shape)
{
    std::uint64_t words[sizeof(LawShape) / sizeof(std::uint64_t)];
    std::memcpy(words, &shape, sizeof words);
    std::uint64_t hash = 0;
    for (std::size_t i = 0; i < std::size(words); ++i)
        hash ^= std::rotl((words[i] ^ (words[i] >> 29)) * 0xFF51AFD7ED558CCDull, static_cast<int>(i * 5));
    hash ^= hash >> 32;
    hash *= 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(hash ^ (hash >> 29));
}

/// @brief Every shape some law refers to, each once. Shapes are looked up under the lock; a
/// count reaches zero only under it, so a shape found there is never one being freed. The
/// default shape is never freed: releasing it does nothing, so its count only says it is kept.
class KeptShapes {
public:
    struct Kept {
        LawShape shape;
        std::size_t hash = 0;
        std::atomic<std::int64_t> references{0};
    };

    /// The table lives as long as the program: laws in static objects may go after any other.
    static KeptShapes& Instance()
    {
        static KeptShapes* const table = new KeptShapes;
        return *table;
    }

    /// The default shape, held by the table itself so that it never goes.
    Kept* Default() const { return default_; }

    Kept* Find(const LawShape& shape) { return Find(shape, Hash(shape)); }
    Kept* Find(const LawShape& shape, std::size_t hash)
    {
        std::lock_guard lock(mutex_);
        auto [first, last] = kept_.equal_range(hash);
        for (auto it = first; it != last; ++it) {
            if (it->second->shape.SameAs(shape)) {
                it->second->references.fetch_add(1, std::memory_order_relaxed);
                return it->second;
            }
        }
        auto kept = std::make_unique<Kept>();
        kept->shape = shape;
        kept->hash = hash;
        kept->references.store(1, std::memory_order_relaxed);
        Kept* found = kept.get();
        kept_.emplace(hash, found);
        kept.release();
        return found;
    }

    void Release(Kept* kept)
    {
        if (kept == default_)
            return;
        // Above one a count cannot reach zero here; the last reference goes under the lock.
        std::int64_t count = kept->references.load(std::memory_order_relaxed);
        while (count > 1) {
            if (kept->references.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel))
                return;
        }
        std::lock_guard lock(mutex_);
        if (kept->references.fetch_sub(1, std::memory_order_acq_rel) != 1)
            return;
        auto [first, last] = kept_.equal_range(kept->hash);
        for (auto it = first; it != last; ++it) {
            if (it->second == kept) {
                kept_.erase(it);
                break;
            }
        }
        delete kept;
    }

    std::size_t Count()
    {
        std::lock_guard lock(mutex_);
        return kept_.size();
    }

private:
    KeptShapes() { default_ = Find(LawShape{}); }

    std::mutex mutex_;
    std::unordered_multimap<std::size_t, Kept*> kept_;
    Kept* default_ = nullptr;
};

static_assert(std::is_standard_layout_v<KeptShapes::Kept> && offsetof(KeptShapes::Kept, shape) == 0);

KeptShapes::Kept* KeptOf(const LawShape* shape)
{
    // The shape is the first member of its record.
    return reinterpret_cast<KeptShapes::Kept*>(const_cast<LawShape*>(shape));
}

/// Takes another reference to a shape some reference holds already (so that it cannot go
/// meanwhile); none is counted for the default shape.
void Take(const LawShape* shape)
{
    KeptShapes::Kept* kept = KeptOf(shape);
    if (kept != KeptShapes::Instance().Default())
        kept->references.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

LawShapeRef::LawShapeRef() : shape_(&KeptShapes::Instance().Default()->shape) {}

LawShapeRef::LawShapeRef(const LawShape& shape)
    : shape_(LawShapeReading::current_ ? LawShapeReading::current_->Find(shape)
                                       : &KeptShapes::Instance().Find(shape)->shape)
{
}

thread_local LawShapeReading* LawShapeReading::current_ = nullptr;

LawShapeReading::LawShapeReading() : outer_(current_)
{
    current_ = this;
}

LawShapeReading::~LawShapeReading()
{
    current_ = outer_;
    for (const Found& found : found_)
        KeptShapes::Instance().Release(KeptOf(found.shape));
}

const LawShape* LawShapeReading::Find(const LawShape& shape)
{
    const std::size_t hash = Hash(shape);
    for (const Found& found : found_) {
        if (found.hash == hash && found.shape->SameAs(shape)) {
            // Held here, so its count cannot reach zero meanwhile.
            Take(found.shape);
            return found.shape;
        }
    }
    KeptShapes::Kept* kept = KeptShapes::Instance().Find(shape, hash);
    // A file of many shapes keeps the first few at hand; a walk of more would cost what it saves.
    constexpr std::size_t kAtHand = 64;
    if (found_.size() < kAtHand) {
        kept->references.fetch_add(1, std::memory_order_relaxed);
        found_.push_back({hash, &kept->shape});
    }
    return &kept->shape;
}

LawShapeRef::LawShapeRef(const LawShapeRef& other) noexcept : shape_(other.shape_)
{
    Take(shape_);
}

LawShapeRef::LawShapeRef(LawShapeRef&& other) noexcept : shape_(other.shape_)
{
    other.shape_ = &KeptShapes::Instance().Default()->shape;
}

LawShapeRef& LawShapeRef::operator=(LawShapeRef&& other) noexcept
{
    std::swap(shape_, other.shape_);
    return *this;
}

LawShapeRef& LawShapeRef::operator=(const LawShapeRef& other) noexcept
{
    if (shape_ != other.shape_) {
        Take(other.shape_);
        KeptShapes::Instance().Release(KeptOf(shape_));
        shape_ = other.shape_;
    }
    return *this;
}

LawShapeRef::~LawShapeRef()
{
    KeptShapes::Instance().Release(KeptOf(shape_));
}

std::size_t LawShapeRef::KeptCount()
{
    return KeptShapes::Instance().Count();
}

ValueLaw& ValueLaw::operator=(const ValueLaw& other)
{
    if (this == &other)
        return *this;
    // A copy keeps the step too: one that lost it would let a control set values between the
    // steps the original allows.
    shape_ = other.shape_;
    SetValue(other.value);
    return *this;
}

void ValueLaw::RecomputeLogCoefficients()
{
    if (shape_->lawType != kLawLog)
        return;
    LawShape shape = *shape_;
    shape.RecomputeLogCoefficients();
    shape_ = LawShapeRef(shape);
}

namespace {

/// The shape SetLawType gives a law of shape `s`.
LawShape WithLawType(LawShape s, std::int32_t type)
{
    double oldLimitMin = s.limitMin, oldLimitMax = s.limitMax;
    s.lawType = type;
    switch (type) {
    case kLawLog:
        s.valueMin = s.limitMin = 10.0;
        s.valueMax = s.limitMax = 1000.0;
        s.RecomputeLogCoefficients();
        break;
    case kLawGain:
    case kLawGainLinear:
        s.positionMin = 0.0, s.positionMax = 1000.0;
        s.valueMin = type == kLawGain ? -10.0 : -60.0;
        s.valueMax = 10.0;
        s.limitMin = detent::kGainOff, s.limitMax = 10.0;
        s.hasBottomDetent = 1, s.bottomDetent = detent::kGainOff;
        s.hasTopDetent = 0, s.topDetent = 0.0;
        break;
    case kLawFreq:
        s.positionMin = 0.0, s.positionMax = std::log10(1000.0) / LogFrequencyStepRatio();
        s.valueMin = s.limitMin = 20.0;
        s.valueMax = s.limitMax = 20000.0;
        s.hasBottomDetent = 0, s.bottomDetent = 0.0;
        s.hasTopDetent = 0, s.topDetent = 0.0;
        break;
    case kLawThreshold:
        s.positionMin = 0.0, s.positionMax = 1000.0;
        s.limitMin = s.valueMin, s.limitMax = detent::kThresholdOff;
        s.hasTopDetent = 1, s.topDetent = detent::kThresholdOff;
        break;
    case kLawRatio:
        s.positionMin = 0.0, s.positionMax = 1000.0;
        s.valueMin = 1.0;
        s.limitMin = 1.0, s.limitMax = detent::kInfiniteRatio;
        s.hasTopDetent = 1, s.topDetent = detent::kInfiniteRatio;
        break;
    case kLawRelease:
        s.positionMin = 0.0, s.positionMax = 1000.0;
        s.limitMin = s.valueMin, s.limitMax = detent::kInfiniteRelease;
        s.hasTopDetent = 1, s.topDetent = detent::kInfiniteRelease;
        break;
    case kLawNotch:
        s.positionMin = -20.0, s.positionMax = 19.0;
        s.limitMin = detent::kNotchOff, s.limitMax = s.valueMax;
        s.hasBottomDetent = 1, s.bottomDetent = detent::kNotchOff;
        break;
    default:  // linear, and unknown types, which behave like it here
        s.limitMin = s.valueMin, s.limitMax = s.valueMax;
        break;
    }
    if (s.limited)
        s.ApplyLimits(oldLimitMin, oldLimitMax);
    return s;
}

/// The shape SetValueRange gives a law of shape `s`.
LawShape WithValueRange(LawShape s, double min, double max)
{
    s.valueMin = min, s.valueMax = max;
    switch (s.lawType) {
    case kLawLog:
        if (min < 0.0)
            min = 0.01;
        if (max < 0.0)
            max = 0.01;
        s.valueMin = s.limitMin = min;
        s.valueMax = s.limitMax = max;
        s.RecomputeLogCoefficients();
        break;
    case kLawFreq:
        min = std::max(min, 20.0), max = std::max(max, 20.0);
        s.valueMin = s.limitMin = min;
        s.valueMax = s.limitMax = max;
        break;
    case kLawGain:
    case kLawGainLinear:
        s.limitMax = max;
        break;
    case kLawThreshold:
    case kLawRatio:
    case kLawRelease:
        s.limitMin = min;
        break;
    default:
        s.limitMin = min, s.limitMax = max;
        break;
    }
    return s;
}

LawShape WithStep(LawShape s, double stepSize)
{
    s.stepping = stepSize != 0.0, s.step = stepSize;
    return s;
}

}  // namespace

void ValueLaw::SetLawType(std::int32_t type)
{
    LawShape s = WithLawType(*shape_, type);
    shape_ = LawShapeRef(s);
    // The law starts at the bottom of its new range, limited or not: the old value goes.
    SetValue(s.valueMin > 0.0 ? s.valueMin : 0.0);
}

void ValueLaw::ComputeValue(double p)
{
    const LawShape& s = *shape_;
    // The detented ends of the travel are reserved for the detents: the curve spans the rest.
    double pmin = s.positionMin + (s.hasBottomDetent ? 1.0 : 0.0);
    double pmax = s.positionMax - (s.hasTopDetent ? 1.0 : 0.0);
    if (IsLinearType(s.lawType)) {
        value = LinearMap(pmin, pmax, s.valueMin, s.valueMax, p);
    } else if (s.lawType == kLawLog) {
        value = std::pow(10.0, (p - s.logOffset) / s.logSlope);
    } else if (s.lawType == kLawGain) {
        double t = LinearMap(pmin, pmax, 0.0, 1000.0, p);
        if (t < 1.0)
            value = -100.0;
        else if (t < 500.0)
            value = LogMap(1.0, 500.0, -100.0, s.valueMin, t);
        else
            value = LinearMap(500.0, 1000.0, s.valueMin, s.valueMax, t);
    } else if (s.lawType == kLawFreq) {
        value = std::pow(FrequencyStepRatio(), p) * 20.0;
    }
    value = Clamp(value, s.limitMin, s.limitMax);
}

void ValueLaw::SetPosition(double p)
{
    const LawShape& s = *shape_;
    p = Clamp(p, s.positionMin, s.positionMax);
    position = p;
    double travel = std::fabs(s.positionMin - s.positionMax);
    double margin = travel < 100.0 ? 0.01 : (travel < 1000.0 ? 0.1 : 1.0);
    if (s.hasBottomDetent && p < s.positionMin + margin) {
        value = s.bottomDetent;
        return;
    }
    if (s.hasTopDetent && p > s.positionMax - margin) {
        value = s.topDetent;
        return;
    }
    ComputeValue(p);
}

void ValueLaw::ComputePositionIn(const LawShape& s)
{
    double pmin = s.positionMin + (s.hasBottomDetent ? 1.0 : 0.0);
    double pmax = s.positionMax - (s.hasTopDetent ? 1.0 : 0.0);
    if (IsLinearType(s.lawType)) {
        position = LinearMap(s.valueMin, s.valueMax, pmin, pmax, value);
    } else if (s.lawType == kLawLog) {
        position = LogMap(s.valueMin, s.valueMax, pmin, pmax, value);
    } else if (s.lawType == kLawGain) {
        double t = value >= s.valueMin ? LinearMap(s.valueMin, s.valueMax, 500.0, 1000.0, value)
                                       : InverseLogMap(1.0, 500.0, -100.0, s.valueMin, value);
        position = LinearMap(0.0, 1000.0, pmin, pmax, t);
    } else if (s.lawType == kLawFreq) {
        position = std::log10(value / 20.0) / LogFrequencyStepRatio();
    }
}

void ValueLaw::SetValue(double v)
{
    SetValueIn(*shape_, v);
}

void ValueLaw::SetValueIn(const LawShape& s, double v)
{
    value = v;
    if (s.hasBottomDetent && (s.lawType == kLawGain ? v == s.bottomDetent : v < s.valueMin)) {
        value = s.bottomDetent;
        position = s.positionMin;
        return;
    }
    if (s.hasTopDetent && v > s.valueMax) {
        value = s.topDetent;
        position = s.positionMax;
        return;
    }
    value = Clamp(value, s.limitMin, s.limitMax);
    ComputePositionIn(s);
    // A range as wide as the reals (a stored one), or a value outside a curve's domain, gives
    // no position for some values: the controls take the position as a number of pixels or
    // an angle, so it is held to the travel.
    if (!std::isfinite(position))
        position = Clamp(position, s.positionMin, s.positionMax);
}

void ValueLaw::SetValueRange(double min, double max)
{
    shape_ = LawShapeRef(WithValueRange(*shape_, min, max));
}

void ValueLaw::SetPositionRange(double min, double max)
{
    LawShape s = *shape_;
    s.positionMin = min, s.positionMax = max;
    s.RecomputeLogCoefficients();
    shape_ = LawShapeRef(s);
}

void ValueLaw::SetLimits(double lower, double upper)
{
    LawShape s = *shape_;
    s.ApplyLimits(lower, upper);
    shape_ = LawShapeRef(s);
    SetValue(value);
}

void ValueLaw::SetStep(double stepSize)
{
    shape_ = LawShapeRef(WithStep(*shape_, stepSize));
}

void ValueLaw::SetLaw(std::int32_t type, double min, double max, double v, double stepSize)
{
    // The value SetLawType sets on the way is replaced by `v`, and neither the range nor the
    // step depends on it: only the final shape is looked up.
    LawShape s = WithValueRange(WithLawType(*shape_, type), min, max);
    if (stepSize != 0.0)
        s = WithStep(s, stepSize);
    shape_ = LawShapeRef(s);
    SetValue(v);
}

namespace {

/// A law that took its method's law again and kept its shape: the value and position it
/// ended with. Opening a design gives a hundred thousand values the laws of a few dozen
/// methods, nearly all at the value they had when their method's law was taken before, and
/// the steps cost a logarithm or two each time. The answer is a function of the shape, the
/// value, the position and the method's law, all kept here, and no shape is held: a law
/// whose shape would change is not remembered.
struct KeptAnswer {
    LawShape shape;
    std::uint64_t value = 0, position = 0;
    std::uint64_t min = 0, max = 0, step = 0;
    std::int32_t type = 0;
    bool used = false;
    double valueAfter = 0.0, positionAfter = 0.0;
};

std::uint64_t Bits(double d)
{
    return std::bit_cast<std::uint64_t>(d);
}

/// Two places for each hash, so that two methods whose laws meet at one hash do not put each
/// other out in turn.
class KeptAnswers {
public:
    /// The answer kept for these, or null.
    const KeptAnswer* Find(const LawShape& shape, std::int32_t type, double min, double max, double step, double value,
                           double position) const
    {
        const std::size_t at = Place(type, min, max, step, value);
        for (std::size_t way = 0; way < 2; ++way) {
            const KeptAnswer& slot = slots_[at + way];
            if (slot.used && slot.type == type && slot.value == Bits(value) && slot.position == Bits(position) &&
                slot.min == Bits(min) && slot.max == Bits(max) && slot.step == Bits(step) && slot.shape.SameAs(shape))
                return &slot;
        }
        return nullptr;
    }
    /// The place for a new answer: a free one of the two, else the one not filled last.
    KeptAnswer& ToFill(std::int32_t type, double min, double max, double step, double value)
    {
        const std::size_t at = Place(type, min, max, step, value);
        std::size_t way = !slots_[at].used ? 0 : !slots_[at + 1].used ? 1 : (lastFilled_[at / 2] ^ 1u);
        lastFilled_[at / 2] = static_cast<std::uint8_t>(way);
        return slots_[at + way];
    }

private:
    static std::size_t Place(std::int32_t type, double min, double max, double step, double value)
    {
        std::uint64_t h = Bits(min) * 0x9E3779B97F4A7C15ull;
        h ^= Bits(max) + (h << 6) + (h >> 2);
        h ^= Bits(step) + (h << 6) + (h >> 2);
        h ^= Bits(value) + (h << 6) + (h >> 2);
        h ^= static_cast<std::uint64_t>(static_cast<std::uint32_t>(type)) + (h << 6) + (h >> 2);
        h *= 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(h >> (64 - kBits)) * 2;
    }

    static constexpr int kBits = 7;
    std::array<KeptAnswer, std::size_t{2} << kBits> slots_;
    std::array<std::uint8_t, std::size_t{1} << kBits> lastFilled_{};
};

}  // namespace

void ValueLaw::ApplyMethodLaw(std::int32_t type, double min, double max, double stepSize)
{
    // Only the thread's own laws see its answers; made when first needed.
    thread_local std::unique_ptr<KeptAnswers> answers;
    if (!answers)
        answers = std::make_unique<KeptAnswers>();
    if (const KeptAnswer* kept = answers->Find(*shape_, type, min, max, stepSize, value, position)) {
        value = kept->valueAfter;
        position = kept->positionAfter;
        return;
    }
    const std::uint64_t valueBefore = Bits(value), positionBefore = Bits(position);
    // The steps of SetLawType, SetValueRange, SetValue, SetStep and SetLimits, each on the
    // shape the one before left, kept here: a file of a large design takes its methods' laws
    // again for a hundred thousand values, nearly all of which have them already.
    const LawShape& before = *shape_;
    const double kept = value;
    const bool limited = before.limited != 0;
    const double limitMin = before.limitMin, limitMax = before.limitMax;
    LawShape s = WithLawType(before, type);
    SetValueIn(s, s.valueMin > 0.0 ? s.valueMin : 0.0);
    s = WithValueRange(s, min, max);
    SetValueIn(s, kept);
    s = WithStep(s, stepSize);
    if (limited) {
        s.ApplyLimits(limitMin, limitMax);
        SetValueIn(s, value);
    }
    if (!s.SameAs(*shape_)) {
        shape_ = LawShapeRef(s);
        return;
    }
    KeptAnswer& slot = answers->ToFill(type, min, max, stepSize, std::bit_cast<double>(valueBefore));
    slot.shape = s;
    slot.value = valueBefore, slot.position = positionBefore;
    slot.min = Bits(min), slot.max = Bits(max), slot.step = Bits(stepSize);
    slot.type = type;
    slot.used = true;
    slot.valueAfter = value, slot.positionAfter = position;
}

void ValueLaw::SnapToStep()
{
    if (shape_->stepping && shape_->step != 0.0 && !IsDetentMarker(value))
        value = std::floor(value / shape_->step + 0.5) * shape_->step;
}

void ValueLaw::ApplyTopDetent(double& p, int direction) const
{
    const LawShape& s = *shape_;
    if (s.hasTopDetent && p > s.positionMax - 1.0)
        p = direction > 0 ? s.positionMax : s.positionMax - 1.0;
    if (s.hasBottomDetent && p < s.positionMin + 1.0)
        p = direction < 0 ? s.positionMin : s.positionMin + 1.0;
}

namespace {

/// Hands `field` each field of a law's stored form in its order; the step and its flag only
/// where the file has them (`stepped`).
template <class Field>
void ForEachStoredField(LawShape& s, double& position, double& value, bool stepped, Field&& field)
{
    field(s.lawType), field(s.valueMax), field(s.valueMin), field(s.positionMax), field(s.positionMin);
    field(position), field(value);
    field(s.hasBottomDetent), field(s.hasTopDetent), field(s.bottomDetent), field(s.topDetent);
    field(s.limitMin), field(s.limitMax);
    field(s.savedLimitMin), field(s.savedLimitMax), field(s.savedValueMin), field(s.savedValueMax);
    field(s.limited), field(s.savedLawType), field(s.logSlope), field(s.logOffset);
    if (stepped)
        field(s.stepping), field(s.step);
}

/// Largest magnitude a bound of a law's value or position range, and its value and position,
/// may have: beyond it the span of the range and the controls' pixel arithmetic overflow (a
/// range of -1e308..1e308 spans an infinity). The limits and detents are not spans: they keep
/// their own markers near the largest double for "none".
constexpr double kLargestStoredReal = 1e15;

bool SoundReal(double v)
{
    return std::isfinite(v) && std::fabs(v) <= kLargestStoredReal;
}

/// Replaces each real of a stored shape that is not finite by the default law's, and a value or
/// position range with a bound too large to work with by the default law's range; true when
/// one was. A sound shape (every one read) is only looked at.
bool MendShape(LawShape& s, bool stepped)
{
    constexpr std::size_t kMostReals = 20;
    // The stored form's position and value are the law's, checked apart: these stand in.
    auto reals = [stepped](LawShape& shape, std::array<double*, kMostReals>& into) {
        double position = 0, value = 0;
        std::size_t n = 0;
        ForEachStoredField(shape, position, value, stepped, [&](auto& field) {
            if constexpr (std::is_same_v<std::remove_reference_t<decltype(field)>, double>)
                if (&field != &position && &field != &value)
                    into[n++] = &field;
        });
        return n;
    };
    const LawShape defaults;
    bool mended = false;
    for (auto [low, high, fallbackLow, fallbackHigh] :
         {std::tuple{&s.valueMin, &s.valueMax, defaults.valueMin, defaults.valueMax},
          std::tuple{&s.positionMin, &s.positionMax, defaults.positionMin, defaults.positionMax}})
        if (!SoundReal(*low) || !SoundReal(*high)) {
            *low = fallbackLow, *high = fallbackHigh;
            mended = true;
        }
    std::array<double*, kMostReals> fields{};
    const std::size_t n = reals(s, fields);
    const auto read = fields.begin() + static_cast<std::ptrdiff_t>(n);
    if (std::all_of(fields.begin(), read, [](const double* v) { return std::isfinite(*v); }))
        return mended;
    LawShape fallbackShape;
    std::array<double*, kMostReals> fallback{};
    reals(fallbackShape, fallback);
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isfinite(*fields[i]))
            *fields[i] = *fallback[i];
    return true;
}

}  // namespace

bool ValueLaw::Serialize(platform::Archive& ar)
{
    if (ar.IsStoring()) {
        // The order of ForEachStoredField, written without a copy of the shape to hand it.
        const LawShape& s = *shape_;
        ar << s.lawType << s.valueMax << s.valueMin << s.positionMax << s.positionMin << position << value;
        ar << s.hasBottomDetent << s.hasTopDetent << s.bottomDetent << s.topDetent << s.limitMin << s.limitMax;
        ar << s.savedLimitMin << s.savedLimitMax << s.savedValueMin << s.savedValueMax << s.limited << s.savedLawType;
        ar << s.logSlope << s.logOffset << s.stepping << s.step;
        return false;
    }
    const int version = ar.GetDocument() ? ar.GetDocument()->GetFileVersion() : kCurrentDesignVersion;
    // A file of the first version has no step: the law then has none.
    const bool stepped = version > 1;
    LawShape s;
    std::size_t size = 0;
    ForEachStoredField(s, position, value, stepped, [&size](auto& field) { size += sizeof field; });
    // A design reads a hundred thousand laws: one the archive's buffer holds whole is read
    // where it lies, field by field without a check of the buffer for each.
    if (const std::string_view buffered = ar.PeekBuffered(); buffered.size() >= size) {
        const char* at = buffered.data();
        ForEachStoredField(s, position, value, stepped, [&at](auto& field) {
            std::memcpy(&field, at, sizeof field);  // the hosts are little-endian
            at += sizeof field;
        });
        ar.SkipBuffered(size);
    } else {
        ForEachStoredField(s, position, value, stepped, [&ar](auto& field) { ar >> field; });
    }
    // The program stores no real that is not finite, nor one so large that a range's span is
    // infinite: one in a file is damage, and every use of it (the curve, the controls' pixel
    // arithmetic, the comparisons that end a notice) fails on it. Each such field of the shape takes the default law's; the value and the
    // position are then worked out from whichever of them is a number.
    const bool mended = MendShape(s, stepped);
    shape_ = LawShapeRef(s);
    const bool valueSound = SoundReal(value), positionSound = SoundReal(position);
    if (valueSound && positionSound && !mended)
        return false;
    if (positionSound)
        SetPosition(position);
    else
        SetValue(valueSound ? value : (s.valueMin > 0.0 ? s.valueMin : 0.0));
    return true;
}

}  // namespace korvalin
