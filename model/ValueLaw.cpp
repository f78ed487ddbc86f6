#include "model/ValueLaw.h"

#include <algorithm>
#include <cmath>

namespace korvalin {

namespace {
constexpr int kCurrentDesignVersion = 46;

double Clamp(double v, double a, double b)
{
    double lo = std::min(a, b), hi = std::max(a, b);
    return v < lo ? lo : (v > hi ? hi : v);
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

ValueLaw& ValueLaw::operator=(const ValueLaw& other)
{
    if (this == &other)
        return *this;
    logSlope = other.logSlope;
    logOffset = other.logOffset;
    lawType = other.lawType;
    hasBottomDetent = other.hasBottomDetent;
    bottomDetent = other.bottomDetent;
    hasTopDetent = other.hasTopDetent;
    topDetent = other.topDetent;
    positionMin = other.positionMin;
    positionMax = other.positionMax;
    limitMin = other.limitMin;
    limitMax = other.limitMax;
    valueMin = other.valueMin;
    valueMax = other.valueMax;
    value = other.value;
    savedLimitMin = other.savedLimitMin;
    savedLimitMax = other.savedLimitMax;
    savedValueMin = other.savedValueMin;
    savedValueMax = other.savedValueMax;
    savedLawType = other.savedLawType;
    limited = other.limited;
    // A copy that lost its step would let a control set values between the steps the
    // original allows.
    stepping = other.stepping;
    step = other.step;
    SetValue(other.value);
    return *this;
}

void ValueLaw::RecomputeLogCoefficients()
{
    if (lawType != kLawLog)
        return;
    double lmin = std::log10(valueMin), lmax = std::log10(valueMax);
    logSlope = (positionMin - positionMax) / (lmin - lmax);
    logOffset = ((positionMax + positionMin) - logSlope * (lmin + lmax)) / 2.0;
}

void ValueLaw::SetLawType(std::int32_t type)
{
    double oldLimitMin = limitMin, oldLimitMax = limitMax;
    lawType = type;
    switch (type) {
    case kLawLog:
        valueMin = limitMin = 10.0;
        valueMax = limitMax = 1000.0;
        RecomputeLogCoefficients();
        break;
    case kLawGain:
    case kLawGainLinear:
        positionMin = 0.0, positionMax = 1000.0;
        valueMin = type == kLawGain ? -10.0 : -60.0;
        valueMax = 10.0;
        limitMin = detent::kGainOff, limitMax = 10.0;
        hasBottomDetent = 1, bottomDetent = detent::kGainOff;
        hasTopDetent = 0, topDetent = 0.0;
        break;
    case kLawFreq:
        positionMin = 0.0, positionMax = std::log10(1000.0) / std::log10(FrequencyStepRatio());
        valueMin = limitMin = 20.0;
        valueMax = limitMax = 20000.0;
        hasBottomDetent = 0, bottomDetent = 0.0;
        hasTopDetent = 0, topDetent = 0.0;
        break;
    case kLawThreshold:
        positionMin = 0.0, positionMax = 1000.0;
        limitMin = valueMin, limitMax = detent::kThresholdOff;
        hasTopDetent = 1, topDetent = detent::kThresholdOff;
        break;
    case kLawRatio:
        positionMin = 0.0, positionMax = 1000.0;
        valueMin = 1.0;
        limitMin = 1.0, limitMax = detent::kInfiniteRatio;
        hasTopDetent = 1, topDetent = detent::kInfiniteRatio;
        break;
    case kLawRelease:
        positionMin = 0.0, positionMax = 1000.0;
        limitMin = valueMin, limitMax = detent::kInfiniteRelease;
        hasTopDetent = 1, topDetent = detent::kInfiniteRelease;
        break;
    case kLawNotch:
        positionMin = -20.0, positionMax = 19.0;
        limitMin = detent::kNotchOff, limitMax = valueMax;
        hasBottomDetent = 1, bottomDetent = detent::kNotchOff;
        break;
    default:  // linear, and unknown types, which behave like it here
        limitMin = valueMin, limitMax = valueMax;
        break;
    }
    if (limited)
        SetLimits(oldLimitMin, oldLimitMax);
    SetValue(valueMin > 0.0 ? valueMin : 0.0);
}

void ValueLaw::ComputeValue(double p)
{
    // The detented ends of the travel are reserved for the detents: the curve spans the rest.
    double pmin = positionMin + (hasBottomDetent ? 1.0 : 0.0);
    double pmax = positionMax - (hasTopDetent ? 1.0 : 0.0);
    if (IsLinearType(lawType)) {
        value = LinearMap(pmin, pmax, valueMin, valueMax, p);
    } else if (lawType == kLawLog) {
        value = std::pow(10.0, (p - logOffset) / logSlope);
    } else if (lawType == kLawGain) {
        double t = LinearMap(pmin, pmax, 0.0, 1000.0, p);
        if (t < 1.0)
            value = -100.0;
        else if (t < 500.0)
            value = LogMap(1.0, 500.0, -100.0, valueMin, t);
        else
            value = LinearMap(500.0, 1000.0, valueMin, valueMax, t);
    } else if (lawType == kLawFreq) {
        value = std::pow(FrequencyStepRatio(), p) * 20.0;
    }
    value = Clamp(value, limitMin, limitMax);
}

void ValueLaw::SetPosition(double p)
{
    p = Clamp(p, positionMin, positionMax);
    position = p;
    double travel = std::fabs(positionMin - positionMax);
    double margin = travel < 100.0 ? 0.01 : (travel < 1000.0 ? 0.1 : 1.0);
    if (hasBottomDetent && p < positionMin + margin) {
        value = bottomDetent;
        return;
    }
    if (hasTopDetent && p > positionMax - margin) {
        value = topDetent;
        return;
    }
    ComputeValue(p);
}

void ValueLaw::ComputePosition()
{
    double pmin = positionMin + (hasBottomDetent ? 1.0 : 0.0);
    double pmax = positionMax - (hasTopDetent ? 1.0 : 0.0);
    if (IsLinearType(lawType)) {
        position = LinearMap(valueMin, valueMax, pmin, pmax, value);
    } else if (lawType == kLawLog) {
        position = LogMap(valueMin, valueMax, pmin, pmax, value);
    } else if (lawType == kLawGain) {
        double t = value >= valueMin ? LinearMap(valueMin, valueMax, 500.0, 1000.0, value)
                                     : InverseLogMap(1.0, 500.0, -100.0, valueMin, value);
        position = LinearMap(0.0, 1000.0, pmin, pmax, t);
    } else if (lawType == kLawFreq) {
        position = std::log10(value / 20.0) / std::log10(FrequencyStepRatio());
    }
}

void ValueLaw::SetValue(double v)
{
    value = v;
    if (hasBottomDetent && (lawType == kLawGain ? v == bottomDetent : v < valueMin)) {
        value = bottomDetent;
        position = positionMin;
        return;
    }
    if (hasTopDetent && v > valueMax) {
        value = topDetent;
        position = positionMax;
        return;
    }
    value = Clamp(value, limitMin, limitMax);
    ComputePosition();
}

void ValueLaw::SetValueRange(double min, double max)
{
    valueMin = min, valueMax = max;
    switch (lawType) {
    case kLawLog:
        if (min < 0.0)
            min = 0.01;
        if (max < 0.0)
            max = 0.01;
        valueMin = limitMin = min;
        valueMax = limitMax = max;
        RecomputeLogCoefficients();
        break;
    case kLawFreq:
        min = std::max(min, 20.0), max = std::max(max, 20.0);
        valueMin = limitMin = min;
        valueMax = limitMax = max;
        break;
    case kLawGain:
    case kLawGainLinear:
        limitMax = max;
        break;
    case kLawThreshold:
    case kLawRatio:
    case kLawRelease:
        limitMin = min;
        break;
    default:
        limitMin = min, limitMax = max;
        break;
    }
}

void ValueLaw::SetPositionRange(double min, double max)
{
    positionMin = min, positionMax = max;
    RecomputeLogCoefficients();
}

void ValueLaw::SetLimits(double lower, double upper)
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
    SetValue(value);
}

void ValueLaw::SnapToStep()
{
    if (stepping && step != 0.0 && !IsDetentMarker(value))
        value = std::floor(value / step + 0.5) * step;
}

void ValueLaw::ApplyTopDetent(double& p, int direction) const
{
    if (hasTopDetent && p > positionMax - 1.0)
        p = direction > 0 ? positionMax : positionMax - 1.0;
    if (hasBottomDetent && p < positionMin + 1.0)
        p = direction < 0 ? positionMin : positionMin + 1.0;
}

void ValueLaw::Serialize(platform::Archive& ar)
{
    if (ar.IsStoring()) {
        ar << lawType << valueMax << valueMin << positionMax << positionMin << position << value;
        ar << hasBottomDetent << hasTopDetent << bottomDetent << topDetent << limitMin << limitMax;
        ar << savedLimitMin << savedLimitMax << savedValueMin << savedValueMax << limited << savedLawType;
        ar << logSlope << logOffset << stepping << step;
        return;
    }
    ar >> lawType >> valueMax >> valueMin >> positionMax >> positionMin >> position >> value;
    ar >> hasBottomDetent >> hasTopDetent >> bottomDetent >> topDetent >> limitMin >> limitMax;
    ar >> savedLimitMin >> savedLimitMax >> savedValueMin >> savedValueMax >> limited >> savedLawType;
    ar >> logSlope >> logOffset;
    int version = ar.GetDocument() ? ar.GetDocument()->GetFileVersion() : kCurrentDesignVersion;
    if (version > 1) {
        ar >> stepping >> step;
    } else {
        stepping = 0;
        step = 0.0;
    }
}

}  // namespace korvalin
