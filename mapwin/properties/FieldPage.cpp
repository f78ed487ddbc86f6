/*
 * Connects dialog controls to PageField values through closures stored per control id. The Bind
 * functions fill in show, record and validate; OnInitDialog runs the shows, OnControlChanged the
 * record of the changed control, and DoDataExchange the validations when saving. Boxes, radio
 * pairs and colour buttons store their changes through OnCommand instead. The closures hold
 * references to the fields, so the fields must outlive the page, and binding has to come before
 * the dialog opens.
 */
#include "mapwin/properties/FieldPage.h"

#include "mapwin/ValueText.h"
#include "uikit/CommonDialogs.h"
#include "uikit/DataExchange.h"

#include <cerrno>
#include <cstdlib>

namespace korvalin::mapwin {

using uikit::DataExchange;

// A count of 2 or more means the objects differ, so no single colour is shown.
void FieldSwatch::Show(const PageField<std::uint32_t>& field)
{
    hasColour = field.count < 2;
    colour = field.value;
    InvalidateAll();
}

// The order of the calls is kept apart from the lookup by id, because showing and validating
// follow it. Binding an id twice would list it twice.
FieldPage::Binding& FieldPage::Bind(int id)
{
    order_.push_back(id);
    return bindings_[id];
}

void FieldPage::BindCheck(int id, PageField<std::int32_t>& field)
{
    // Whether the box cycles through the mixed state, and the state it showed last: a plain
    // box only knows on and off, so the third state is counted here.
    auto threeState = std::make_shared<bool>(false);
    // Both closures outlive this call and must see the same state, hence the shared pointers.
    auto shown = std::make_shared<int>(0);
    Binding& b = Bind(id);
    b.show = [this, id, &field, threeState, shown] {
        EnableItem(id, field.count > 0);
        *threeState = field.count >= 2;
        *shown = *threeState ? 2 : (field.value & 1);
        SetCheck(id, *shown);
    };
    OnCommand(id, [this, id, &field, threeState, shown] {
        // From mixed (2) the clicks give 0, 1, then 2 again; a plain box is simply read.
        const int state = *threeState ? (*shown + 1) % 3 : Check(id);
        *shown = state;
        SetCheck(id, state);
        if (state == 2) {
            field.count = 0;  // back to mixed: every object keeps its own value
        } else {
            field.Set(state);
        }
    });
}

// The pair has one binding, under the horizontal id, and its show updates both buttons. Differing
// objects leave both unchecked.
void FieldPage::BindOrientation(int horizontalId, int verticalId, PageField<std::int32_t>& field)
{
    Binding& b = Bind(horizontalId);
    b.show = [this, horizontalId, verticalId, &field] {
        EnableItem(horizontalId, field.count > 0);
        EnableItem(verticalId, field.count > 0);
        const bool vertical = field.count < 2 && (field.value & 1) != 0;
        SetCheck(horizontalId, field.count < 2 && !vertical);
        SetCheck(verticalId, vertical);
    };
    auto click = [this, horizontalId, verticalId, &field](int value) {
        field.Set(value);
        SetCheck(horizontalId, value == 0);
        SetCheck(verticalId, value == 1);
    };
    OnCommand(horizontalId, [click] { click(0); });
    OnCommand(verticalId, [click] { click(1); });
}

// The position in the list is the stored value, so the order of the entries matters. Differing
// objects show no selection.
template <class T> void FieldPage::BindListOf(int id, PageField<T>& field, std::vector<std::string> entries)
{
    Binding& b = Bind(id);
    b.show = [this, id, &field, entries = std::move(entries)] {
        ResetContent(id);
        for (const std::string& e : entries)
            AddString(id, e);
        EnableItem(id, field.count > 0);
        SetCurSel(id, field.count < 2 ? static_cast<int>(field.value) : -1);
    };
    b.record = [this, id, &field] { field.Set(static_cast<T>(CurSel(id))); };
}

void FieldPage::BindList(int id, PageField<std::int32_t>& field, std::vector<std::string> entries)
{
    BindListOf(id, field, std::move(entries));
}

void FieldPage::BindList(int id, PageField<std::int16_t>& field, std::vector<std::string> entries)
{
    BindListOf(id, field, std::move(entries));
}

template <class T> void FieldPage::BindIntOf(int id, PageField<T>& field, int min, int max)
{
    Binding& b = Bind(id);
    b.show = [this, id, &field] {
        EnableItem(id, field.count > 0);
        SetItemText(id, field.count <= 1 ? NumericEditTextOfInt(field.value) : std::string());
    };
    b.record = [this, id, &field] { field.Set(static_cast<T>(NumericEditIntOfText(ItemText(id)))); };
    // The box is read afresh, because the field may have narrowed the number: 70000 does not fit
    // 16 bits but is still compared whole. Unchanged fields are skipped, so the blank box of
    // differing objects raises no complaint.
    b.validate = [id, &field, min, max](DataExchange& dx) {
        if (!field.Changed())
            return;
        int typed = 0;
        dx.Int(id, typed);
        dx.MinMax(id, typed, min, max);
    };
}

void FieldPage::BindInt(int id, PageField<std::int32_t>& field, int min, int max)
{
    BindIntOf(id, field, min, max);
}

void FieldPage::BindInt(int id, PageField<std::int16_t>& field, int min, int max)
{
    BindIntOf(id, field, min, max);
}

void FieldPage::BindReal(int id, PageField<double>& field)
{
    Binding& b = Bind(id);
    b.show = [this, id, &field] {
        EnableItem(id, field.count > 0);
        SetItemText(id, field.count <= 1 ? NumericEditTextOfReal(field.value) : std::string());
    };
    b.record = [this, id, &field] { field.Set(NumericEditRealOfText(ItemText(id))); };
    b.validate = [this, id, &field](DataExchange& dx) {
        if (!field.Changed())
            return;
        // A typed real is a number throughout, or one of the special words.
        const std::string& text = ItemText(id);
        if (SpecialValueOfText(text))
            return;
        const char* begin = text.c_str();
        char* end = nullptr;
        // strtod sets errno on a range error but never clears it, so an old error would otherwise
        // count against this text.
        errno = 0;
        std::strtod(begin, &end);
        while (end != nullptr && (*end == ' ' || *end == '\t'))
            ++end;
        // "12.5" with a trailing space passes, "12.5x" stops at the x and fails, and "1e999" fails
        // as out of range.
        if (end == begin || *end != '\0' || errno == ERANGE)
            dx.Fail(id, "Please enter a number.");
    };
}

// The page owns the swatch on the heap, so the reference in the closure stays valid as more are
// added. A button id of 0 makes a colour that is only shown.
void FieldPage::BindColour(int swatchId, int buttonId, PageField<std::uint32_t>& field)
{
    FieldSwatch& swatch = *(swatches_[swatchId] = std::make_unique<FieldSwatch>());
    Bind(swatchId).show = [&swatch, &field] { swatch.Show(field); };
    if (buttonId == 0)
        return;
    OnCommand(buttonId, [this, swatchId, &field] {
        if (const std::optional<gfx::Colour> chosen = uikit::Common().AskColour(field.value)) {
            field.Set(*chosen);
            Show(swatchId);
        }
    });
}

void FieldPage::Show(int id)
{
    if (auto it = bindings_.find(id); it != bindings_.end() && it->second.show)
        it->second.show();
}

bool FieldPage::OnInitDialog()
{
    for (int id : order_)
        if (const Binding& b = bindings_[id]; b.show)
            b.show();
    return true;
}

// Controls without a record closure, such as check boxes, pass through here with no effect.
void FieldPage::OnControlChanged(int id)
{
    if (auto it = bindings_.find(id); it != bindings_.end() && it->second.record)
        it->second.record();
}

void FieldPage::DoDataExchange(DataExchange& dx)
{
    // Only saving matters here, as OnInitDialog has already shown the values.
    if (!dx.Saving())
        return;
    for (int id : order_)
        if (const Binding& b = bindings_[id]; b.validate)
            b.validate(dx);
}

// The page keeps ownership of the swatch; ids that are not swatches give null.
uikit::Window* FieldPage::CustomControl(int id)
{
    auto it = swatches_.find(id);
    return it == swatches_.end() ? nullptr : it->second.get();
}

}  // namespace korvalin::mapwin
