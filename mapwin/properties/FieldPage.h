#pragma once

#include "app/widgets/CColourSwatch.h"
#include "mapwin/PageField.h"
#include "uikit/PropertySheet.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korvalin::mapwin {

/// @brief The swatch of a colour field: the colour, or the picture for no colour when the
/// selected objects disagree.
class FieldSwatch : public CColourSwatch {
public:
    void Show(const PageField<std::uint32_t>& field);
};

/// @brief A control property page whose dialog controls show `PageField`s: each control is
/// bound to its field once, and the page then shows every field when it opens and records the
/// user's changes by the rules every control page shares (count 0 disabled, 1 the value, 2 or
/// more mixed, -1 changed). Numbers the user typed are checked, with the framework's message,
/// before the page can be left, so a sheet never stores a number out of its range.
class FieldPage : public uikit::PropertyPage {
public:
    using uikit::PropertyPage::PropertyPage;

protected:
    /// A check box; a mixed one becomes a three-state box whose third state leaves every
    /// object its own value.
    void BindCheck(int id, PageField<std::int32_t>& field);
    /// A pair of orientation radio buttons: 0 horizontal, 1 vertical.
    void BindOrientation(int horizontalId, int verticalId, PageField<std::int32_t>& field);
    /// A drop-down list filled with `entries`, the field its selected index.
    void BindList(int id, PageField<std::int32_t>& field, std::vector<std::string> entries);
    void BindList(int id, PageField<std::int16_t>& field, std::vector<std::string> entries);
    /// An integer edit whose value must lie in min..max.
    void BindInt(int id, PageField<std::int32_t>& field, int min, int max);
    void BindInt(int id, PageField<std::int16_t>& field, int min, int max);
    /// A real edit (the special words allowed).
    void BindReal(int id, PageField<double>& field);
    /// A colour swatch and its "..." button (none: 0), which opens the colour dialog.
    void BindColour(int swatchId, int buttonId, PageField<std::uint32_t>& field);

    /// Shows every bound field in its control.
    bool OnInitDialog() override;
    void OnControlChanged(int id) override;
    /// On saving, checks each number the user changed.
    void DoDataExchange(uikit::DataExchange& dx) override;
    uikit::Window* CustomControl(int id) override;

    /// Shows the field bound to control `id` again (for a pair of radio buttons: the first).
    void Show(int id);

private:
    struct Binding {
        std::function<void()> show;
        std::function<void()> record;
        std::function<void(uikit::DataExchange&)> validate;
    };
    Binding& Bind(int id);
    template <class T> void BindListOf(int id, PageField<T>& field, std::vector<std::string> entries);
    template <class T> void BindIntOf(int id, PageField<T>& field, int min, int max);

    std::map<int, Binding> bindings_;
    std::vector<int> order_;
    std::map<int, std::unique_ptr<FieldSwatch>> swatches_;
};

}  // namespace korvalin::mapwin
