#pragma once

#include "mapwin/ControlPages.h"
#include "mapwin/properties/ControlPropertyPage.h"

#include <functional>
#include <map>
#include <optional>

namespace korvalin {
class CAPPKorvalinDoc;
namespace platform {
class Profile;
}
}  // namespace korvalin

namespace korvalin::mapwin {

/// Chooses one of the design's shared images (the Gallery dialog), starting at `current`;
/// none when the user cancels.
using ImageChooser = std::function<std::optional<CCOMManagedResource*>(CCOMManagedResource* current)>;
/// Stands a chooser in for the Gallery dialog (only tests call it; empty gives the Gallery back).
void SetImageChooser(ImageChooser chooser);
/// The image the user chooses in the Gallery dialog of the open design, which opens with
/// `current` selected: none when cancelled or no design is open, null when the gallery had
/// none selected.
std::optional<CCOMManagedResource*> ChooseSharedImage(CCOMManagedResource* current);
/// The chosen image when its picture can be shown; otherwise says why with a message and gives
/// null, so the caller keeps the image it had.
CCOMManagedResource* UsableImage(CCOMManagedResource* chosen);

/// @brief The Text page (183): the font with its colour through the font dialog, and the
/// horizontal and vertical justification.
class cPRPPropPageText : public ControlPropertyPage {
public:
    static constexpr int kTemplateId = 183;
    static constexpr int kFontId = 1096, kFontNameId = 1097, kFontSizeId = 1098, kColourId = 1099;
    static constexpr int kHorizontalId = 1106, kVerticalId = 1107;

    explicit cPRPPropPageText(TextPage& fields);
    static uikit::DialogTemplate Layout();

protected:
    bool OnInitDialog() override;

private:
    void ShowFont();
    TextPage& fields_;
};

/// @brief The Fader page (184): orientation, drawing features, scales and button shape.
class cPRPPropPageFader : public ControlPropertyPage {
public:
    static constexpr int kTemplateId = 184;
    static constexpr int kHorizontalId = 1091, kVerticalId = 1090, kSlotId = 1092, kTrolleyId = 1093;
    static constexpr int kSmallButtonId = 1015, kScaleTopLeftId = 1094, kScaleBottomRightId = 1095;
    static constexpr int kButtonShapeId = 1187;

    explicit cPRPPropPageFader(FaderPage& fields);
    static uikit::DialogTemplate Layout();
};

/// @brief The Meter page (185): orientation, drawing flags and the meter's bitmap.
class cPRPPropPageMeter : public ControlPropertyPage {
public:
    static constexpr int kTemplateId = 185;
    static constexpr int kHorizontalId = 1091, kVerticalId = 1090, kReversedId = 1193, kPeakOnlyId = 1194;
    static constexpr int kTransparentId = 202, kImageNameId = 1235, kImageButtonId = 208, kUseBitmapId = 1236;

    explicit cPRPPropPageMeter(MeterPage& fields);
    static uikit::DialogTemplate Layout();

protected:
    bool OnInitDialog() override;

private:
    void ShowImageName();
    void ChooseImage();
    MeterPage& fields_;
};

/// @brief The Rotary page (187): scale, angle of inoperation and transparency.
class cPRPPropPageRotary : public ControlPropertyPage {
public:
    static constexpr int kTemplateId = 187;
    static constexpr int kScaleId = 1013, kDeadAngleId = 1011, kTransparentId = 1153;
    /// A gap of 360 degrees or more would leave the knob no arc to turn over.
    static constexpr int kMaxDeadAngle = 359;

    explicit cPRPPropPageRotary(RotaryPage& fields);
    static uikit::DialogTemplate Layout();
};

/// @brief The Bitmap page (199): the shown size and percentage, kept in proportion to the
/// image's own size while the style is "Stretch", and the style.
class cPRPPropPageBitmap : public ControlPropertyPage {
public:
    static constexpr int kTemplateId = 199;
    static constexpr int kWidthId = 1109, kHeightId = 1110, kPercentageId = 201, kStyleId = 208;
    static constexpr int kMaxSize = 32767;
    static constexpr int kMaxPercentage = 10000;

    explicit cPRPPropPageBitmap(BitmapPage& fields);
    ~cPRPPropPageBitmap() override;
    static uikit::DialogTemplate Layout();

    /// Leaving the page takes the edits still waiting for their timer first.
    bool OnKillActive() override;

protected:
    bool OnInitDialog() override;
    void OnControlChanged(int id) override;

private:
    PageField<std::int32_t>& FieldOf(int id);
    void StopTimers();
    /// The edit's number becomes its field's; a new number rescales the other two.
    void Take(int id);
    void Rescale(int from);

    BitmapPage& fields_;
    std::map<int, unsigned> timers_;
    std::map<int, bool> waiting_;
};

/// @brief The Scale page (207): orientation, scales, margins, range, type and decimals.
class cPRPPropPageScale : public ControlPropertyPage {
public:
    static constexpr int kTemplateId = 207;
    static constexpr int kHorizontalId = 1114, kVerticalId = 1115, kScaleTopLeftId = 1116, kScaleBottomRightId = 1117;
    static constexpr int kMarginTopLeftId = 1113, kMarginBottomRightId = 1013, kMaxId = 1014, kMinId = 1015;
    static constexpr int kTypeId = 1118, kDecimalPlacesId = 1119;
    static constexpr int kMaxMargin = 1000, kMaxDecimalPlaces = 6;

    explicit cPRPPropPageScale(ScalePage& fields);
    static uikit::DialogTemplate Layout();
};

/// @brief The Parametric EQ page (208): the response graph's colours and its marker sides.
class cPRPPropPageParametricEQ : public ControlPropertyPage {
public:
    static constexpr int kTemplateId = 208;
    static constexpr int kCurveId = 1122, kMarkersId = 1123, kZeroDbId = 1124, kActiveId = 1120, kBypassedId = 1121;
    static constexpr int kCurveButtonId = 207, kMarkersButtonId = 209, kZeroDbButtonId = 210;
    static constexpr int kActiveButtonId = 206, kBypassedButtonId = 208;
    static constexpr int kLeftId = 1013, kRightId = 1015, kTopId = 1016, kBottomId = 1014;

    explicit cPRPPropPageParametricEQ(ParametricEqPage& fields);
    static uikit::DialogTemplate Layout();
};

/// @brief The Crossover page (209): the colours of the bands and the selection points; the
/// buttons of bands the crossovers do not have stay disabled.
class cPRPPropPageCrossover : public ControlPropertyPage {
public:
    static constexpr int kTemplateId = 209;
    /// Swatch and button of bands 1 to 5, then of the selected and unselected points.
    static constexpr int kSwatchIds[7] = {1132, 1131, 1130, 1125, 1126, 1133, 1134};
    static constexpr int kButtonIds[7] = {1127, 1128, 1129, 211, 212, 213, 214};

    explicit cPRPPropPageCrossover(CrossoverPage& fields);
    static uikit::DialogTemplate Layout();

protected:
    bool OnInitDialog() override;

private:
    CrossoverPage& fields_;
};

}  // namespace korvalin::mapwin
