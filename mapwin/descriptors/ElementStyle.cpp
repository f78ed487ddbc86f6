#include "mapwin/descriptors/ElementStyle.h"

#include "mapwin/MapObjectTypes.h"

#include <type_traits>

namespace korvalin::mapwin {

namespace {
// Every setting a map control exchanges with a descriptor, paired with the style property
// that carries it; `each(elementField, styleField)` is called once per pair, so both
// directions read the same list.
template <class Element, class Style, class Each>
void EachPair(Element& e, Style& s, Each each)
{
    // Border; the border's setting is the orientation that faders and meters keep with it.
    each(e.edgeSides, s.BorderSides);
    each(e.edgeStyle, s.BorderStyle);
    each(e.transparent, s.Transparent);
    each(e.backgroundColour, s.FillColour);
    each(e.borderSetting, s.Vertical);
    // Continuous controls.
    each(e.marks, s.NumberOfMarks);
    each(e.firstMajor, s.FirstMajor);
    each(e.minorsPerMajor, s.MinorsPerMajor);
    each(e.descriptorOption, s.SpareOption);
    each(e.reversed, s.MeterReversed);
    each(e.peakOnly, s.MeterPeakOnly);
    each(e.meterTransparent, s.MeterTransparent);
    // Faders.
    each(e.faderSlot, s.FaderSlot);
    each(e.faderTrolley, s.FaderTrolley);
    each(e.faderScaleTopLeft, s.FaderScaleTopLeft);
    each(e.faderScaleBottomRight, s.FaderScaleBottomRight);
    each(e.faderShape, s.FaderButtonShape);
    // Discrete controls.
    each(e.currentState, s.DiscreteCurrent);
    each(e.stateCount, s.DiscreteMarks);
    // Numeric displays.
    each(e.sign, s.NumericUseSign);
    each(e.domain, s.NumericDomain);
    each(e.units, s.NumericUnits);
    each(e.engineering, s.NumericOption);
    each(e.decimalPlaces, s.NumericDecimals);
    // Lamps and buttons.
    each(e.shape, s.Shape);
    each(e.offColour, s.OffColour);
    each(e.onColour, s.OnColour);
    each(e.offState, s.OffState);
    each(e.onState, s.OnState);
    each(e.visibleWhenOff, s.StateFlagA);
    each(e.visibleWhenOn, s.StateFlagB);
    each(e.invisible, s.Invisible);
    each(e.momentary, s.Momentary);
    each(e.invert, s.Invert);
    each(e.imageResourceId, s.StateImageId);
    // Pictures.
    each(e.imageStyle, s.ImageStretch);
    each(e.imageColumns, s.ImageColumns);
    each(e.imageRows, s.ImageRows);
    each(e.imageTransparent, s.HasTransparentColour);
    each(e.transparentColour, s.TransparentColour);
    // Text.
    each(e.faceName, s.FontFace);
    each(e.pointSize, s.FontSize);
    each(e.bold, s.Bold);
    each(e.italic, s.Italic);
    each(e.underline, s.Underline);
    each(e.strikeOut, s.StrikeOut);
    each(e.horizontalAlignment, s.TextAlignment);
    each(e.verticalAlignment, s.TextVertical);
    each(e.textColour, s.TextColour);
    // Scales.
    each(e.marginTopLeft, s.MarginTopLeft);
    each(e.marginBottomRight, s.MarginBottomRight);
    each(e.marksTopLeft, s.ScaleTopLeft);
    each(e.marksBottomRight, s.ScaleBottomRight);
    // Rotaries.
    each(e.showScale, s.RotaryScale);
    each(e.deadAngle, s.RotaryDeadAngle);
    each(e.rotaryTransparent, s.RotaryTransparent);
    each(e.showValue, s.RotaryOption);
    // Push and spin buttons.
    each(e.pushValue, s.PushValue);
    each(e.spinStep, s.SpinStep);
    each(e.spinStepsPositions, s.SpinOption);
    // Parametric-equaliser graphs.
    each(e.eqCurveColour, s.EqCurveColour);
    each(e.eqActiveColour, s.EqActiveColour);
    each(e.eqBypassedColour, s.EqBypassedColour);
    each(e.eqMarkerColour, s.EqMarkerColour);
    each(e.eqZeroLineColour, s.EqZeroLineColour);
    each(e.eqMarkerSides, s.EqMarkerSides);
}

template <class To, class From>
void Assign(To& to, const From& from)
{
    to = static_cast<To>(from);
}
}  // namespace

void ApplyStyle(const ControlStyle& style, DialogBoxElement& element)
{
    EachPair(element, style, [](auto& to, const auto& from) { Assign(to, from); });
    // A scale keeps its orientation apart from the border's.
    element.scaleVertical = style.Vertical;
}

ControlStyle StyleOf(const DialogBoxElement& element)
{
    ControlStyle style;
    EachPair(element, style, [](const auto& from, auto& to) { Assign(to, from); });
    if (element.code == kMapScale)
        style.Vertical = element.scaleVertical;
    return style;
}

}  // namespace korvalin::mapwin
