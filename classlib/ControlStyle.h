#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvalin {

class ClassLibReader;
class ClassLibWriter;
class StyleDescriptor;

/// A style property id: the value type in the top 8 bits, the property number below.
constexpr std::uint32_t StylePropertyId(std::uint32_t type, std::uint32_t number)
{
    return type << 24 | number;
}

/// Value types of the property stream.
enum StyleValueType : std::uint32_t {
    kStyleEnd = 0,
    kStyleBoolean = 8,
    kStyleInteger = 9,
    kStyleText = 10,
    kStyleReal = 11,
    kStyleStringNumber = 12,
    kStyleResourceNumber = 13,
};

/// Properties with a meaning of their own beyond setting one field.
inline constexpr std::uint32_t kStyleTransparentColourId = StylePropertyId(kStyleInteger, 24);
inline constexpr std::uint32_t kStyleIntListId = StylePropertyId(kStyleInteger, 27);
inline constexpr std::uint32_t kStyleNamedStyleId = StylePropertyId(kStyleInteger, 28);
inline constexpr std::uint32_t kStyleFloatListId = StylePropertyId(kStyleReal, 1);
inline constexpr std::uint32_t kStylePushValueId = StylePropertyId(kStyleReal, 2);

/// @brief The appearance and behaviour settings of one map-window control, each at the value a
/// new element starts with. Flags hold 0 or 1; colours are 0x00BBGGRR.
struct ControlStyle {
    std::int32_t StateFlagA = 1;
    std::int32_t StateFlagB = 1;
    std::int32_t OffState = 0;
    std::int32_t OnState = 1;  ///< 0xFFFF: any state other than OffState
    std::int32_t GraphOption = 1;
    std::int32_t Invisible = 0;
    std::int32_t Momentary = 0;
    std::int32_t Invert = 0;
    std::int32_t RotaryOption = 0;
    std::int32_t NumericUseSign = 1;
    std::int32_t MeterReversed = 0;
    std::int32_t MeterTransparent = 0;
    std::int32_t MeterPeakOnly = 0;
    std::int32_t NumericDecimals = 2;
    std::int32_t BorderSides = 0xF;
    std::int32_t BorderStyle = 5;
    std::int32_t Transparent = 0;
    std::int16_t NumberOfMarks = 11;
    std::int16_t FirstMajor = 0;
    std::int16_t MinorsPerMajor = 5;
    std::int32_t Reserved1 = 0;
    std::int32_t Reserved2 = 100;
    std::int32_t DiscreteCurrent = 0;  ///< state shown while designing
    std::int16_t DiscreteMarks = 2;    ///< number of states
    std::int16_t Shape = 0;
    std::int16_t CurrentState = 0;
    std::int32_t OnColour = 0x0000FF;
    std::int32_t OffColour = 0x000070;
    std::string FontFace = "Arial";
    std::int32_t FontSize = 10;
    std::int32_t Bold = 0;
    std::int32_t Italic = 0;
    std::int32_t StrikeOut = 0;
    std::int32_t Underline = 0;
    std::int32_t TextColour = 0;
    std::int32_t FaderSlot = 1;
    std::int32_t FaderTrolley = 1;
    std::int32_t FaderScaleTopLeft = 1;
    std::int32_t FaderScaleBottomRight = 1;
    std::int32_t SpareOption = 0;
    std::int32_t Vertical = 1;
    std::int32_t FillColour = 0xC0C0C0;
    std::int32_t TextAlignment = 0;
    std::int32_t TextVertical = 0;
    std::int16_t FaderButtonShape = 0;
    std::int32_t RotaryScale = 1;
    std::int16_t RotaryDeadAngle = 90;
    std::int32_t EqCurveColour = 0xFFFFFF;
    std::int32_t EqActiveColour = 0x808080;
    std::int32_t EqBypassedColour = 0;
    std::int32_t EqMarkerColour = 0xFFFFFF;
    std::int32_t EqZeroLineColour = 0xFFFFFF;
    std::int32_t EqMarkerSides = 0xF;
    double SpinStep = 10.0;
    std::int32_t SpinOption = 0;
    std::int32_t NumericDomain = 4;
    std::int32_t NumericUnits = 6;
    std::int32_t MarginBottomRight = 10;
    std::int32_t MarginTopLeft = 10;
    std::int32_t ScaleTopLeft = 1;
    std::int32_t ScaleBottomRight = 0;
    std::int32_t RotaryTransparent = 0;
    std::int32_t TransparentColour = 0xC0C0C0;
    std::int32_t HasTransparentColour = 0;
    std::int32_t NumericOption = 1;
    std::int32_t ImageStretch = 0;
    double PushValue = 0.0;
    std::int32_t ImageColumns = 1;
    std::int32_t ImageRows = 1;
    std::int32_t StateImageId = 0;  ///< string number of the resource with the state image; 0 none

    bool operator==(const ControlStyle&) const = default;
};

/// @brief One token of a property stream: its id and the value its type carries.
struct PropertyToken {
    enum class Kind { End, Boolean, Integer, Text, Real };

    /// Reads the id and the value its type gives; an undefined type is an "Illegal style
    /// descriptor" error.
    static PropertyToken Read(ClassLibReader& in);

    std::uint32_t Id = 0;
    Kind TokenKind = Kind::End;
    std::int32_t Integer = 0;  ///< booleans (0 or 1), integers and string numbers
    double Real = 0;
    std::string Text;
};

/// Token writers of the property stream.
void WriteIntegerProperty(ClassLibWriter& out, std::uint32_t id, std::int32_t value);
void WriteBooleanProperty(ClassLibWriter& out, std::uint32_t id, bool value);
void WriteRealProperty(ClassLibWriter& out, std::uint32_t id, double value);
void WriteTextProperty(ClassLibWriter& out, std::uint32_t id, const std::string& text);
void WriteStyleEnd(ClassLibWriter& out);

/// How the readers find a named style by number (the library's style list).
using NamedStyles = std::vector<std::unique_ptr<StyleDescriptor>>;

/// @brief The style of one element: the fields and the two lists that only the stream fills.
struct ElementStyle {
    /// Reads tokens up to the end token; a named-style token applies that style of `styles`
    /// at once, so later tokens override it.
    void Read(ClassLibReader& in, const NamedStyles* styles);

    ControlStyle Fields;
    std::vector<float> FloatList;    ///< one entry per 11:1 token (the marks of a scale)
    std::vector<std::int32_t> IntList;  ///< one entry per 9:27 token
};

/// @brief A named style ("STYL"), and the scratch form an element's style is written through:
/// values with a set flag each; a property whose flag is clear is not part of the style.
class StyleDescriptor {
public:
    /// Reads a "STYL" body, then normalises it.
    void Read(ClassLibReader& in);
    /// Writes a "STYL" body that Read reads back.
    void WriteBlock(ClassLibWriter& out) const;
    /// Clears the flag of every property that holds the default.
    void Normalise();
    void FromElement(const ControlStyle& element);
    void ApplyTo(ControlStyle& element) const;
    bool Equals(const StyleDescriptor& other) const;
    /// The style's tokens: only the named-style token when `styles` holds an equal style,
    /// else every set property in the fixed order. No end token.
    void Write(ClassLibWriter& out, const NamedStyles* styles) const;
    bool IsEmpty() const { return set_.none(); }
    /// Sets one property by id (a known one only); false for ids the style does not keep.
    bool Set(std::uint32_t id, const PropertyToken& token);

    std::uint16_t StyleId = 0;
    std::string Name;
    ControlStyle Values;

private:
    std::bitset<80> set_;
};

/// The first style of `styles` with that number; null when none.
const StyleDescriptor* FindStyle(const NamedStyles& styles, std::uint16_t styleId);
/// An element's style tokens (FromElement on a scratch descriptor, then Write); the caller
/// writes anything further and the end token.
void WriteElementStyle(const ControlStyle& element, ClassLibWriter& out, const NamedStyles* styles);

}  // namespace korvalin
