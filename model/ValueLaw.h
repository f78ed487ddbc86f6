#pragma once

#include "platform/Archive.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvalin {

/// Huge values that stand for "off" or "infinite" at the ends of a control's travel; they are
/// never shown as numbers and never rounded to a step.
namespace detent {
inline constexpr double kGainOff = -1.7e308;
inline constexpr double kNotchOff = -1.7e307;
inline constexpr double kInfiniteRatio = 1.7e308;
inline constexpr double kThresholdOff = 1.7e307;
inline constexpr double kInfiniteRelease = 1.7e306;
/// Bounds beyond this magnitude given to SetLimits mean "keep the detent".
inline constexpr double kThreshold = 1.7e300;
}  // namespace detent

/// The nine curves of a law; the numbers are stored in method scripts and design files.
enum LawType : std::int32_t {
    kLawLinear = 0,
    kLawLog = 1,
    kLawGain = 2,
    kLawFreq = 3,
    kLawThreshold = 4,
    kLawRatio = 5,
    kLawRelease = 6,
    kLawNotch = 7,
    kLawGainLinear = 8,
};

/// The script name of a law type ("LAW_LINEAR" ...); null outside 0 to 8.
const char* LawTypeName(std::int32_t type);

/// 2^0.05: twenty frequency-law steps per octave, computed once.
double FrequencyStepRatio();

/// @brief What a law is apart from where it stands: its curve, ranges, detents, limits and
/// step. Values of one method share one shape, so a shape is kept once (see LawShapeRef) and
/// never changed in place. Reals first, then words: no padding, so that two shapes are the same
/// exactly when their bytes are.
struct LawShape {
    double logSlope = 0.0;
    double logOffset = 0.0;
    double bottomDetent = 0.0;
    double topDetent = 0.0;
    double positionMin = -100.0;
    double positionMax = 100.0;
    double limitMin = 0.0;
    double limitMax = 255.0;
    double valueMin = 0.0;
    double valueMax = 255.0;
    double savedLimitMin = 0.0;
    double savedLimitMax = 0.0;
    double savedValueMin = 0.0;
    double savedValueMax = 0.0;
    double step = 0.0;
    std::int32_t lawType = kLawLinear;
    std::int32_t hasBottomDetent = 0;
    std::int32_t hasTopDetent = 0;
    std::int32_t savedLawType = 0;
    std::int32_t stepping = 0;
    std::int32_t limited = 0;

    /// Byte for byte, so that -0.0 and 0.0 stay apart (they are stored apart) and a NaN
    /// equals itself.
    bool SameAs(const LawShape& other) const;

    void RecomputeLogCoefficients();
    /// Narrows the limits (see ValueLaw::SetLimits), leaving the value alone.
    void ApplyLimits(double lower, double upper);
};

/// @brief A counted reference to a kept, unchangeable law shape. Equal shapes are kept once,
/// for every law of the program; a shape goes when its last reference does. References may be
/// taken and dropped on any thread. The shape of a default-constructed law is kept for the
/// program's life, and references to it are not counted: every value made takes one first.
class LawShapeRef {
public:
    /// The shape of a default-constructed law.
    LawShapeRef();
    /// The kept shape equal to `shape`, kept now if it was not.
    explicit LawShapeRef(const LawShape& shape);
    LawShapeRef(const LawShapeRef& other) noexcept;
    /// Takes the other's reference; the other is left with the default shape.
    LawShapeRef(LawShapeRef&& other) noexcept;
    LawShapeRef& operator=(const LawShapeRef& other) noexcept;
    LawShapeRef& operator=(LawShapeRef&& other) noexcept;
    ~LawShapeRef();

    const LawShape& operator*() const { return *shape_; }
    const LawShape* operator->() const { return shape_; }
    /// How many distinct shapes are kept now. Only tests call it.
    static std::size_t KeptCount();

private:
    const LawShape* shape_;
};

/// @brief While one lives, the shapes the laws made on its thread find are kept at hand, and
/// a shape found again among them is taken without the lock of the kept shapes: a design read
/// from a file gives a hundred thousand laws a few dozen shapes. The shapes it kept go with it
/// when no law holds them. One may live inside another.
class LawShapeReading {
public:
    LawShapeReading();
    ~LawShapeReading();
    LawShapeReading(const LawShapeReading&) = delete;
    LawShapeReading& operator=(const LawShapeReading&) = delete;

private:
    friend class LawShapeRef;
    struct Found {
        std::size_t hash;
        const LawShape* shape;
    };
    /// The kept shape equal to `shape`, with a reference taken for the caller.
    const LawShape* Find(const LawShape& shape);

    std::vector<Found> found_;
    LawShapeReading* outer_;
    static thread_local LawShapeReading* current_;
};

/// @brief Maps a control's position to a continuous parameter's value and back by one of nine
/// curves, with detents at the ends of the travel, narrowing limits and an optional step.
///
/// A law holds its position and value itself and shares its shape (LawShape) with every law
/// of the same shape: a large design holds a hundred thousand laws of a few hundred shapes.
class ValueLaw {
public:
    ValueLaw() = default;
    ValueLaw(const ValueLaw& other) { *this = other; }
    /// Takes the other's shape, then its value through SetValue so that the position follows
    /// this law's own curve.
    ValueLaw& operator=(const ValueLaw& other);

    void SetLawType(std::int32_t type);
    std::int32_t GetLawType() const { return shape_->lawType; }
    void SetPosition(double p);
    void SetValue(double v);
    double GetPosition() const { return position; }
    double GetValue() const { return value; }
    void SetValueRange(double min, double max);
    void GetValueRange(double& min, double& max) const { min = shape_->valueMin, max = shape_->valueMax; }
    void SetPositionRange(double min, double max);
    void GetPositionRange(double& min, double& max) const { min = shape_->positionMin, max = shape_->positionMax; }
    void GetLimitRange(double& min, double& max) const { min = shape_->limitMin, max = shape_->limitMax; }
    void SetLimits(double lower, double upper);
    /// The program sets the step with the rest of a law (SetLaw, ApplyMethodLaw); tests alone set it by itself.
    void SetStep(double stepSize);
    /// As SetLawType, SetValueRange, SetValue and (unless `stepSize` is 0) SetStep in that
    /// order, with the shape looked up among the shared ones once instead of three times:
    /// every value of a new processing object is bound so.
    void SetLaw(std::int32_t type, double min, double max, double v, double stepSize);
    /// As SetLawType, SetValueRange, SetValue of the value it had, SetStep and, when it was
    /// limited, SetLimits to the limits it had, in that order, with the shape looked up among
    /// the shared ones once, and not at all when it stays the same: a value taking its
    /// method's law again.
    void ApplyMethodLaw(std::int32_t type, double min, double max, double stepSize);
    void SnapToStep();
    void ApplyTopDetent(double& p, int direction) const;
    void RecomputeLogCoefficients();
    /// The design-file form; loading reads the step only from files of version 2 on. Loading
    /// answers true when a stored real was not finite and the law was mended: such a field of
    /// the shape takes the default law's, and the value follows the position (or the position
    /// the value) when only one of them is a number.
    bool Serialize(platform::Archive& ar);
    /// The shape: curve, ranges, detents, limits and step.
    const LawShape& Shape() const { return *shape_; }

    double position = 0.0;
    double value = 0.0;

private:
    void ComputeValue(double p);
    /// Sets the position the value has under the law's shape `s`.
    void ComputePositionIn(const LawShape& s);
    void SetValueIn(const LawShape& s, double v);

    LawShapeRef shape_;
};

/// Linear interpolation held to the ends of [x0, x1] (either order); y0 when x1 equals x0.
double LinearMap(double x0, double x1, double y0, double y1, double x);
/// Interpolation over log10 of x; ranges reaching 0 or below are shifted to start at 2.
double LogMap(double x0, double x1, double y0, double y1, double x);
/// The inverse of LogMap: the x that LogMap takes to y.
double InverseLogMap(double x0, double x1, double y0, double y1, double y);

}  // namespace korvalin
