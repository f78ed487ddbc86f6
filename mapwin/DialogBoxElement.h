#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvalin::mapwin {

/// @brief The settings of one control of a macro's dialog-box descriptor that the map
/// controls exchange with it: its code, rectangle and style fields. The class library's
/// descriptor reader fills it from an element and its writer writes it back.
struct DialogBoxElement {
    std::int32_t code = 0;
    /// The method code of the parameter the element binds.
    std::uint32_t parameterKey = 0;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    // Border.
    std::int32_t edgeSides = 0xF;
    std::int32_t edgeStyle = 5;
    std::int32_t transparent = 0;
    std::uint32_t backgroundColour = 0xC0C0C0;
    std::int32_t borderSetting = 1;
    // Continuous controls.
    std::int16_t marks = 11;
    std::int16_t firstMajor = 0;
    std::int16_t minorsPerMajor = 5;
    std::int32_t descriptorOption = 0;
    // Meters.
    std::int32_t reversed = 0;
    std::int32_t peakOnly = 0;
    std::int32_t meterTransparent = 0;
    // Discrete controls.
    std::int16_t currentState = 0;
    std::int16_t stateCount = 2;
    /// The states a combo box does not offer, in rising order.
    std::vector<std::int32_t> inactiveStates;
    // Numeric displays.
    std::int32_t sign = 1;
    std::int32_t domain = 4;
    std::int32_t units = 6;
    std::int32_t engineering = 1;
    std::int16_t decimalPlaces = 2;
    // Faders: the slot, the trolley, the marks on the top or left and on the bottom or right
    // side, and the button's shape.
    std::int32_t faderSlot = 1;
    std::int32_t faderTrolley = 1;
    std::int32_t faderScaleTopLeft = 1;
    std::int32_t faderScaleBottomRight = 1;
    std::int16_t faderShape = 0;
    // Two-state controls (lamps and buttons).
    std::int16_t shape = 0;
    std::uint32_t offColour = 0xC0C0C0;
    std::uint32_t onColour = 0x0000FF;
    std::int32_t offState = 0;
    std::int32_t onState = 1;
    std::int32_t visibleWhenOff = 1;
    std::int32_t visibleWhenOn = 1;
    std::int32_t invisible = 0;
    std::int32_t momentary = 0;
    std::int32_t invert = 0;
    /// 1: the control always shows off.
    std::int16_t forcedOffCode = 0;
    /// The class library's resource of the picture, 0 for none.
    std::int32_t imageResourceId = 0;
    // Images.
    std::int32_t imageStyle = 0;
    std::int32_t imageColumns = 1;
    std::int32_t imageRows = 1;
    std::int32_t imageTiled = 0;
    std::int32_t imageTransparent = 0;
    std::uint32_t transparentColour = 0;
    // Text: the font by face and point size with its flags, the justification and colour.
    std::string faceName = "Arial";
    std::int32_t pointSize = 10;
    std::int32_t bold = 0;
    std::int32_t italic = 0;
    std::int32_t underline = 0;
    std::int32_t strikeOut = 0;
    std::int32_t horizontalAlignment = 0;
    std::int32_t verticalAlignment = 0;
    std::uint32_t textColour = 0;
    // Scales: range, orientation, margins, law, which sides carry marks, and the marks.
    float scaleMinimum = 0.0f;
    float scaleMaximum = 0.0f;
    std::int32_t scaleVertical = 1;
    std::int32_t marginTopLeft = 10;
    std::int32_t marginBottomRight = 10;
    std::int16_t scaleType = 0;
    std::int32_t marksTopLeft = 1;
    std::int32_t marksBottomRight = 0;
    std::vector<float> values;
    /// A label's text: its number among the class library's strings.
    std::int32_t stringNumber = 0;
    // Rotaries.
    std::int32_t showScale = 1;
    std::int16_t deadAngle = 90;
    std::int32_t rotaryTransparent = 0;
    /// 1: the rotary shows its value while it is turned.
    std::int32_t showValue = 0;
    // Push and spin buttons.
    /// The value a push button sets on release.
    double pushValue = 0.0;
    /// A spin button's increment per step (negative: a decrement button).
    double spinStep = 10.0;
    /// 1: a spin button steps the law position, 0: the value.
    std::int32_t spinStepsPositions = 0;
    // Parametric-equaliser graphs: the colours of the curve, of a band's handle in use and
    // bypassed, of the selected band's markers and of the 0 dB line, and the sides that carry
    // markers (bits: 1 left, 2 right, 4 top, 8 bottom).
    std::uint32_t eqCurveColour = 0xFFFFFF;
    std::uint32_t eqActiveColour = 0x808080;
    std::uint32_t eqBypassedColour = 0;
    std::uint32_t eqMarkerColour = 0xFFFFFF;
    std::uint32_t eqZeroLineColour = 0xFFFFFF;
    std::int32_t eqMarkerSides = 0xF;
};

}  // namespace korvalin::mapwin
