/*
 * Moves values between a dialog's controls and its members, in the one direction that `saving_`
 * fixes for the whole exchange. When saving, a call reads its control and writes the referenced
 * member; otherwise it fills the control from the member. `Int` and `MinMax` check on saving and
 * leave through `Fail`, whose throw unwinds to `Dialog::UpdateData`. Members written before the
 * failing call keep their new values.
 */
#include "uikit/DataExchange.h"

#include "platform/UiServices.h"
#include "uikit/Dialog.h"

#include <charconv>

namespace korvalin::uikit {

void DataExchange::Fail(int id, const std::string& message)
{
    platform::Ui().MessageBox(message, platform::kMbOk | platform::kMbIconWarning);
    dialog_.GotoControl(id);
    throw Failure(message);
}

void DataExchange::Text(int id, std::string& value)
{
    if (saving_)
        value = dialog_.ItemText(id);
    else
        dialog_.SetItemText(id, value);
}

void DataExchange::Int(int id, int& value)
{
    if (!saving_) {
        dialog_.SetItemText(id, std::to_string(value));
        return;
    }
    std::string text = dialog_.ItemText(id);
    // Leading and trailing blanks are allowed, as the framework's reading of a number does.
    std::size_t b = text.find_first_not_of(" \t");
    std::size_t e = text.find_last_not_of(" \t");
    // `e` is npos exactly when `b` is, so this one test covers empty and all-blank text before the
    // pointers are formed.
    if (b == std::string::npos)
        Fail(id, "Please enter an integer.");
    const char* first = text.data() + b;
    const char* last = text.data() + e + 1;
    // std::from_chars takes a leading minus but not a plus, so "+12" has its sign skipped here.
    if (*first == '+')
        ++first;
    int parsed = 0;
    auto [end, ec] = std::from_chars(first, last, parsed);
    // Rejects trailing characters ("12x") and numbers too big for an int; `value` is still
    // untouched.
    if (ec != std::errc() || end != last)
        Fail(id, "Please enter an integer.");
    value = parsed;
}

void DataExchange::Check(int id, int& state)
{
    if (saving_)
        state = dialog_.Check(id);
    else
        dialog_.SetCheck(id, state);
}

void DataExchange::Check(int id, bool& on)
{
    int state = on ? 1 : 0;
    Check(id, state);
    // A third state (2) reads back as false.
    on = state == 1;
}

void DataExchange::Index(int id, int& index)
{
    if (saving_)
        index = dialog_.CurSel(id);
    else
        dialog_.SetCurSel(id, index);
}

void DataExchange::Radio(int firstId, int& index)
{
    const auto& controls = dialog_.Template().controls;
    auto it = controls.begin();
    while (it != controls.end() && it->id != firstId)
        ++it;
    int n = 0;
    if (saving_)
        index = -1;
    // The group ends at the first control that is no radio button or that starts another group. An
    // unknown `firstId` leaves `index` at -1 on saving.
    for (auto c = it; c != controls.end() && c->kind == ControlKind::RadioButton; ++c, ++n) {
        if (c != it && (c->style & kStyleGroup))
            break;
        if (saving_) {
            if (dialog_.Check(c->id))
                index = n;
        } else {
            dialog_.SetCheck(c->id, n == index ? 1 : 0);
        }
    }
}

void DataExchange::MinMax(int id, int value, int min, int max)
{
    // Both bounds are allowed. On saving, `value` must already have been read, so call `Int`
    // first.
    if (saving_ && (value < min || value > max))
        Fail(id, "Please enter an integer between " + std::to_string(min) + " and " + std::to_string(max) + ".");
}

}  // namespace korvalin::uikit
