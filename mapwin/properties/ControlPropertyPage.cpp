/*
 * Keeps a page's controls and its fields in step through one list of bindings, each pairing a
 * control id with a closure that reads the field and one that writes it. The Bind methods fill
 * that list before the dialog is shown, as the Bitmap page does in its constructor. OnInitDialog
 * then carries field values to the controls, while edits and clicks carry them back as they
 * happen. When the page is saved, only the text of number boxes is checked. Closures hold
 * references to the fields, so these must outlive the page.
 */
#include "mapwin/properties/ControlPropertyPage.h"

#include "mapwin/ValueText.h"
#include "uikit/CommonDialogs.h"
#include "uikit/DataExchange.h"

namespace korvalin::mapwin {

std::string ImageNameText(const PageField<std::string>& field)
{
    if (field.count <= 0)
        return "-None-";
    return field.count == 1 ? field.value : "****";
}

ControlPropertyPage::ControlPropertyPage(uikit::DialogTemplate layout) : PropertyPage(std::move(layout)) {}

ControlPropertyPage::ControlPropertyPage(uikit::DialogTemplate layout, std::string caption)
    : PropertyPage(std::move(layout))
{
    SetCaption(std::move(caption));
}

uikit::Window* ControlPropertyPage::CustomControl(int id)
{
    return Swatch(id);
}

PageSwatch* ControlPropertyPage::Swatch(int id)
{
    auto it = swatches_.find(id);
    return it != swatches_.end() ? it->second.get() : nullptr;
}

// Values of every field type pass through double, which holds each 32-bit integer exactly, so one
// Binding type serves all kinds. The new entry goes to the end of the list, and callers rely on
// that when they complete it through bindings_.back().
void ControlPropertyPage::AddBinding(int id, Kind kind, std::function<Shown()> shown, std::function<void(double)> record,
                                     int min, int max)
{
    Binding& b = bindings_.emplace_back();
    b.id = id;
    b.kind = kind;
    b.shown = std::move(shown);
    b.record = std::move(record);
    b.min = min;
    b.max = max;
    if (kind == Kind::Int || kind == Kind::Real)
        MarkNumberBox(id);
}

void ControlPropertyPage::BindCheck(int id, PageField<std::int32_t>& field)
{
    AddBinding(id, Kind::Check, [&field] { return Shown{field.count, static_cast<double>(field.value)}; },
               [&field](double v) {
                   // The indeterminate state, reachable only on a mixed box, leaves every object its own.
                   if (v == 2)
                       field.count = 0;
                   else
                       field.Set(static_cast<std::int32_t>(v));
               });
    // The handler looks its binding up by id at click time, because a pointer taken here would
    // dangle once a later binding makes the vector grow.
    OnCommand(id, [this, id] {
        for (Binding& b : bindings_)
            if (b.id == id)
                CheckClicked(b);
    });
}

void ControlPropertyPage::BindReal(int id, PageField<double>& field, const PageField<ValueForm>* form)
{
    AddBinding(id, Kind::Real, [&field] { return Shown{field.count, field.value}; },
               [&field](double v) { field.Set(v); });
    // The pointer is kept, not the form itself, so a form that changes later is used from the next
    // show or parse on.
    bindings_.back().form = form;
}

void ControlPropertyPage::BindOrientation(int horizontalId, int verticalId, PageField<std::int32_t>& field)
{
    AddBinding(horizontalId, Kind::Orientation, [&field] { return Shown{field.count, static_cast<double>(field.value)}; },
               [&field](double v) { field.Set(static_cast<std::int32_t>(v)); });
    // One binding, filed under the horizontal id, stands for both buttons; looking up the vertical
    // id finds nothing.
    bindings_.back().otherId = verticalId;
    // The page checks the clicked button and unchecks the other itself (plain radio buttons).
    auto clicked = [this, horizontalId, verticalId](int value) {
        SetCheck(horizontalId, value == 0 ? 1 : 0);
        SetCheck(verticalId, value == 1 ? 1 : 0);
        for (Binding& b : bindings_)
            if (b.id == horizontalId)
                b.record(value);
    };
    OnCommand(horizontalId, [clicked] { clicked(0); });
    OnCommand(verticalId, [clicked] { clicked(1); });
}

void ControlPropertyPage::BindColour(int swatchId, int buttonId, PageField<std::uint32_t>& field)
{
    swatches_[swatchId] = std::make_unique<PageSwatch>();
    AddBinding(swatchId, Kind::Colour, [&field] { return Shown{field.count, static_cast<double>(field.value)}; },
               [&field](double v) { field.Set(static_cast<std::uint32_t>(v)); });
    if (buttonId == 0)
        return;
    OnCommand(buttonId, [this, swatchId, &field] {
        for (Binding& b : bindings_)
            if (b.id == swatchId)
                ColourClicked(b, field, swatchId);
    });
}

bool ControlPropertyPage::OnInitDialog()
{
    for (Binding& b : bindings_)
        Show(b);
    return true;
}

void ControlPropertyPage::Show(int id)
{
    for (Binding& b : bindings_)
        if (b.id == id) {
            Show(b);
            return;
        }
}

void ControlPropertyPage::Show(Binding& b)
{
    // A colour binding knows its swatch but not its button, so a page that wants the button
    // disabled has to do that itself.
    const Shown s = b.shown();
    if (b.kind != Kind::Colour)
        EnableItem(b.id, s.count > 0);
    if (b.kind == Kind::Orientation)
        EnableItem(b.otherId, s.count > 0);
    switch (b.kind) {
    case Kind::Check:
        // Set only here, so a box first shown mixed can still be cycled back to indeterminate
        // after a click has changed the field's count.
        b.threeState = s.count >= 2;
        b.check = b.threeState ? 2 : (static_cast<std::int64_t>(s.value) & 1);
        SetCheck(b.id, b.check);
        break;
    case Kind::List:
        // Without entries the list's content is left alone; with them it is emptied first, so
        // showing it twice adds no duplicates.
        if (!b.entries.empty()) {
            ResetContent(b.id);
            for (const std::string& entry : b.entries)
                AddString(b.id, entry);
        }
        SetCurSel(b.id, s.count < 2 ? static_cast<int>(s.value) : -1);
        break;
    case Kind::Int:
        SetItemText(b.id, s.count <= 1 ? NumericEditTextOfInt(static_cast<std::int32_t>(s.value)) : std::string());
        break;
    case Kind::Real: SetItemText(b.id, s.count <= 1 ? FormatValueInForm(s.value, b.Form()) : std::string()); break;
    case Kind::Orientation: {
        const bool vertical = (static_cast<std::int64_t>(s.value) & 1) != 0;
        SetCheck(b.id, s.count < 2 && !vertical ? 1 : 0);
        SetCheck(b.otherId, s.count < 2 && vertical ? 1 : 0);
        break;
    }
    case Kind::Colour:
        if (PageSwatch* swatch = Swatch(b.id))
            swatch->Show(s.count < 2, static_cast<gfx::Colour>(s.value));
        break;
    }
}

void ControlPropertyPage::CheckClicked(Binding& b)
{
    // The dialog toggled the box between off and on; a mixed box cycles on to indeterminate.
    if (b.threeState && b.check == 1)
        SetCheck(b.id, 2);
    // Read back after the correction above, so the next click compares with what the box really
    // shows. For example, a mixed box at 1 is toggled to 0, forced to 2, and recording 2 sets the
    // field's count to 0.
    b.check = Check(b.id);
    b.record(b.check);
    OnCheckRecorded(b.id);
}

void ControlPropertyPage::ColourClicked(Binding& b, PageField<std::uint32_t>& field, int swatchId)
{
    const std::optional<gfx::Colour> chosen = uikit::Common().AskColour(static_cast<gfx::Colour>(field.value));
    if (!chosen)
        return;
    b.record(*chosen);
    if (PageSwatch* swatch = Swatch(swatchId))
        swatch->Show(true, *chosen);
}

void ControlPropertyPage::OnControlChanged(int id)
{
    for (Binding& b : bindings_) {
        if (b.id != id)
            continue;
        // Check boxes, radio pairs and colours fall to the default because their command handlers
        // already record them.
        switch (b.kind) {
        case Kind::List: b.record(CurSel(id)); break;
        case Kind::Int: b.record(NumericEditIntOfText(ItemText(id))); break;
        case Kind::Real:
            if (!b.Form().withUnits) {
                b.record(NumericEditRealOfText(ItemText(id)));
            } else {
                // Text that cannot be read yet still counts as changed, so leaving the page
                // checks it.
                const std::optional<double> typed = ParseValueInForm(ItemText(id), b.Form());
                b.record(typed.value_or(b.shown().value));
            }
            break;
        default: break;
        }
    }
}

void ControlPropertyPage::DoDataExchange(uikit::DataExchange& dx)
{
    if (!dx.Saving())
        return;
    // Only what the user typed is checked: a field he never touched keeps every object's own.
    for (Binding& b : bindings_) {
        // Count -1 also marks numbers a page set itself: on the Bitmap page, typing width 300 for
        // an image 200 wide sets the percentage to 150, and that box is checked too.
        if (b.shown().count != -1 || !IsItemEnabled(b.id))
            continue;
        // The text is read again because the field may hold a clamped number: 40000 typed for a
        // 16-bit field is stored as 32767 and could pass. The local v serves the check alone. Real
        // boxes have no range, so they only need to parse.
        if (b.kind == Kind::Int) {
            int v = 0;
            dx.Int(b.id, v);
            dx.MinMax(b.id, v, b.min, b.max);
        } else if (b.kind == Kind::Real && !ParseValueInForm(ItemText(b.id), b.Form())) {
            dx.Fail(b.id, "Please enter a number.");
        }
    }
}

}  // namespace korvalin::mapwin
