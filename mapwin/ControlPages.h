#pragma once

#include "gfx/LogFont.h"
#include "mapwin/PageField.h"
#include "mapwin/ValueText.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korvalin {
class CCOMManagedResource;
}

namespace korvalin::mapwin {

// The shared control property pages as plain fields: what a page shows and the user changed.
// The sheet's windows fill them and read them; the attribute sets load and store them.

/// @brief The General page (179): border sides, transparency, edge style and colour.
struct GeneralPage {
    PageField<std::int32_t> left, top, right, bottom;  // check boxes 207, 1083, 208, 1084
    PageField<std::int32_t> transparent;               // 1085
    PageField<std::int32_t> edgeStyle;                 // list 1082, by index
    PageField<std::uint32_t> colour;                   // 1104/1105
};

/// @brief The continuous "Operation" page (180).
struct ContinuousOperationPage {
    PageField<std::int16_t> marks;           // "Number Of Marks :" 1087
    PageField<std::int16_t> firstMajor;      // "First Major :" 1088
    PageField<std::int16_t> minorsPerMajor;  // "Minors Per Major :" 1013
    PageField<double> lowerLimit;            // "Min :" 1014
    PageField<double> upperLimit;            // "Max :" 1015
    /// The bound value's present value, shown in "Current :" 1089 and never stored.
    PageField<double> current;
    /// How the bound values write themselves: while the selection agrees, the limits and the
    /// present value are shown and read in that form, with its unit.
    PageField<ValueForm> valueForm;
};

/// @brief The discrete "Operation" page (181).
struct DiscreteOperationPage {
    PageField<std::int16_t> current;  // "Current :" 1089
    PageField<std::int16_t> marks;    // "Number Of Marks :" 1087
};

/// @brief The Bitmap page (199).
struct BitmapPage {
    PageField<std::int32_t> naturalWidth, naturalHeight;
    PageField<std::int32_t> width, height;  // 1109, 1110
    PageField<std::int32_t> percentage;     // 201
    PageField<std::int16_t> style;          // list 208
};

/// @brief The Numeric page (259).
struct NumericPage {
    PageField<std::int16_t> domain;         // 1186
    PageField<std::int16_t> units;          // 1028
    PageField<std::int16_t> decimalPlaces;  // 1185
    PageField<std::int32_t> sign;           // 1200
};

/// @brief The Local Preset page (268).
struct LocalPresetPage {
    PageField<std::int32_t> secure;  // "Secure" 1192
};

/// @brief The two-state "Operation" page (182) of buttons and lamps.
struct BistatePage {
    PageField<std::int16_t> shape;          // list 1080
    PageField<std::uint32_t> onColour;      // 1100 with "..." 1086
    PageField<std::uint32_t> offColour;     // 1101 with "..." 207
    PageField<std::int32_t> invisible;      // "Make button invisible" 1201
    PageField<std::int32_t> momentary;      // "Momentary Operation" 1250
    PageField<std::int32_t> invert;         // "Invert" 1249
    PageField<std::int32_t> useBitmap;      // "Use bitmap" 1236
    PageField<std::string> imageName;       // 1235 with "..." 208
};

/// @brief The momentary "Operation" page (316).
struct MonostatePage {
    PageField<std::int16_t> shape;      // "Shape :" 1080
    PageField<std::int32_t> invisible;  // "Invisible" 1201
};

/// @brief The Combo page (258): which states a combo box offers, and their texts. The control
/// fills it through SetStates; the page edits copies, so a sheet closed untouched changes
/// nothing. `active` has count -1 once OK accepted the user's ticks; the renamed texts go back
/// to the control whichever button closes the sheet (TakeRenames).
struct ComboPage {
    /// The control's own flags as they were (non-zero: the state is offered).
    std::vector<std::uint8_t> original;
    PageField<std::vector<std::uint8_t>> active;
    /// One text per state, as the list shows and renames them: the control's name of the state,
    /// empty where its names do not reach. Its names may be more or fewer than the states (a
    /// macro's names), and the list never changes their number.
    std::vector<std::string> texts;

    void SetStates(std::vector<std::uint8_t> flags, const std::vector<std::string>& names)
    {
        texts.assign(flags.size(), std::string());
        std::copy_n(names.begin(), std::min(names.size(), texts.size()), texts.begin());
        shown_ = texts;
        original = flags;
        active.Load(std::move(flags));
    }
    /// Writes each text the user renamed into `names`, which grow (with empty names) only to
    /// reach a renamed state they did not name; the names beyond the states stay. True when a
    /// name changed.
    bool TakeRenames(std::vector<std::string>& names) const
    {
        bool changed = false;
        for (std::size_t i = 0; i < texts.size() && i < shown_.size(); ++i) {
            if (texts[i] == shown_[i])
                continue;
            if (names.size() <= i)
                names.resize(i + 1);
            changed = changed || names[i] != texts[i];
            names[i] = texts[i];
        }
        return changed;
    }

private:
    /// The texts as the page showed them first.
    std::vector<std::string> shown_;
};

/// @brief The Target Window page (186): the titles of the map windows a map button may open,
/// in the button's order, and the chosen one's index.
struct TargetWindowPage {
    std::vector<std::string> titles;
    PageField<std::int32_t> target;  // list 1102
};

/// @brief The Preset page (204): the names of the design's global presets and the chosen one.
struct PresetPage {
    std::vector<std::string> presets;
    PageField<std::int32_t> preset;  // list 1102
};

/// @brief The Presets page (317): a preset combo's ordered list of preset names, edited as a
/// copy (count -1 once changed), and the names of every global preset of the design.
struct PresetsPage {
    PageField<std::vector<std::string>> names;
    std::vector<std::string> designPresets;
};

/// @brief The Text page (183): the font, its colour and the justification.
struct TextPage {
    PageField<gfx::LogFont> font;            // "Font Name :" 1097, "Font Size :" 1098, "Font..." 1096
    PageField<std::uint32_t> colour;         // swatch 1099
    PageField<std::int32_t> horizontal;      // list 1106: Left, Centre, Right
    PageField<std::int32_t> vertical;        // list 1107: Top, Centre, Bottom
};

/// @brief The Fader page (184).
struct FaderPage {
    PageField<std::int32_t> orientation;       // 1091 Horizontal (0), 1090 Vertical (1)
    PageField<std::int32_t> slot;              // 1092
    PageField<std::int32_t> trolley;           // 1093
    PageField<std::int32_t> smallButton;       // "Force Small Button" 1015
    PageField<std::int32_t> scaleTopLeft;      // 1094
    PageField<std::int32_t> scaleBottomRight;  // 1095
    PageField<std::int16_t> buttonShape;       // list 1187
};

/// @brief The Meter page (185). The image chosen on the page travels with its name.
struct MeterPage {
    PageField<std::int32_t> orientation;  // 1091 Horizontal (0), 1090 Vertical (1)
    PageField<std::int32_t> reversed;     // 1193
    PageField<std::int32_t> peakOnly;     // 1194
    PageField<std::int32_t> transparent;  // 202
    PageField<std::string> imageName;     // 1235, chosen through "..." 208
    PageField<std::int32_t> useBitmap;    // 1236
    /// The image the user chose (with `imageName` at count -1); null until then.
    CCOMManagedResource* image = nullptr;
};

/// @brief The Rotary page (187).
struct RotaryPage {
    PageField<std::int32_t> showScale;    // "Scale" 1013
    PageField<std::int16_t> deadAngle;    // "Angle of inoperation : " 1011
    PageField<std::int32_t> transparent;  // "Transparent rotary" 1153
};

/// @brief The Scale page (207).
struct ScalePage {
    PageField<std::int32_t> orientation;       // 1114 Horizontal (0), 1115 Vertical (1)
    PageField<std::int32_t> scaleTopLeft;      // 1116
    PageField<std::int32_t> scaleBottomRight;  // 1117
    PageField<std::int32_t> marginTopLeft;     // 1113
    PageField<std::int32_t> marginBottomRight; // 1013
    PageField<double> maximum;                 // "Max :" 1014
    PageField<double> minimum;                 // "Min :" 1015
    PageField<std::int32_t> type;              // list 1118
    PageField<std::int32_t> decimalPlaces;     // 1119
};

/// @brief The Parametric EQ page (208): the response graph's colours and marker sides.
struct ParametricEqPage {
    PageField<std::uint32_t> curve, markers, zeroDbLine;  // 1122, 1123, 1124
    PageField<std::uint32_t> active, bypassed;            // 1120, 1121
    PageField<std::int32_t> markersLeft, markersRight, markersTop, markersBottom;  // 1013, 1015, 1016, 1014
};

/// @brief The Crossover page (209): the colours of five bands and of the selection points.
struct CrossoverPage {
    std::array<PageField<std::uint32_t>, 5> bands;  // "Band 1" .. "Band 5"
    PageField<std::uint32_t> selected;              // 1133
    PageField<std::uint32_t> unselected;            // 1134
};

/// @brief The pages of one "Object Properties" sheet that the attribute sets of this folder
/// fill; the later sets' pages join it.
struct ControlPages {
    GeneralPage general;
    ContinuousOperationPage continuous;
    DiscreteOperationPage discrete;
    BitmapPage bitmap;
    NumericPage numeric;
    LocalPresetPage localPreset;
    BistatePage bistate;
    MonostatePage monostate;
    ComboPage combo;
    TargetWindowPage targetWindow;
    PresetPage preset;
    PresetsPage presets;
    TextPage text;
    FaderPage fader;
    MeterPage meter;
    RotaryPage rotary;
    ScalePage scale;
    ParametricEqPage parametricEq;
    CrossoverPage crossover;
};

}  // namespace korvalin::mapwin
