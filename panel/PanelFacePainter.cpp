/*
 * Paints the simulator's face from back to front: case, bezel, keys, knob, end button, captions
 * and finally the LCD image. It keeps nothing between calls and asks the simulator for the held
 * region, knob outline, colours and image each time.
 */
#include "panel/PanelCanvas.h"
#include "panel/PanelSimulator.h"

namespace korvalin::panel {

namespace {

constexpr Rgb kCase{58, 62, 70};
constexpr Rgb kBezel{24, 26, 30};
constexpr Rgb kKey{196, 198, 204};
constexpr Rgb kKeyPressed{120, 122, 128};
constexpr Rgb kKnob{150, 152, 158};
constexpr Rgb kKnobPressed{110, 112, 118};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kLabel{230, 232, 236};

}  // namespace

void PaintPanelFace(PanelCanvas& canvas, PanelSimulator& sim)
{
    // Uses the same numbering as kRegions, so one value can mark a key, the knob or the end
    // button.
    const int held = sim.CapturedRegion();
    canvas.FillRect({0, 0, PanelFace::kWidth, PanelFace::kHeight}, kCase);
    const FaceRect& lcd = PanelFace::kLcd;
    canvas.FillRect({lcd.left - 8, lcd.top - 8, lcd.right + 8, lcd.bottom + 8}, kBezel);
    for (int r = 0; r < 6; ++r) {
        canvas.FillRect(PanelFace::kRegions[r], held == r ? kKeyPressed : kKey);
        canvas.FrameRect(PanelFace::kRegions[r], kBlack, 1);
    }
    const FaceRect& knob = PanelFace::kRegions[PanelFace::kKnobRegion];
    canvas.FillEllipse(knob, held == PanelFace::kKnobRegion ? kKnobPressed : kKnob);
    canvas.Ellipse({383, 135, 450, 202}, kBlack, 1);
    canvas.Polyline(sim.KnobOutline(), kBlack, 5);
    const FaceRect& end = PanelFace::kRegions[PanelFace::kEndRegion];
    canvas.FillRect(end, held == PanelFace::kEndRegion ? kKeyPressed : kKey);
    canvas.FrameRect(end, kBlack, 1);
    canvas.Text(end, "End", kBlack);
    canvas.Text({lcd.left, lcd.bottom + 12, lcd.right, lcd.bottom + 28}, "4730", kLabel);

    const LcdColours c = sim.Colours();
    // SetLcdPixel clears the bit of a dark pixel, so 1 bits take the light shade. Both shades use
    // the green channel alone.
    canvas.MonoImage(lcd, sim.LcdImage(), 128, 64, Rgb{0, static_cast<std::uint8_t>(c.light), 0},
                     Rgb{0, static_cast<std::uint8_t>(c.dark), 0});
}

}  // namespace korvalin::panel
