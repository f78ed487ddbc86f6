/*
 * Keeps a dialog's controls as plain states keyed by id and carries the dialog from opening to
 * result. The program's setters write a state and then notify the observer, while the user-side
 * calls update the state and run the virtual handlers or a command. `DoModal` resets the flags,
 * lets the installed host run the loop and returns `result_`, which `EndDialog` sets along with
 * `ended_`; from then on user input no longer reaches the handlers. `UpdateData` runs
 * `DoDataExchange` in either direction, and the default `OnOK` ends the dialog only when saving
 * succeeds.
 */
#include "uikit/Dialog.h"

#include "uikit/DataExchange.h"
#include "platform/ModalWatch.h"
#include "platform/UiServices.h"
#include "uikit/DialogHost.h"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <utility>
#include <vector>

namespace korvalin::uikit {

namespace {
// The windows the going now waiting ended with the user's entries in them, in the order ended.
std::vector<std::string> notApplied;

// The modal dialogs running now, innermost last, with their loops: what a dialog's own controls
// destroy in its loop is the dialog's own work (platform::LoopsOwnWork).
thread_local std::vector<std::pair<const Dialog*, const platform::RunningModal*>> modalDialogs;

// Gives the loop only when `dialog` is the innermost modal one on this thread; a modeless dialog,
// or one with another modal dialog above it, gets null.
const platform::RunningModal* OwnLoop(const Dialog* dialog)
{
    return !modalDialogs.empty() && modalDialogs.back().first == dialog ? modalDialogs.back().second : nullptr;
}
}  // namespace

void TellNotAppliedAfterGoing(const std::string& window)
{
    // Windows are told apart by title alone, so two with the same title give one line in the box.
    if (std::find(notApplied.begin(), notApplied.end(), window) != notApplied.end())
        return;
    notApplied.push_back(window);
    if (notApplied.size() > 1)
        return;  // told with the first
    // Queued behind the going that ends the window: its own message and its work come first.
    platform::AfterGoings([] {
        std::string text;
        // The exchange empties the list before the box opens, so a window ended while the box is
        // up counts as a first one again and queues a new box.
        for (const std::string& closed : std::exchange(notApplied, {}))
            text += (text.empty() ? "\"" : "\n\"") + closed +
                    "\" was closed before you confirmed it: its changes were not applied.";
        platform::Ui().MessageBox(text, platform::kMbOk | platform::kMbIconWarning);
    });
}

// `caption_` is copied from `template_`, not from the moved-from `layout`, which relies on
// `template_` being declared first in the class. Controls that share an id share one state, and
// the last one with template text sets it.
Dialog::Dialog(DialogTemplate layout) : template_(std::move(layout)), caption_(template_.caption)
{
    for (const ControlTemplate& c : template_.controls) {
        ControlState& s = controls_[c.id];
        // Buttons, boxes and labels show their template text; edits and lists start empty.
        if (c.kind != ControlKind::Edit && c.kind != ControlKind::ListBox && c.kind != ControlKind::ComboDropList &&
            c.kind != ControlKind::ComboEdit)
            s.text = c.text;
    }
}

Dialog::~Dialog() = default;

void Dialog::MarkNumberBox(int id)
{
    for (ControlTemplate& c : template_.controls)
        if (c.id == id && c.kind == ControlKind::Edit)
            c.style |= kStyleNumber;
}

const ControlTemplate* Dialog::FindTemplate(int id) const
{
    for (const ControlTemplate& c : template_.controls)
        if (c.id == id)
            return &c;
    return nullptr;
}

// std::map keeps its elements in place, so the reference stays valid when other controls are added
// later.
ControlState& Dialog::Mutable(int id)
{
    // A control the template does not name is created on first use, as a program may add
    // controls at run time; reading one that never existed gives an empty state.
    return controls_[id];
}

// An id without a state reads as the defaults: empty text, enabled, visible, nothing selected.
// Unlike `Mutable`, reading does not create an entry, so `HasControl` is unaffected.
const ControlState& Dialog::State(int id) const
{
    static const ControlState none;
    auto it = controls_.find(id);
    return it == controls_.end() ? none : it->second;
}

void Dialog::Changed(int id)
{
    if (observer_)
        observer_->ControlChanged(id);
}

void Dialog::SetCaption(std::string caption)
{
    caption_ = std::move(caption);
    if (observer_)
        observer_->CaptionChanged();
}

void Dialog::SetItemText(int id, std::string text)
{
    ControlState& s = Mutable(id);
    // With a limit of 5, "abcdefg" is stored as "abcde"; the combo box match below then looks for
    // the shortened text.
    if (s.limit > 0 && static_cast<int>(text.size()) > s.limit)
        text.resize(static_cast<std::size_t>(s.limit));
    s.text = std::move(text);
    const ControlTemplate* t = FindTemplate(id);
    // Setting a combo box's text selects the matching item, as a drop list shows only items.
    if (t && (t->kind == ControlKind::ComboDropList || t->kind == ControlKind::ComboEdit)) {
        auto it = std::find(s.items.begin(), s.items.end(), s.text);
        // The first of several equal items is taken. Text matching no item stays as the text, with
        // the selection at -1.
        s.selection = it == s.items.end() ? -1 : static_cast<int>(it - s.items.begin());
    }
    Changed(id);
}

const std::string& Dialog::ItemText(int id) const
{
    return State(id).text;
}

void Dialog::SetCheck(int id, int state)
{
    Mutable(id).check = state;
    Changed(id);
}

int Dialog::Check(int id) const
{
    return State(id).check;
}

void Dialog::EnableItem(int id, bool on)
{
    Mutable(id).enabled = on;
    Changed(id);
}

bool Dialog::IsItemEnabled(int id) const
{
    return State(id).enabled;
}

void Dialog::ShowItem(int id, bool on)
{
    Mutable(id).visible = on;
    Changed(id);
}

bool Dialog::IsItemVisible(int id) const
{
    return State(id).visible;
}

// Text already in the control is not shortened; the limit takes effect at the next `SetItemText`
// or `UserTypes`.
void Dialog::LimitText(int id, int characters)
{
    Mutable(id).limit = characters;
    Changed(id);
}

void Dialog::ResetContent(int id)
{
    ControlState& s = Mutable(id);
    s.items.clear();
    s.looks.clear();
    s.selection = -1;
    s.selected.clear();
    Changed(id);
}

int Dialog::AddString(int id, std::string text)
{
    const ControlState& s = State(id);
    const ControlTemplate* t = FindTemplate(id);
    auto at = s.items.end();
    // The search needs the items to be in order already, so an `InsertString` at a free position
    // can upset later sorted adds. An equal item goes after the existing ones, and the comparison
    // is plain std::string order, so "Zoo" comes before "apple".
    if (t && (t->style & kStyleSort))
        at = std::upper_bound(s.items.begin(), s.items.end(), text);
    return InsertString(id, static_cast<int>(at - s.items.begin()), std::move(text));
}

int Dialog::InsertString(int id, int index, std::string text)
{
    ControlState& s = Mutable(id);
    index = std::clamp(index, 0, static_cast<int>(s.items.size()));
    s.items.insert(s.items.begin() + index, std::move(text));
    // Empty `looks` means a plain list and stays empty; otherwise it must grow at the same place
    // to remain in step with the items.
    if (!s.looks.empty())
        s.looks.insert(s.looks.begin() + index, ItemLook{});
    // Selections follow their items: inserting at 1 turns selection 1 into 2 and `selected` {0, 1,
    // 3} into {0, 2, 4}. No selection (-1) is below every held index and stays.
    if (s.selection >= index)
        ++s.selection;
    for (int& selected : s.selected)
        selected += selected >= index;
    Changed(id);
    return index;
}

void Dialog::DeleteString(int id, int index)
{
    ControlState& s = Mutable(id);
    if (index < 0 || index >= static_cast<int>(s.items.size()))
        return;
    s.items.erase(s.items.begin() + index);
    if (index < static_cast<int>(s.looks.size()))
        s.looks.erase(s.looks.begin() + index);
    if (s.selection == index)
        s.selection = -1;
    else if (s.selection > index)
        --s.selection;
    // The removed index must go before the others shift, or an item moving down into its place
    // would be dropped too. Deleting 1 from {0, 1, 2} gives {0, 1}, the old item 2 now being 1.
    std::erase(s.selected, index);
    for (int& selected : s.selected)
        selected -= selected > index;
    Changed(id);
}

const std::vector<std::string>& Dialog::Items(int id) const
{
    return State(id).items;
}

void Dialog::SetItemLook(int id, int index, ItemLook look)
{
    ControlState& s = Mutable(id);
    if (index < 0 || index >= static_cast<int>(s.items.size()))
        return;
    // Gives every item a look before the indexing below, the new ones plain. Setting a look equal
    // to the present one then returns without notifying the observer.
    s.looks.resize(s.items.size());
    if (s.looks[static_cast<std::size_t>(index)] == look)
        return;
    s.looks[static_cast<std::size_t>(index)] = look;
    Changed(id);
}

ItemLook Dialog::GetItemLook(int id, int index) const
{
    const ControlState& s = State(id);
    return index >= 0 && index < static_cast<int>(s.looks.size()) ? s.looks[static_cast<std::size_t>(index)] : ItemLook{};
}

void Dialog::SetCurSel(int id, int index)
{
    ControlState& s = Mutable(id);
    // An index outside the list clears the selection, and for a combo box the text with it.
    // `Selects` differs there: it leaves the text alone when nothing is selected.
    s.selection = index >= 0 && index < static_cast<int>(s.items.size()) ? index : -1;
    const ControlTemplate* t = FindTemplate(id);
    if (t && (t->kind == ControlKind::ComboDropList || t->kind == ControlKind::ComboEdit))
        s.text = s.selection >= 0 ? s.items[static_cast<std::size_t>(s.selection)] : std::string();
    Changed(id);
}

int Dialog::CurSel(int id) const
{
    return State(id).selection;
}

void Dialog::SetSel(int id, int index, bool on)
{
    ControlState& s = Mutable(id);
    if (index < 0 || index >= static_cast<int>(s.items.size()))
        return;
    // Both the search and the insertion depend on `selected` being ascending and free of
    // duplicates. The item's `selectable` flag is not looked at here, only in `UserSelectsItems`.
    auto at = std::lower_bound(s.selected.begin(), s.selected.end(), index);
    const bool is = at != s.selected.end() && *at == index;
    if (on && !is)
        s.selected.insert(at, index);
    else if (!on && is)
        s.selected.erase(at);
    Changed(id);
}

void Dialog::GotoControl(int id)
{
    if (observer_)
        observer_->FocusControl(id);
}

// Only a failed validation is turned into false; other exceptions from `DoDataExchange` pass
// through to the caller.
bool Dialog::UpdateData(bool saveAndValidate)
{
    DataExchange dx(*this, saveAndValidate);
    try {
        DoDataExchange(dx);
    } catch (const DataExchange::Failure&) {
        return false;
    }
    return true;
}

void Dialog::EndDialog(int result)
{
    // Both fields are set before the observer hears of the end, so it can already read `IsEnded`
    // and `Result`.
    ended_ = true;
    result_ = result;
    if (observer_)
        observer_->Ended(result);
}

int Dialog::DoModal()
{
    // The same object can be run again: these flags start afresh, while the control states keep
    // what the last run left in them.
    ended_ = false;
    initialised_ = false;
    userEntered_ = false;
    // What the dialog is about may go while it waits (see platform::ModalWatch): it then ends
    // as by Cancel, and its OK, had it come first, counts for nothing. Ended so by a going, the
    // user is told when it held what they had entered.
    platform::ModalWatch watch(Held());
    platform::RunningModal running([this] {
        // A dialog that has already ended keeps its result and is not reported as closed
        // unconfirmed.
        if (ended_)
            return;
        if (userEntered_ && platform::GoingWaits())
            TellNotAppliedAfterGoing(Caption());
        EndDialog(kIdCancel);
    });
    // A refused run never reaches the host. It returns before the dialog is listed, so there is
    // nothing to unlist.
    if (running.Refused()) {
        EndDialog(kIdCancel);
        return kIdCancel;
    }
    modalDialogs.emplace_back(this, &running);
    // Taken off by a destructor so the entry also goes if the host throws. Nested runs finish
    // innermost first, so the last entry is this dialog's own, and it is removed before `running`,
    // to which it points, is destroyed.
    struct Unlist {
        ~Unlist() { modalDialogs.pop_back(); }
    } unlist;
    Dialogs().RunModal(*this);
    // Checked after the loop, so that an OK given earlier is overridden when something watched has
    // gone.
    if (watch.Lost())
        result_ = kIdCancel;
    return result_;
}

void Dialog::Create()
{
    ended_ = false;
    initialised_ = false;
    userEntered_ = false;
    Dialogs().ShowModeless(*this);
}

void Dialog::DestroyWindow()
{
    Dialogs().CloseModeless(*this);
}

void Dialog::Initialise()
{
    if (initialised_)
        return;
    // Set before the handler runs, so a nested call cannot start `OnInitDialog` a second time. The
    // handler's return value is not used.
    initialised_ = true;
    OnInitDialog();
}

bool Dialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void Dialog::OnOK()
{
    // When validation fails the dialog stays open, with the focus already requested for the
    // failing control.
    if (UpdateData(true))
        EndDialog(kIdOk);
}

void Dialog::OnCancel()
{
    EndDialog(kIdCancel);
}

void Dialog::SetRange(int id, int low, int high)
{
    ControlState& s = Mutable(id);
    s.low = low;
    s.high = high;
    Changed(id);
}

int Dialog::Buddy(int id) const
{
    // Starts at 1 because the first control has none before it to be its buddy.
    for (std::size_t i = 1; i < template_.controls.size(); ++i)
        if (template_.controls[i].id == id && template_.controls[i].kind == ControlKind::Spin)
            return template_.controls[i - 1].id;
    return 0;
}

void Dialog::UserSpins(int id, int steps)
{
    const int buddy = Buddy(id);
    if (ended_ || buddy == 0 || steps == 0 || !IsItemEnabled(id) || !IsItemEnabled(buddy))
        return;
    const ControlState& spin = State(id);
    // The range may be given the other way round (`low` above `high`); clamping needs the bounds
    // in order.
    const int low = std::min(spin.low, spin.high), high = std::max(spin.low, spin.high);
    long long number = 0;
    const std::string& text = ItemText(buddy);
    const char* first = text.data();
    while (first != text.data() + text.size() && *first == ' ')
        ++first;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), number);
    // Chosen so that adding `steps` lands on the bound: for 0 to 100, one step up starts from -1
    // and shows 0, one step down starts from 101 and shows 100. Only a leading number is needed,
    // so "12 mm" counts as 12.
    if (error != std::errc() || end == first)
        number = steps > 0 ? static_cast<long long>(low) - steps : static_cast<long long>(high) - steps;
    const long long moved = std::clamp(number + steps, static_cast<long long>(low), static_cast<long long>(high));
    const std::string shown = std::to_string(moved);
    // At the end of the range nothing moves, so the dialog is not marked as entered and no handler
    // runs. This must precede `SetItemText`, since `text` refers to the buddy's stored text.
    if (shown == text)
        return;
    SetItemText(buddy, shown);
    userEntered_ = true;
    OnControlChanged(buddy);
}

void Dialog::UserTypes(int id, const std::string& text)
{
    // Lives to the end of the call, so it also covers what `OnControlChanged` does.
    const platform::LoopsOwnWork own(OwnLoop(this));
    if (ended_ || !IsItemEnabled(id))
        return;
    ControlState& s = Mutable(id);
    // Stores directly, without `SetItemText`: the observer is not notified and a combo box's
    // selection is not matched to the text.
    s.text = s.limit > 0 && static_cast<int>(text.size()) > s.limit ? text.substr(0, static_cast<std::size_t>(s.limit)) : text;
    userEntered_ = true;
    OnControlChanged(id);
}

void Dialog::UserClicks(int id)
{
    const platform::LoopsOwnWork own(OwnLoop(this));
    // An id without a state reads as enabled and visible, so `UserCancels` works without a Cancel
    // button in the template, but a disabled or hidden one blocks it.
    if (ended_ || !IsItemEnabled(id) || !IsItemVisible(id))
        return;
    if (id != kIdOk && id != kIdCancel)
        userEntered_ = true;
    // The new check state is stored before the command runs, so its handler reads the state after
    // the click.
    if (const ControlTemplate* t = FindTemplate(id)) {
        if (t->kind == ControlKind::CheckBox) {
            SetCheck(id, Check(id) ? 0 : 1);
        } else if (t->kind == ControlKind::ThreeStateBox) {
            // Cycles 0, 1, 2 and back to 0.
            SetCheck(id, (Check(id) + 1) % 3);
        } else if (t->kind == ControlKind::RadioButton) {
            // The group: back to its first button, forward to the next group start.
            auto self = std::find_if(template_.controls.begin(), template_.controls.end(),
                                     [id](const ControlTemplate& c) { return c.id == id; });
            auto first = self;
            // Stops at the nearest group start at or before the button, or at the first control if
            // there is none. Controls of other kinds inside the group are passed over, whereas
            // `DataExchange::Radio` ends its group at them.
            while (first != template_.controls.begin() && !(first->style & kStyleGroup))
                --first;
            for (auto it = first; it != template_.controls.end(); ++it) {
                if (it != first && (it->style & kStyleGroup))
                    break;
                if (it->kind == ControlKind::RadioButton)
                    SetCheck(it->id, it->id == id ? 1 : 0);
            }
        }
    }
    if (id == kIdOk)
        OnOK();
    else if (id == kIdCancel)
        OnCancel();
    else
        HandleOwnCommand(static_cast<CommandId>(id));
}

void Dialog::UserSelectsItems(int id, std::vector<int> items)
{
    const platform::LoopsOwnWork own(OwnLoop(this));
    if (ended_ || !IsItemEnabled(id))
        return;
    ControlState& s = Mutable(id);
    // Brings the list into the ascending, duplicate-free form `SetSel` searches. With five
    // selectable items, {3, 1, 3, 9} becomes {1, 3}, and it replaces the whole former selection.
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
    std::erase_if(items, [&s](int i) {
        return i < 0 || i >= static_cast<int>(s.items.size()) ||
               (i < static_cast<int>(s.looks.size()) && !s.looks[static_cast<std::size_t>(i)].selectable);
    });
    s.selected = std::move(items);
    userEntered_ = true;
    OnControlChanged(id);
}

void Dialog::UserDoubleClicks(int id)
{
    const platform::LoopsOwnWork own(OwnLoop(this));
    if (ended_ || !IsItemEnabled(id))
        return;
    userEntered_ = true;
    OnDoubleClicked(id);
}

void Dialog::UserLeaves(int id)
{
    // An ended dialog's fields are no longer the user's to leave.
    if (initialised_ && !ended_)
        OnKillFocus(id);
}

void Dialog::UserSelects(int id, int index)
{
    Selects(id, index, true);
}

void Dialog::SelectsForTheUser(int id, int index)
{
    Selects(id, index, false);
}

void Dialog::Selects(int id, int index, bool byTheUser)
{
    const platform::LoopsOwnWork own(OwnLoop(this));
    if (ended_ || !IsItemEnabled(id))
        return;
    ControlState& s = Mutable(id);
    s.selection = index >= 0 && index < static_cast<int>(s.items.size()) ? index : -1;
    // The text follows the item for any kind of control, not just combo boxes as in `SetCurSel`.
    if (s.selection >= 0)
        s.text = s.items[static_cast<std::size_t>(s.selection)];
    // A pick made by the window never clears the mark left by an earlier entry of the user.
    userEntered_ = userEntered_ || byTheUser;
    OnControlChanged(id);
}

}  // namespace korvalin::uikit
