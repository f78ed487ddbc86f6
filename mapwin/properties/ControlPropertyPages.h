#pragma once

#include "widgets/CheckListBox.h"
#include "mapwin/ControlPages.h"
#include "mapwin/properties/ControlPropertyPage.h"

#include <functional>
#include <optional>
#include <string>

namespace korvalin::mapwin {

// The shared control pages of the operation, preset and general kinds. Each works on the page
// fields of one sheet (ControlPages); none touches a control.

/// @brief "General" (179): the edge style and its sides, transparency and background colour.
class cPRPPropPageGeneral : public ControlPropertyPage {
public:
    static constexpr int kEdgeStyleId = 1082, kTopId = 1083, kBottomId = 1084, kLeftId = 207, kRightId = 208;
    static constexpr int kTransparentId = 1085, kSwatchId = 1104, kColourButtonId = 1105;
    explicit cPRPPropPageGeneral(GeneralPage& fields);
    static uikit::DialogTemplate Layout();
};

/// @brief "Local Preset" (268): whether a local preset is secure.
class cPRPPropPageLPreset : public ControlPropertyPage {
public:
    static constexpr int kSecureId = 1192;
    explicit cPRPPropPageLPreset(LocalPresetPage& fields);
    static uikit::DialogTemplate Layout();
};

/// @brief The continuous "Operation" page (180): marks and range of value controls.
class cPRPPropPageContinuous : public ControlPropertyPage {
public:
    static constexpr int kMarksId = 1087, kFirstMajorId = 1088, kMinorsId = 1013, kMaxId = 1015, kMinId = 1014,
                         kCurrentId = 1089;
    static constexpr int kFewestMarks = 2, kMostMarks = 2000;
    explicit cPRPPropPageContinuous(ContinuousOperationPage& fields);
    static uikit::DialogTemplate Layout();

protected:
    bool OnInitDialog() override;
    void OnControlChanged(int id) override;

private:
    ContinuousOperationPage& fields_;
};

/// @brief The discrete "Operation" page (181).
class cPRPPropPageDiscrete : public ControlPropertyPage {
public:
    static constexpr int kMarksId = 1087, kCurrentId = 1089;
    explicit cPRPPropPageDiscrete(DiscreteOperationPage& fields);
    static uikit::DialogTemplate Layout();
};

/// Shows the Gallery on the current design and gives back the chosen image's name; none when
/// cancelled (or when no design is open). A picker set here stands in for the Gallery (only
/// tests set one).
using ImagePicker = std::function<std::optional<std::string>()>;
void SetImagePicker(ImagePicker picker);
std::optional<std::string> PickImage();

/// @brief The two-state "Operation" page (182) of buttons and lamps: shape, the two colours,
/// visibility, momentary operation and its inversion, and a picture from the design's gallery.
class cPRPPropPageBistate : public ControlPropertyPage {
public:
    static constexpr int kShapeId = 1080, kOnSwatchId = 1100, kOnButtonId = 1086, kOffSwatchId = 1101,
                         kOffButtonId = 207, kInvisibleId = 1201, kImageNameId = 1235, kImageButtonId = 208,
                         kUseBitmapId = 1236, kMomentaryId = 1250, kInvertId = 1249;
    explicit cPRPPropPageBistate(BistatePage& fields);
    static uikit::DialogTemplate Layout();

protected:
    bool OnInitDialog() override;
    void OnCheckRecorded(int id) override;

private:
    void ChooseImage();
    BistatePage& fields_;
};

/// @brief The momentary "Operation" page (316): shape (no "Line") and invisibility.
class cPRPPropPageMonostate : public ControlPropertyPage {
public:
    static constexpr int kShapeId = 1080, kInvisibleId = 1201;
    explicit cPRPPropPageMonostate(MonostatePage& fields);
    static uikit::DialogTemplate Layout();
};

/// The message of a combo box left with fewer than two active states.
inline constexpr const char* kTooFewComboStates =
    "At least two states must be active in a combo box\nThe original states will be retained";

/// @brief The "Combo" page (258): which states a combo box offers, ticked in a check list
/// whose texts can be renamed in place. Both are copies until OK, which accepts them only
/// when at least two states stay active.
class CPRPPropPageCombo : public ControlPropertyPage {
public:
    static constexpr int kStatesId = 1004;
    explicit CPRPPropPageCombo(ComboPage& fields);
    static uikit::DialogTemplate Layout();
    uikit::Window* CustomControl(int id) override;
    void OnApply() override;
    CheckListBox& States() { return list_; }

protected:
    bool OnInitDialog() override;

private:
    ComboPage& fields_;
    CheckListBox list_;
};

/// @brief The "Numeric" page (259): domain, units, decimal places and the sign of a numeric
/// display.
class cPRPPropPageNumericDisplay : public ControlPropertyPage {
public:
    static constexpr int kDomainId = 1186, kUnitsId = 1028, kDecimalPlacesId = 1185, kSignId = 1200;
    explicit cPRPPropPageNumericDisplay(NumericPage& fields);
    static uikit::DialogTemplate Layout();
};

/// @brief One choice among a list the design gives: the "Target Window" page (186) of map
/// buttons and the "Preset" page (204) of preset buttons.
class ChoicePage : public ControlPropertyPage {
public:
    static constexpr int kListId = 1102;
    ChoicePage(int templateId, std::string caption, std::string label, const std::vector<std::string>& entries,
               PageField<std::int32_t>& choice);
    static uikit::DialogTemplate Layout(int templateId, std::string caption, std::string label);

protected:
    bool OnInitDialog() override;

private:
    const std::vector<std::string>& entries_;
};

class cPRPPropPageTargetWindow : public ChoicePage {
public:
    static constexpr int kTemplateId = 186;
    explicit cPRPPropPageTargetWindow(TargetWindowPage& fields);
};

class cPRPPropPagePreset : public ChoicePage {
public:
    static constexpr int kTemplateId = 204;
    explicit cPRPPropPagePreset(PresetPage& fields);
};

/// @brief The "Presets" page (317): the ordered preset names a preset combo offers; add from
/// the design's presets, delete, move up and down. It edits a copy, taken on OK.
class CPRPPropPagePresets : public ControlPropertyPage {
public:
    static constexpr int kListId = 1214, kAddId = 165, kDeleteId = 164, kUpId = 166, kDownId = 167;
    explicit CPRPPropPagePresets(PresetsPage& fields);
    static uikit::DialogTemplate Layout();
    int Selection() const { return selection_; }

protected:
    bool OnInitDialog() override;
    void OnControlChanged(int id) override;

private:
    void Refresh();
    void UpdateButtons();
    void Add();
    void Delete();
    void Move(int by);
    PresetsPage& fields_;
    int selection_ = -1;
};

/// Registers the makers of the pages above with the page set.
void RegisterControlPropertyPages();

}  // namespace korvalin::mapwin
