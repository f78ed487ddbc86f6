/*
 * Holds the look of a control as properties and converts it to and from a stream of tagged tokens.
 * The top byte of a token's id gives its value type, and kProperties ties the id to a ControlStyle
 * field; loading, copying, comparing and writing share that table. A StyleDescriptor adds one flag
 * per row, which after Normalise or FromElement marks the values that differ from the defaults.
 * That common form lets Write recognise an element as equal to a named style and store a reference
 * instead. The end token is written separately.
 */
#include "classlib/ControlStyle.h"

#include "classlib/CPRSException.h"
#include "classlib/ClassLibReader.h"
#include "classlib/ClassLibWriter.h"

#include <algorithm>
#include <iterator>
#include <type_traits>
#include <variant>

namespace korvalin {

namespace {
constexpr const char* kStyleModule = "ParserClasses";

using Field = std::variant<std::int32_t ControlStyle::*, std::int16_t ControlStyle::*, double ControlStyle::*,
                           std::string ControlStyle::*>;

struct Property {
    std::uint32_t id;  // 0: set only together with another property
    Field field;
};

constexpr std::uint32_t B(std::uint32_t n) { return StylePropertyId(kStyleBoolean, n); }
constexpr std::uint32_t I(std::uint32_t n) { return StylePropertyId(kStyleInteger, n); }
constexpr std::uint32_t R(std::uint32_t n) { return StylePropertyId(kStyleReal, n); }

// Every property a style keeps, one field each. The lists and the named-style token are not
// fields and are handled where they are read.
constexpr Property kProperties[] = {
    {B(24), &ControlStyle::StateFlagA},
    {B(25), &ControlStyle::StateFlagB},
    {I(29), &ControlStyle::OffState},
    {I(30), &ControlStyle::OnState},
    {B(23), &ControlStyle::GraphOption},
    {B(22), &ControlStyle::Invisible},
    {B(28), &ControlStyle::Momentary},
    {B(29), &ControlStyle::Invert},
    {B(21), &ControlStyle::RotaryOption},
    {B(20), &ControlStyle::NumericUseSign},
    {B(19), &ControlStyle::MeterReversed},
    {B(27), &ControlStyle::MeterTransparent},
    {B(26), &ControlStyle::MeterPeakOnly},
    {I(26), &ControlStyle::NumericDecimals},
    {I(0), &ControlStyle::BorderSides},
    {I(12), &ControlStyle::BorderStyle},
    {B(0), &ControlStyle::Transparent},
    {I(1), &ControlStyle::NumberOfMarks},
    {I(3), &ControlStyle::FirstMajor},
    {I(2), &ControlStyle::MinorsPerMajor},
    {I(4), &ControlStyle::Shape},
    {I(7), &ControlStyle::OnColour},
    {I(8), &ControlStyle::OffColour},
    {StylePropertyId(kStyleText, 0), &ControlStyle::FontFace},
    {I(5), &ControlStyle::FontSize},
    {B(8), &ControlStyle::Bold},
    {B(9), &ControlStyle::Italic},
    {B(10), &ControlStyle::StrikeOut},
    {B(11), &ControlStyle::Underline},
    {I(11), &ControlStyle::TextColour},
    {B(1), &ControlStyle::FaderSlot},
    {B(2), &ControlStyle::FaderTrolley},
    {B(3), &ControlStyle::FaderScaleTopLeft},
    {B(4), &ControlStyle::FaderScaleBottomRight},
    {B(5), &ControlStyle::SpareOption},
    {B(12), &ControlStyle::Vertical},
    {I(6), &ControlStyle::FillColour},
    {I(9), &ControlStyle::TextAlignment},
    {I(10), &ControlStyle::TextVertical},
    {I(25), &ControlStyle::FaderButtonShape},
    {B(6), &ControlStyle::RotaryScale},
    {I(13), &ControlStyle::RotaryDeadAngle},
    {I(14), &ControlStyle::EqCurveColour},
    {I(17), &ControlStyle::EqActiveColour},
    {I(18), &ControlStyle::EqBypassedColour},
    {I(15), &ControlStyle::EqMarkerColour},
    {I(16), &ControlStyle::EqZeroLineColour},
    {I(19), &ControlStyle::EqMarkerSides},
    {R(0), &ControlStyle::SpinStep},
    {B(13), &ControlStyle::SpinOption},
    {I(20), &ControlStyle::NumericDomain},
    {I(21), &ControlStyle::NumericUnits},
    {I(22), &ControlStyle::MarginBottomRight},
    {I(23), &ControlStyle::MarginTopLeft},
    {B(15), &ControlStyle::ScaleTopLeft},
    {B(16), &ControlStyle::ScaleBottomRight},
    {B(14), &ControlStyle::RotaryTransparent},
    {kStyleTransparentColourId, &ControlStyle::TransparentColour},
    {0, &ControlStyle::HasTransparentColour},
    {B(17), &ControlStyle::NumericOption},
    {B(18), &ControlStyle::ImageStretch},
    {kStylePushValueId, &ControlStyle::PushValue},
    {I(31), &ControlStyle::ImageColumns},
    {I(32), &ControlStyle::ImageRows},
    {StylePropertyId(kStyleResourceNumber, 0), &ControlStyle::StateImageId},
};
constexpr std::size_t kPropertyCount = std::size(kProperties);
constexpr std::size_t kHasTransparentColour = 58;  // the entry with id 0
// The number above is the position of the row, so a row inserted before it shifts it; this check
// then stops the build until the number is changed.
static_assert(kProperties[kHasTransparentColour].id == 0);
static_assert(kPropertyCount <= 80, "the set flags of a style hold 80 properties");

// The order in which the style writer puts the set properties.
const std::uint32_t kWriteOrder[] = {
    I(29), I(30), B(24), B(25), B(23), B(22), B(28), B(29), B(21), I(14), I(15), I(16), I(17), I(18), I(19),
    I(22), I(23), B(15), B(16), B(1),  B(2),  B(3),  B(4),  I(25), B(5),  B(19), B(26), B(27), I(24), B(18), B(0),
    I(6),  I(0),  I(12), I(1),  I(2),  I(3),  I(4),  I(7),  I(8),  StylePropertyId(kStyleText, 0), B(8), I(5),
    B(11), B(10), B(9),  I(9),  I(10), I(11), B(6),  I(13), B(14), B(20), I(20), I(21), B(17), I(26), B(12),
    R(0),  B(13), R(2)};

std::size_t IndexOf(std::uint32_t id)
{
    // Without this test id 0 would match the HasTransparentColour row, which no token may reach
    // directly. The row count serves as the answer for "not found", as it does for unknown ids.
    if (id == 0)
        return kPropertyCount;
    auto it = std::find_if(std::begin(kProperties), std::end(kProperties),
                           [id](const Property& p) { return p.id == id; });
    return static_cast<std::size_t>(it - std::begin(kProperties));
}

// Stores a token into one field: booleans and integers as numbers (a 16-bit field keeps the
// low 16 bits), texts and reals as they are.
void Store(ControlStyle& style, const Field& field, const PropertyToken& token)
{
    // The branch depends on the field's type and, for numbers, on the token's kind. A real put
    // into an integer field loses its fraction, 2.9 becoming 2; 40000 put into a 16-bit field
    // becomes -25536.
    std::visit(
        [&](auto member) {
            using T = std::remove_cvref_t<decltype(style.*member)>;
            if constexpr (std::is_same_v<T, std::string>)
                style.*member = token.Text;
            else if constexpr (std::is_same_v<T, double>)
                style.*member = token.TokenKind == PropertyToken::Kind::Real ? token.Real : token.Integer;
            else if (token.TokenKind == PropertyToken::Kind::Real)
                style.*member = static_cast<T>(token.Real);
            else
                style.*member = static_cast<T>(token.Integer);
        },
        field);
}

void Copy(ControlStyle& to, const ControlStyle& from, const Field& field)
{
    std::visit([&](auto member) { to.*member = from.*member; }, field);
}

bool Same(const ControlStyle& a, const ControlStyle& b, const Field& field)
{
    return std::visit([&](auto member) { return a.*member == b.*member; }, field);
}

void WriteField(ClassLibWriter& out, std::uint32_t id, const ControlStyle& style, const Field& field)
{
    // Flags and whole numbers can share a field type, so the top byte of the id decides between a
    // one-byte and a four-byte value.
    std::visit(
        [&](auto member) {
            using T = std::remove_cvref_t<decltype(style.*member)>;
            if constexpr (std::is_same_v<T, std::string>)
                WriteTextProperty(out, id, style.*member);
            else if constexpr (std::is_same_v<T, double>)
                WriteRealProperty(out, id, style.*member);
            else if ((id >> 24) == kStyleBoolean)
                WriteBooleanProperty(out, id, style.*member != 0);
            else
                WriteIntegerProperty(out, id, style.*member);  // 16-bit fields sign-extended
        },
        field);
}
}  // namespace

// Reads an id and the value bytes its type calls for: one for a boolean, four for an integer or
// real, two for a string or resource number, a counted string for text. Tokens carry no length, so
// an unknown type cannot be stepped over and raises an error, while an unknown number within a
// known type is still read whole.
PropertyToken PropertyToken::Read(ClassLibReader& in)
{
    PropertyToken token;
    token.Id = in.ReadU32();
    switch (token.Id >> 24) {
    case kStyleEnd:
        if (token.Id != 0)
            KORVALIN_PRS_THROW(kPrsIllegalStyle, kStyleModule);
        token.TokenKind = Kind::End;
        break;
    case kStyleBoolean: {
        std::uint8_t byte = 0;
        in.ReadBytes(&byte, 1);
        token.TokenKind = Kind::Boolean;
        token.Integer = byte != 0;
        break;
    }
    case kStyleInteger:
        token.TokenKind = Kind::Integer;
        token.Integer = in.ReadI32();
        break;
    case kStyleText:
        token.TokenKind = Kind::Text;
        token.Text = in.ReadCountedString();
        break;
    case kStyleReal:
        token.TokenKind = Kind::Real;
        token.Real = in.ReadFloatLE();
        break;
    case kStyleStringNumber:
    case kStyleResourceNumber:
        token.TokenKind = Kind::Integer;
        token.Integer = in.ReadStringId();
        break;
    default:
        KORVALIN_PRS_THROW(kPrsIllegalStyle, kStyleModule);
    }
    return token;
}

void WriteIntegerProperty(ClassLibWriter& out, std::uint32_t id, std::int32_t value)
{
    out.WriteU32(id);
    out.WriteI32(value);
}

void WriteBooleanProperty(ClassLibWriter& out, std::uint32_t id, bool value)
{
    out.WriteU32(id);
    const std::uint8_t byte = value ? 1 : 0;
    out.WriteBytes(&byte, 1);
}

void WriteRealProperty(ClassLibWriter& out, std::uint32_t id, double value)
{
    out.WriteU32(id);
    // Narrowed to the four bytes that PropertyToken::Read takes, so digits beyond float precision
    // are lost.
    out.WriteFloatLE(static_cast<float>(value));
}

void WriteTextProperty(ClassLibWriter& out, std::uint32_t id, const std::string& text)
{
    out.WriteU32(id);
    out.WriteCountedString(text);
}

void WriteStyleEnd(ClassLibWriter& out)
{
    out.WriteU32(0);
}

// Applies tokens in file order, so the last one to touch a field wins. With FontSize 12, then a
// named style that sets 10, then FontSize 14, the field ends at 14.
void ElementStyle::Read(ClassLibReader& in, const NamedStyles* styles)
{
    for (;;) {
        const PropertyToken token = PropertyToken::Read(in);
        if (token.TokenKind == PropertyToken::Kind::End)
            return;
        if (token.Id == kStyleFloatListId) {
            FloatList.push_back(static_cast<float>(token.Real));
        } else if (token.Id == kStyleIntListId) {
            IntList.push_back(token.Integer);
        } else if (token.Id == kStyleNamedStyleId) {
            // Without a style list, or with a number not in it, the token is passed over and
            // Fields stay unchanged.
            if (const StyleDescriptor* style = styles ? FindStyle(*styles, static_cast<std::uint16_t>(token.Integer))
                                                      : nullptr)
                style->ApplyTo(Fields);
        } else if (std::size_t i = IndexOf(token.Id); i < kPropertyCount) {
            Store(Fields, kProperties[i].field, token);
            // HasTransparentColour has no token of its own; the arrival of the colour sets it.
            if (token.Id == kStyleTransparentColourId)
                Fields.HasTransparentColour = 1;
        }
    }
}

// Stores one value and flags it as set; false means the id has no row in kProperties and nothing
// changed. The colour also flags its companion row, so that ApplyTo can carry that over too.
bool StyleDescriptor::Set(std::uint32_t id, const PropertyToken& token)
{
    const std::size_t i = IndexOf(id);
    if (i >= kPropertyCount)
        return false;
    Store(Values, kProperties[i].field, token);
    set_.set(i);
    if (id == kStyleTransparentColourId) {
        Values.HasTransparentColour = 1;
        set_.set(kHasTransparentColour);
    }
    return true;
}

void StyleDescriptor::Read(ClassLibReader& in)
{
    StyleId = in.ReadU16();
    Name = in.ReadCountedString();
    for (;;) {
        const PropertyToken token = PropertyToken::Read(in);
        if (token.TokenKind == PropertyToken::Kind::End)
            break;
        // A push value is dropped from a named style, and Set turns down ids it does not know;
        // neither stops the reading.
        if (token.Id != kStylePushValueId)
            Set(token.Id, token);
    }
    Normalise();
}

void StyleDescriptor::WriteBlock(ClassLibWriter& out) const
{
    out.WriteU16(StyleId);
    out.WriteCountedString(Name);
    // Passing no list forces the properties to be written out: a list holding this style would
    // match it with itself and leave a reference to its own number.
    Write(out, nullptr);
    WriteStyleEnd(out);
}

// Clears the flags of values equal to the defaults, because FromElement does not flag those
// either. Otherwise a named style that spells out a default would differ in its flags from a
// matching element, and Equals would miss it. ApplyTo no longer copies a value cleared this way.
void StyleDescriptor::Normalise()
{
    const ControlStyle defaults;
    for (std::size_t i = 0; i < kPropertyCount; ++i)
        if (set_.test(i) && Same(Values, defaults, kProperties[i].field))
            set_.reset(i);
}

// The flags are rebuilt from nothing, so an element that differs from the defaults in FontSize
// alone ends with a single flag.
void StyleDescriptor::FromElement(const ControlStyle& element)
{
    Values = element;
    set_.reset();
    const ControlStyle defaults;
    for (std::size_t i = 0; i < kPropertyCount; ++i)
        if (!Same(Values, defaults, kProperties[i].field))
            set_.set(i);
}

void StyleDescriptor::ApplyTo(ControlStyle& element) const
{
    for (std::size_t i = 0; i < kPropertyCount; ++i)
        if (set_.test(i))
            Copy(element, Values, kProperties[i].field);
}

// StyleId and Name take no part, and values behind cleared flags are ignored. Once the flags are
// known to be equal, testing this side's flags covers both.
bool StyleDescriptor::Equals(const StyleDescriptor& other) const
{
    if (set_ != other.set_)
        return false;
    for (std::size_t i = 0; i < kPropertyCount; ++i)
        if (set_.test(i) && !Same(Values, other.Values, kProperties[i].field))
            return false;
    return true;
}

void StyleDescriptor::Write(ClassLibWriter& out, const NamedStyles* styles) const
{
    if (styles)
        for (const auto& named : *styles)
            if (named->Equals(*this)) {
                WriteIntegerProperty(out, kStyleNamedStyleId, named->StyleId);
                return;
            }
    for (std::uint32_t id : kWriteOrder) {
        const std::size_t i = IndexOf(id);
        // Normalise can clear the colour's own flag when the colour equals the default; the
        // companion flag still tells that a colour was given, so it decides here.
        const bool set = id == kStyleTransparentColourId ? set_.test(kHasTransparentColour) : set_.test(i);
        if (set)
            WriteField(out, id, Values, kProperties[i].field);
    }
}

// Gives the first match, or null. The style still belongs to the list, so the pointer must not be
// kept longer than the list holds it.
const StyleDescriptor* FindStyle(const NamedStyles& styles, std::uint16_t styleId)
{
    for (const auto& style : styles)
        if (style->StyleId == styleId)
            return style.get();
    return nullptr;
}

// Goes through a temporary descriptor, so elements and named styles share one comparison and one
// writer. The end token is left to the caller.
void WriteElementStyle(const ControlStyle& element, ClassLibWriter& out, const NamedStyles* styles)
{
    StyleDescriptor scratch;
    scratch.FromElement(element);
    scratch.Write(out, styles);
}

}  // namespace korvalin
