/*
 * Runs the dialogs for picking from a list, typing a hidden text, logging in and editing a
 * design's users. The small dialogs gather a value while modal and hand it over through an
 * accessor after OK. The security page is filled by its setters before it is shown, then writes
 * changes straight into its own user copies as controls change, and its owner reads them back with
 * Users(). It finds a user by position, so the name list and users_ must stay in the same order.
 */
#include "document/SecurityDialogs.h"

#include "widgets/RenameDialog.h"
#include "platform/UiServices.h"
#include "uikit/DataExchange.h"

#include <algorithm>
#include <cctype>

namespace korvalin {

using namespace uikit;

namespace {

bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
    // The sizes are compared first because std::equal is given no end for b and would otherwise
    // read past a shorter one. The characters pass as unsigned char, since tolower is undefined
    // for negative values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

/// OK to try again, Cancel to give up.
bool TryAgain(const char* text)
{
    return platform::Ui().MessageBox(text, platform::kMbOkCancel) == platform::MessageBoxResult::Ok;
}

/// The prompt's text, or none on Cancel.
std::optional<std::string> Prompt(const char* prompt)
{
    // OK on an empty edit gives an empty string, which callers can tell apart from the missing
    // value of Cancel.
    TextPromptDialog dialog(prompt);
    if (dialog.DoModal() != kIdOk)
        return std::nullopt;
    return dialog.Value();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// PickListDialog

DialogTemplate PickListDialog::Layout()
{
    return {kTemplateId,
            "",
            160,
            130,
            {{kListId, ControlKind::ListBox, "", 7, 7, 146, 94},
             {kIdOk, ControlKind::DefPushButton, "OK", 24, 108, 50, 14},
             {kIdCancel, ControlKind::PushButton, "Cancel", 86, 108, 50, 14}}};
}

PickListDialog::PickListDialog(std::string title, std::vector<std::string> texts, int initial)
    : Dialog(Layout()), title_(std::move(title)), texts_(std::move(texts)), selection_(initial)
{
}

bool PickListDialog::OnInitDialog()
{
    SetCaption(title_);
    for (const std::string& text : texts_)
        AddString(kListId, text);
    // The selection is read back after it is set, so selection_ holds what the list really shows.
    // With the default of -1 nothing is selected and OK stays disabled until the user picks a
    // line.
    SetCurSel(kListId, selection_);
    selection_ = CurSel(kListId);
    EnableItem(kIdOk, selection_ >= 0);
    return true;
}

void PickListDialog::OnControlChanged(int id)
{
    if (id != kListId)
        return;
    selection_ = CurSel(kListId);
    EnableItem(kIdOk, selection_ >= 0);
}

void PickListDialog::OnDoubleClicked(int id)
{
    // A double-click reaches OnOK without going through the OK button, so the button's disabled
    // state does not cover it and the selection has to be tested here.
    if (id == kListId && CurSel(kListId) >= 0)
        OnOK();
}

void PickListDialog::OnOK()
{
    selection_ = CurSel(kListId);
    EndDialog(kIdOk);
}

// ---------------------------------------------------------------------------------------------
// TextPromptDialog

DialogTemplate TextPromptDialog::Layout()
{
    return {kTemplateId,
            "",
            186,
            54,
            {{kEditId, ControlKind::Edit, "", 7, 7, 172, 14, kStylePassword},
             {kIdOk, ControlKind::DefPushButton, "OK", 38, 30, 50, 14},
             {kIdCancel, ControlKind::PushButton, "Cancel", 98, 30, 50, 14}}};
}

TextPromptDialog::TextPromptDialog(std::string prompt, std::string value)
    : Dialog(Layout()), prompt_(std::move(prompt)), value_(std::move(value))
{
}

bool TextPromptDialog::OnInitDialog()
{
    SetCaption(prompt_);
    // Puts the starting value into the edit before the user sees it. The return of false goes with
    // setting the focus here; PickListDialog sets none and returns true.
    UpdateData(false);
    GotoControl(kEditId);
    return false;
}

void TextPromptDialog::DoDataExchange(DataExchange& dx)
{
    dx.Text(kEditId, value_);
}

// ---------------------------------------------------------------------------------------------
// cSECLoginDialog

DialogTemplate cSECLoginDialog::Layout()
{
    return {kTemplateId,
            "User Login",
            250,
            150,
            {{kPicture, ControlKind::Custom, "", 7, 7, 48, 48},
             {0, ControlKind::Static,
              "Please enter your name and password below. If you are not registered as a user of this korvalin "
              "project, then you need to contact your Korvalin administrator.",
              62, 7, 181, 40},
             {0, ControlKind::Static, "Name : ", 62, 56, 50, 8},
             {kNameList, ControlKind::ComboDropList, "", 115, 54, 128, 80},
             {0, ControlKind::Static, "Password :", 62, 74, 50, 8},
             {kPasswordEdit, ControlKind::Edit, "", 115, 72, 128, 14, kStylePassword},
             {0, ControlKind::Static,
              "When you have entered your name and password, click OK. If you click Cancel, then Korvalin "
              "Designer will not open the file.",
              7, 94, 236, 26},
             {kIdOk, ControlKind::DefPushButton, "OK", 132, 128, 50, 14},
             {kIdCancel, ControlKind::PushButton, "Cancel", 193, 128, 50, 14}}};
}

cSECLoginDialog::cSECLoginDialog(std::vector<std::string> userNames)
    : Dialog(Layout()), userNames_(std::move(userNames))
{
}

bool cSECLoginDialog::OnInitDialog()
{
    for (const std::string& name : userNames_)
        AddString(kNameList, name);
    // Selects the first name, so that with the focus in the password edit the first user can log
    // in by typing only a password.
    SetCurSel(kNameList, 0);
    // The picture (bitmap 223) is drawn by the window's host.
    GotoControl(kPasswordEdit);
    return false;
}

void cSECLoginDialog::DoDataExchange(DataExchange& dx)
{
    // The drop-down is exchanged as text, so name_ receives the chosen name itself and not its
    // index.
    dx.Text(kNameList, name_);
    dx.Text(kPasswordEdit, password_);
}

bool DialogLoginPrompt::Ask(const std::vector<std::string>& userNames, std::string& name, std::string& password)
{
    cSECLoginDialog dialog(userNames);
    // The caller's strings are written only after OK; on Cancel they keep what they held.
    if (dialog.DoModal() != kIdOk)
        return false;
    name = dialog.Name();
    password = dialog.Password();
    return true;
}

// ---------------------------------------------------------------------------------------------
// cPRPPropPageSecurity

DialogTemplate cPRPPropPageSecurity::Layout()
{
    DialogTemplate t{kTemplateId,
                     "Security",
                     250,
                     170,
                     {{0, ControlKind::GroupBox, "User", 7, 7, 236, 110},
                      {0, ControlKind::Static, "Name :", 14, 22, 60, 8},
                      {kNameList, ControlKind::ComboDropList, "", 80, 20, 100, 80},
                      {kAddUser, ControlKind::PushButton, "Add User", 186, 20, 50, 14},
                      {kRemoveUser, ControlKind::PushButton, "Remove User", 186, 38, 50, 14},
                      {0, ControlKind::Static, "Security Level : ", 14, 58, 60, 8},
                      {kLevelList, ControlKind::ComboDropList, "", 80, 56, 100, 80},
                      {0, ControlKind::Static, "Password : ", 14, 76, 60, 8},
                      {kChange, ControlKind::PushButton, "Change", 80, 74, 50, 14},
                      {0, ControlKind::Static, "Start Map :", 14, 96, 60, 8},
                      {kStartMapList, ControlKind::ComboDropList, "", 80, 94, 100, 80},
                      {0, ControlKind::GroupBox, "File", 7, 124, 236, 36},
                      {kSecurityCheck, ControlKind::CheckBox, "Enable security in this system design file.", 14,
                       138, 220, 10}}};
    return t;
}

cPRPPropPageSecurity::cPRPPropPageSecurity() : PropertyPage(Layout())
{
    SetCaption("Security");
    OnCommand(kChange, [this] { OnChange(); });
    OnCommand(kAddUser, [this] { OnAddUser(); });
    OnCommand(kRemoveUser, [this] { OnRemoveUser(); });
    OnCommand(kSecurityCheck, [this] { OnSecurityClicked(); });
}

bool cPRPPropPageSecurity::OnInitDialog()
{
    // Level n sits at index n - 1, which is why Refresh and OnControlChanged shift by one.
    for (int level = 1; level <= 10; ++level)
        AddString(kLevelList, "Level " + std::to_string(level));
    for (const auto& user : users_)
        AddString(kNameList, user->Name);
    SetCurSel(kNameList, 0);
    // This entry takes index 0, so the title at mapTitles_[i] is found at index i + 1. The lists
    // must be full before Refresh, which selects in them by index.
    AddString(kStartMapList, "-None-");
    for (const std::string& title : mapTitles_)
        AddString(kStartMapList, title);
    UpdateData(false);
    Refresh();
    return true;
}

void cPRPPropPageSecurity::DoDataExchange(DataExchange& dx)
{
    // Only the check box goes through the exchange; levels, start maps and passwords are stored in
    // the users as they are changed.
    dx.Check(kSecurityCheck, securityEnabled_);
}

// Gives null when nothing is selected or the index lies outside users_, so callers test the result
// first. The pointer stays owned by users_ and is valid until that user is removed.
cSECUser* cPRPPropPageSecurity::Selected() const
{
    const int index = CurSel(kNameList);
    return index >= 0 && index < static_cast<int>(users_.size()) ? users_[static_cast<std::size_t>(index)].get()
                                                                   : nullptr;
}

void cPRPPropPageSecurity::Refresh()
{
    cSECUser* user = Selected();
    if (!user)
        return;
    SetCurSel(kLevelList, user->Level - 1);
    // Index 0 stands for no start map, and is also what a stored title shows as when no page has
    // it any more. Where two pages share a title, the first is selected.
    int map = 0;
    for (std::size_t i = 0; i < mapTitles_.size(); ++i)
        if (mapTitles_[i] == user->StartMap) {
            map = static_cast<int>(i) + 1;
            break;
        }
    SetCurSel(kStartMapList, map);
    // A user with more rights than the one logged in is out of reach; the first user (the
    // administrator) keeps its level and stays.
    const bool reachable = user->Level >= loggedInLevel_;
    // A lower number means more rights. With a logged-in level of 3, a user of level 2 has all
    // four controls disabled, while one of level 3 or above can be edited. The first user is
    // recognised by address, and only its password can be changed.
    const bool editable = reachable && user != users_.front().get();
    EnableItem(kChange, reachable);
    EnableItem(kLevelList, editable);
    EnableItem(kRemoveUser, editable);
    EnableItem(kStartMapList, editable);
}

void cPRPPropPageSecurity::OnControlChanged(int id)
{
    if (id == kNameList) {
        Refresh();
        return;
    }
    cSECUser* user = Selected();
    if (!user)
        return;
    if (id == kLevelList) {
        const int chosen = CurSel(kLevelList);
        if (chosen < 0)
            return;
        std::int32_t level = chosen + 1;
        // Nobody can hand out more rights than they hold. Logged in at level 3, picking "Level 2"
        // gives 2, which is raised to 3, and the list is moved to index 2 to show what was stored.
        if (level < loggedInLevel_) {
            level = loggedInLevel_;
            SetCurSel(kLevelList, level - 1);
        }
        user->Level = level;
    } else if (id == kStartMapList) {
        const int chosen = CurSel(kStartMapList);
        if (chosen < 0)
            return;
        // Undoes the shift made by the "-None-" entry: index 0 stores an empty title, index 3
        // stores mapTitles_[2].
        user->StartMap = chosen == 0 ? std::string() : mapTitles_.at(static_cast<std::size_t>(chosen - 1));
    }
}

std::optional<std::string> cPRPPropPageSecurity::AskNewPassword()
{
    std::optional<std::string> password = Prompt("Please Enter The New User Password.");
    if (!password)
        return std::nullopt;
    // Only the confirmation is asked again after a mismatch; the first entry stands. Someone who
    // mistyped that one has to cancel and start over.
    for (;;) {
        std::optional<std::string> confirmed = Prompt("Please Confirm The New User Password.");
        if (!confirmed)
            return std::nullopt;
        if (*confirmed == *password)
            return password;
        if (!TryAgain("Sorry, the passwords do not match. Please confirm password again."))
            return std::nullopt;
    }
}

void cPRPPropPageSecurity::OnChange()
{
    cSECUser* user = Selected();
    if (!user)
        return;
    // The user's present password must be entered before a new one is asked for. Cancel at either
    // stage leaves the stored password as it was.
    for (;;) {
        std::optional<std::string> current = Prompt("Please Enter Current User Password");
        if (!current)
            return;
        if (*current == user->Password)
            break;
        if (!TryAgain("Incorrect password. Please try again."))
            return;
    }
    if (std::optional<std::string> password = AskNewPassword())
        user->Password = *password;
}

void cPRPPropPageSecurity::OnAddUser()
{
    std::string name;
    for (;;) {
        RenameDialog dialog("New User Name", std::string());
        // An empty name counts as giving up, just like Cancel.
        if (dialog.DoModal() != kIdOk || dialog.Text().empty())
            return;
        name = dialog.Text();
        // Names that differ only in case count as the same, so "Anna" is refused when "ANNA"
        // exists.
        const bool taken = std::any_of(users_.begin(), users_.end(),
                                       [&](const auto& user) { return EqualIgnoringCase(user->Name, name); });
        if (!taken)
            break;
        if (!TryAgain("There is already a user with this name. Please try again."))
            return;
    }
    // The new user's own password, typed hidden and confirmed: never the user name.
    std::optional<std::string> password = AskNewPassword();
    // The user is created only after this point, so giving up on the password adds nothing to
    // users_ or to the list.
    if (!password)
        return;
    auto user = std::make_unique<cSECUser>();
    user->Name = name;
    user->Password = *password;
    users_.push_back(std::move(user));
    // The name is appended right after the user, which keeps list and vector in step, and the new
    // entry is selected so that Refresh shows its level and start map.
    SetCurSel(kNameList, AddString(kNameList, name));
    Refresh();
}

void cPRPPropPageSecurity::OnRemoveUser()
{
    const int index = CurSel(kNameList);
    if (index < 0 || index >= static_cast<int>(users_.size()))
        return;
    users_.erase(users_.begin() + index);
    // The list is rebuilt from users_ because erasing moves later users down by one, and Selected
    // relies on matching positions. The selection then returns to the first user.
    ResetContent(kNameList);
    for (const auto& user : users_)
        AddString(kNameList, user->Name);
    SetCurSel(kNameList, 0);
    Refresh();
}

void cPRPPropPageSecurity::OnSecurityClicked()
{
    // A user logged in at level 1 may switch security on or off without the password prompt.
    if (loggedInLevel_ == 1)
        return;
    // The box already shows its new state when this runs, so the earlier one is the opposite: a
    // box now checked was 0 before.
    const int before = Check(kSecurityCheck) ? 0 : 1;
    const std::string adminPassword = users_.empty() ? std::string() : users_.front()->Password;
    for (;;) {
        std::optional<std::string> typed = Prompt("Please Enter Current 'admin' Password");
        if (!typed)
            break;
        // A match keeps the new state by returning past the reset below. With no users nothing
        // typed is accepted, even if it equals the empty fallback.
        if (*typed == adminPassword && !users_.empty())
            return;
        if (!TryAgain("Incorrect password. Please try again."))
            break;
    }
    // Reached only when the user gave up, so the click is undone.
    SetCheck(kSecurityCheck, before);
}

}  // namespace korvalin
