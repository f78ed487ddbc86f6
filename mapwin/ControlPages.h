#pragma once

#include "mapwin/PageField.h"

#include <cstdint>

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

/// @brief The pages of one "Object Properties" sheet that the attribute sets of this folder
/// fill; the later sets' pages join it.
struct ControlPages {
    GeneralPage general;
    ContinuousOperationPage continuous;
    DiscreteOperationPage discrete;
    BitmapPage bitmap;
    NumericPage numeric;
};

}  // namespace korvalin::mapwin
