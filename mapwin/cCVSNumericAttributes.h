#pragma once

#include "mapwin/ValueText.h"
#include "mapwin/cCVSBorderAttributes.h"

#include <string>

namespace korvalin::mapwin {

/// @brief A value shown as text with units (edit control, text meter): the value, its text and
/// how one becomes the other.
class cCVSNumericAttributes : public virtual cCVSAttributeBase {
public:
    /// The default value formatted at once: "+  1.45M".
    cCVSNumericAttributes();
    cCVSNumericAttributes(const cCVSNumericAttributes&) = default;
    cCVSNumericAttributes& operator=(const cCVSNumericAttributes&) = default;

    virtual void ApplyDescriptor(const DialogBoxElement& element);
    virtual DialogBoxElement& FillDescriptor(DialogBoxElement& element) const;
    virtual void StoreFromPage(const ControlPages& pages);
    virtual void LoadIntoPage(ControlPages& pages) const;
    /// Template, text (counted strings), int16 domain, int16 places, 8-bit point, int16 units,
    /// 8-bit escape, then (from version 8) int32 sign and int32 engineering form.
    virtual void Serialize(platform::Archive& ar);

    /// Sets the text from the value.
    int FormatValueWithUnits();
    /// Sets the value from the text; 0 (and the value 0) when it cannot be read.
    int ParseValueWithUnits();

    ValueTextFormat Format() const;

    std::string text;
    double value = 1450000.0;
    std::int32_t sign = 1;
    std::string layout = "#-#u#.#d#m#U";
    char decimalPoint = '.';
    std::int16_t decimalPlaces = 2;
    char escape = '#';
    std::int32_t domain = kDomainScalar;
    std::int32_t units = kUnitsScalar;
    std::int32_t engineering = 1;
};

}  // namespace korvalin::mapwin
