#pragma once

#include "mapwin/cCVSBorderAttributes.h"

namespace korvalin::mapwin {

/// @brief Marks and range of a control showing one continuous value. The position range,
/// current position and limits are copies the owning control takes from its value's law.
class cCVSContinuousAttributes : public virtual cCVSAttributeBase {
public:
    cCVSContinuousAttributes() = default;
    /// Copies the mark settings only: the range and limits belong to the copy's own value.
    cCVSContinuousAttributes(const cCVSContinuousAttributes& other);
    cCVSContinuousAttributes& operator=(const cCVSContinuousAttributes&) = default;

    virtual void ApplyDescriptor(const DialogBoxElement& element);
    virtual DialogBoxElement& FillDescriptor(DialogBoxElement& element) const;
    /// The five fields by the general rule; a mark count of 0 becomes 1.
    virtual void StoreFromPage(const ControlPages& pages);
    virtual void LoadIntoPage(ControlPages& pages) const;
    /// The three mark settings only: a control without a value has no limits to show.
    void LoadMarksIntoPage(ControlPages& pages) const;
    /// int16 marks, first major, minors per major.
    virtual void Serialize(platform::Archive& ar);

    std::int16_t marks = 11;
    std::int16_t firstMajor = 0;
    std::int16_t minorsPerMajor = 5;
    double positionMin = 0.0;
    double positionMax = 100.0;
    double current = 0.0;
    double lowerLimit = 0.0;
    double upperLimit = 0.0;
};

/// @brief State and number of states of a control showing one discrete value.
class cCVSDiscreteAttributes : public virtual cCVSAttributeBase {
public:
    cCVSDiscreteAttributes() = default;
    cCVSDiscreteAttributes(const cCVSDiscreteAttributes&) = default;
    cCVSDiscreteAttributes& operator=(const cCVSDiscreteAttributes&) = default;

    virtual void ApplyDescriptor(const DialogBoxElement& element);
    virtual DialogBoxElement& FillDescriptor(DialogBoxElement& element) const;
    virtual void StoreFromPage(const ControlPages& pages);
    virtual void LoadIntoPage(ControlPages& pages) const;
    /// int16 current state, number of marks.
    virtual void Serialize(platform::Archive& ar);

    std::int16_t currentState = 0;
    std::int16_t marks = 2;
};

}  // namespace korvalin::mapwin
