#pragma once

#include "gfx/GfxTypes.h"
#include "uikit/CommandTarget.h"
#include "uikit/DialogTemplate.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvalin::uikit {

class DataExchange;
class Dialog;
class Window;

/// @brief What a dialog's window learns from its window-free logic: a control or the caption
/// changed, a control should take the focus, the dialog ended.
class DialogObserver {
public:
    virtual ~DialogObserver() = default;
    virtual void ControlChanged(int id) = 0;
    virtual void CaptionChanged() = 0;
    virtual void FocusControl(int id) = 0;
    virtual void Ended(int result) = 0;
};

/// @brief How an owner-drawn list box draws one of its items. A list whose items have looks
/// shows a selected item white on black.
struct ItemLook {
    bool bold = false;
    bool italic = false;
    /// Pixels from the list's left edge to the text.
    int indent = 0;
    gfx::Colour colour = gfx::kBlack;
    /// False for an item that is never shown selected and cannot be chosen.
    bool selectable = true;
    /// A menu check mark in the square of the indent at the item's left.
    bool checkMark = false;
    friend bool operator==(const ItemLook&, const ItemLook&) = default;
};

/// @brief The state of one control as the logic and the window share it.
struct ControlState {
    std::string text;
    int check = 0;
    bool enabled = true;
    bool visible = true;
    std::vector<std::string> items;
    /// The items' looks of an owner-drawn list, in step with `items`; empty for plain items.
    std::vector<ItemLook> looks;
    int selection = -1;
    /// The selected items of a list box with several selected, in ascending order.
    std::vector<int> selected;
    /// Longest text an edit takes; 0 for no limit of ours.
    int limit = 0;
    /// A spin's range: the numbers its arrows step its buddy through.
    int low = 0;
    int high = 100;
};

/// @brief The window-free logic of a dialog: its controls addressed by control id, data
/// exchange both ways with validation, the button commands, and its end with a result.
///
/// A Qt host builds the window from the template and mirrors the control states; tests drive
/// the dialog through the `User...` operations as a user would, without a window. Button
/// clicks other than OK and Cancel are commands: add handlers with `OnCommand(controlId, ...)`.
class Dialog : public CommandTarget {
public:
    explicit Dialog(DialogTemplate layout);
    ~Dialog() override;

    const DialogTemplate& Template() const { return template_; }

    // The program's side: what the logic reads and sets.
    void SetCaption(std::string caption);
    const std::string& Caption() const { return caption_; }
    void SetItemText(int id, std::string text);
    const std::string& ItemText(int id) const;
    void SetCheck(int id, int state);
    int Check(int id) const;
    void EnableItem(int id, bool on);
    bool IsItemEnabled(int id) const;
    void ShowItem(int id, bool on);
    bool IsItemVisible(int id) const;
    void LimitText(int id, int characters);
    /// The numbers spin `id`'s arrows step its buddy through, `low` to `high`.
    void SetRange(int id, int low, int high);
    /// The buddy of spin `id`: the control just before it in the template; 0 for none.
    int Buddy(int id) const;
    void ResetContent(int id);
    /// Adds an item to a list or combo box (sorted when its style says so); returns its index.
    int AddString(int id, std::string text);
    /// Inserts an item at `index` (held to the list), whatever the list's sort style; returns
    /// where it went.
    int InsertString(int id, int index, std::string text);
    /// Removes item `index`; a selection of it goes, later ones move up.
    void DeleteString(int id, int index);
    const std::vector<std::string>& Items(int id) const;
    /// Draws item `index` of a list box in `look` (the list becomes owner-drawn).
    void SetItemLook(int id, int index, ItemLook look);
    /// The look of item `index`: the plain one unless set. Only tests call it.
    ItemLook GetItemLook(int id, int index) const;
    void SetCurSel(int id, int index);
    int CurSel(int id) const;
    /// Selects or deselects one item of a list box with several selected.
    void SetSel(int id, int index, bool on);
    const std::vector<int>& SelectedItems(int id) const { return State(id).selected; }
    void GotoControl(int id);
    const ControlState& State(int id) const;
    bool HasControl(int id) const { return controls_.count(id) != 0; }

    /// Runs the data exchange: false reads the members into the controls, true takes the
    /// controls into the members and validates (a failure has been shown; returns false).
    bool UpdateData(bool saveAndValidate = true);
    /// Ends the dialog with `result` (a modal run returns it).
    void EndDialog(int result);
    bool IsEnded() const { return ended_; }
    int Result() const { return result_; }

    /// Runs the dialog modally through the installed dialog host; returns the result. The run
    /// watches what the dialog holds: when one of those goes, or what a `platform::ModalWatch`
    /// around the run watches, the dialog ends as by Cancel and answers Cancel.
    int DoModal();
    /// Shows the dialog without waiting (modeless) through the dialog host.
    void Create();
    /// Closes a modeless dialog.
    void DestroyWindow();

    // The user's side: what the window (or a test) does for the user. Once the dialog has
    // ended none of them reaches a handler: events of its window still queued then (a focus
    // change as it closes) may come after what the dialog held went.
    /// The window opened: `OnInitDialog` runs once.
    void Initialise();
    bool IsInitialised() const { return initialised_; }
    void UserTypes(int id, const std::string& text);
    /// A button: check boxes toggle, radio buttons take their group, then the command runs
    /// (OK and Cancel end the dialog through OnOK and OnCancel).
    void UserClicks(int id);
    void UserSelects(int id, int index);
    /// What the window shows picked before the user chose anything (a list's first row, made
    /// current as the list takes the keyboard's focus) is the dialog's selection: as
    /// `UserSelects`, but it is not the user's entry.
    void SelectsForTheUser(int id, int index);
    /// The user left these items of a list box with several selected selected.
    void UserSelectsItems(int id, std::vector<int> items);
    /// The user pressed spin `id`'s up arrow (`steps` > 0) or its down arrow, or Up or Down in
    /// its buddy, `steps` times: the buddy shows its number moved by `steps`, held to the range
    /// (a buddy that shows no number goes to the range's bottom going up, to its top going down).
    void UserSpins(int id, int steps);
    /// A double-click on an item of a list box (after the click selected it).
    void UserDoubleClicks(int id);
    /// The keyboard focus left edit `id` for another control of the dialog (not for another
    /// window: a message box or a switch to another program leaves the field as it is).
    void UserLeaves(int id);
    /// The close box or Esc.
    void UserCancels() { UserClicks(kIdCancel); }
    /// The user worked in a control the logic does not hear from itself (a custom control
    /// clicked or typed into): the dialog counts as holding the user's entries.
    void NoteUserInput() { userEntered_ = true; }
    /// The user typed, ticked, chose or pressed something in the dialog since it opened (OK
    /// and Cancel aside).
    bool UserEntered() const { return userEntered_; }

    void SetObserver(DialogObserver* observer) { observer_ = observer; }
    /// The window-free window that draws a custom control (a preview, a swatch), or null for a
    /// blank one. The host shows it in the control's place.
    virtual Window* CustomControl(int) { return nullptr; }
    /// The dialog's window was shown at `window` (screen coordinates) on a screen of `screen`
    /// size: where it is to move to, or none to stay.
    virtual std::optional<gfx::Rect> PlaceWhenShown(const gfx::Rect& window, gfx::Size screen) const
    {
        (void)window;
        (void)screen;
        return std::nullopt;
    }

protected:
    /// Called once when the window opens; the default fills the controls from the members.
    virtual bool OnInitDialog();
    virtual void DoDataExchange(DataExchange&) {}
    /// The default takes and validates the data, then ends with kIdOk.
    virtual void OnOK();
    virtual void OnCancel();
    /// An edit's text or a list's selection changed by the user.
    virtual void OnControlChanged(int) {}
    /// A list box's item was double-clicked.
    virtual void OnDoubleClicked(int) {}
    /// An edit lost the keyboard focus to another control of the dialog.
    virtual void OnKillFocus(int) {}
    /// Makes edit `id` a number box (before the window is built).
    void MarkNumberBox(int id);

private:
    ControlState& Mutable(int id);
    const ControlTemplate* FindTemplate(int id) const;
    void Changed(int id);

    DialogTemplate template_;
    std::string caption_;
    std::map<int, ControlState> controls_;
    DialogObserver* observer_ = nullptr;
    bool initialised_ = false;
    bool ended_ = false;
    bool userEntered_ = false;
    int result_ = 0;
    void Selects(int id, int index, bool byTheUser);
};

/// A window the user was entering something in is being ended by a going
/// (`platform::WhenLoopsEnd`) before the user confirmed it. Once the going has run, the user is
/// told that `window` (its title) was closed and that its changes were not applied: one box for
/// every window one going ended. Call it while the going waits and the window's loop still runs
/// (from the loop's close): the box comes after what the going does and says
/// (`platform::AfterGoings`, as every command a going stopped tells the user).
void TellNotAppliedAfterGoing(const std::string& window);

}  // namespace korvalin::uikit
