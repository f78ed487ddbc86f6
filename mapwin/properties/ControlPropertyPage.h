#pragma once

#include "widgets/CColourSwatch.h"
#include "mapwin/PageField.h"
#include "mapwin/ValueText.h"
#include "uikit/PropertySheet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace korvalin::mapwin {

/// @brief The swatch of a colour field: the colour while the selection agrees, the picture
/// for no colour while it is mixed.
class PageSwatch : public CColourSwatch {
public:
    void Show(bool has, gfx::Colour c)
    {
        hasColour = has;
        colour = c;
        InvalidateAll();
    }
};

/// @brief A control property page: a dialog over page fields that the attribute sets filled.
/// Each bound field is shown when the page is first shown and recorded as the user changes
/// its control, by the rules every page follows:
///   - count 0 (no edited object has the setting): the control is disabled;
///   - count 1: the control shows the value; 2 or more (mixed): a check box shows its
///     indeterminate state and then cycles through it, a list shows no selection, a number
///     box stays empty, a swatch shows no colour;
///   - a change by the user gives the field count -1 and the new value (a check box clicked
///     back to indeterminate gives count 0, so every object keeps its own value).
/// Numbers the user typed are checked before the page can be left (and so before OK changes
/// anything), with the framework's messages.
class ControlPropertyPage : public uikit::PropertyPage {
public:
    /// A page titled by its layout's caption, or by `caption`.
    explicit ControlPropertyPage(uikit::DialogTemplate layout);
    ControlPropertyPage(uikit::DialogTemplate layout, std::string caption);
    uikit::Window* CustomControl(int id) override;

protected:
    void BindCheck(int id, PageField<std::int32_t>& field);
    /// A list, the field its selected index; `entries` (when any) fill it each time it is shown.
    template <class T>
    void BindList(int id, PageField<T>& field, std::vector<std::string> entries = {})
    {
        AddBinding(id, Kind::List, [&field] { return Shown{field.count, static_cast<double>(field.value)}; },
                   [&field](double v) { field.Set(static_cast<T>(v)); });
        bindings_.back().entries = std::move(entries);
    }
    /// An integer number box whose values must lie within min..max when the page is left.
    template <class T>
    void BindInt(int id, PageField<T>& field, int min, int max)
    {
        static_assert(std::is_integral_v<T>, "number boxes bind integer fields");
        // A typed number beyond what the field can hold is kept at the field's nearest end:
        // converting it as it stands would be undefined, and leaving the page checks the text
        // against min..max anyway.
        AddBinding(id, Kind::Int, [&field] { return Shown{field.count, static_cast<double>(field.value)}; },
                   [&field](double v) {
                       constexpr double lowest = static_cast<double>(std::numeric_limits<T>::lowest());
                       constexpr double highest = static_cast<double>(std::numeric_limits<T>::max());
                       field.Set(static_cast<T>(std::isnan(v) ? 0.0 : std::clamp(v, lowest, highest)));
                   }, min, max);
    }
    /// A real number box; with a form (of count 1), shown and read in that form and its unit.
    void BindReal(int id, PageField<double>& field, const PageField<ValueForm>* form = nullptr);
    /// A pair of radio buttons, "Horizontal" (value 0) and "Vertical" (value 1); mixed shows
    /// neither checked.
    void BindOrientation(int horizontalId, int verticalId, PageField<std::int32_t>& field);
    /// A swatch (a custom control) and its "..." button (none: 0), which opens the colour dialog.
    void BindColour(int swatchId, int buttonId, PageField<std::uint32_t>& field);

    /// Shows every bound field; a page with more to show calls it first.
    bool OnInitDialog() override;
    void OnControlChanged(int id) override;
    void DoDataExchange(uikit::DataExchange& dx) override;
    /// After a bound check box's click was recorded (its field's count and value are current).
    virtual void OnCheckRecorded(int) {}

    PageSwatch* Swatch(int id);
    /// Shows the field bound to control `id` again (for a pair of radio buttons: the first).
    void Show(int id);

private:
    enum class Kind { Check, List, Int, Real, Colour, Orientation };
    struct Shown {
        std::int16_t count;
        double value;
    };
    struct Binding {
        int id;
        Kind kind;
        std::function<Shown()> shown;
        std::function<void(double)> record;
        int min = 0;
        int max = 0;
        /// The "Vertical" button of an orientation pair.
        int otherId = 0;
        /// A check box shown mixed cycles through its indeterminate state.
        bool threeState = false;
        int check = 0;
        /// What a list is filled with when shown.
        std::vector<std::string> entries;
        /// How a real number box writes and reads its value.
        const PageField<ValueForm>* form = nullptr;
        ValueForm Form() const { return form && form->count == 1 ? form->value : ValueForm{}; }
    };
    void AddBinding(int id, Kind kind, std::function<Shown()> shown, std::function<void(double)> record, int min = 0,
                    int max = 0);
    void Show(Binding& b);
    void CheckClicked(Binding& b);
    void ColourClicked(Binding& b, PageField<std::uint32_t>& field, int swatchId);

    std::vector<Binding> bindings_;
    std::map<int, std::unique_ptr<PageSwatch>> swatches_;
};

/// The image-name box of a page: "-None-" without an image, the name when the selection
/// agrees, "****" when it is mixed.
std::string ImageNameText(const PageField<std::string>& field);

}  // namespace korvalin::mapwin
