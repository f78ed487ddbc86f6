/*
 * Pairs the roles of a law with values. The pairing is held in two index arrays that mirror each
 * other, and a third maps the rows of the filtered list back to value indices. OnInitDialog must
 * size all three before a role is shown; picking a role refills the control list, picking a
 * control updates both sides of the pairing, and OnOK rewrites the caller's vector.
 */
#include "mapwin/linking/CLinkControlsDialog.h"

#include "values/LawTable.h"
#include "values/ManagedValue.h"

#include <algorithm>

namespace korvalin::mapwin {

using namespace uikit;

DialogTemplate CLinkControlsDialog::Layout()
{
    return {kTemplateId,
            "Link controls",
            250,
            140,
            {{0, ControlKind::Static, "Role", 7, 7, 80, 8},
             {kRoleList, ControlKind::ListBox, "", 7, 18, 80, 94},
             {0, ControlKind::Static, "Control", 94, 7, 149, 8},
             {kControlList, ControlKind::ListBox, "", 94, 18, 149, 94},
             {kIdOk, ControlKind::DefPushButton, "OK", 69, 119, 50, 14},
             {kIdCancel, ControlKind::PushButton, "Cancel", 131, 119, 50, 14}}};
}

CLinkControlsDialog::CLinkControlsDialog(std::vector<CCOMManagedAES24Link*>& values, LawDefinition& law)
    : Dialog(Layout()), values_(values), law_(law)
{
}

bool CLinkControlsDialog::OnInitDialog()
{
    roleToValue_.assign(law_.roles.size(), kNone);
    valueToRole_.assign(values_.size(), kNone);
    listToValue_.assign(values_.size(), kNone);
    for (const LawRole& role : law_.roles)
        AddString(kRoleList, role.name);
    SetCurSel(kRoleList, 0);
    // Fills the control list for role 0 before the user has picked anything.
    OnRoleSelChange();
    return true;
}

void CLinkControlsDialog::OnControlChanged(int id)
{
    if (id == kRoleList)
        OnRoleSelChange();
    else if (id == kControlList)
        OnControlSelChange();
}

void CLinkControlsDialog::OnRoleSelChange()
{
    const int role = CurSel(kRoleList);
    if (role < 0)
        return;
    ResetContent(kControlList);
    int assigned = kNone;
    for (std::size_t i = 0; i < values_.size(); ++i) {
        if (!law_.roles[static_cast<std::size_t>(role)].Takes(*values_[i]))
            continue;
        const int entry = AddString(kControlList, values_[i]->GetDescription());
        // Values the role does not take get no row, so rows and value indices drift apart: if only
        // values 0 and 2 fit, the row of value 2 is 1.
        listToValue_[static_cast<std::size_t>(entry)] = static_cast<int>(i);
        if (static_cast<int>(i) == roleToValue_[static_cast<std::size_t>(role)])
            assigned = entry;
    }
    SetCurSel(kControlList, assigned);
}

void CLinkControlsDialog::OnControlSelChange()
{
    const int role = CurSel(kRoleList);
    const int entry = CurSel(kControlList);
    if (role < 0 || entry < 0)
        return;
    const int value = listToValue_[static_cast<std::size_t>(entry)];
    int& previousValue = roleToValue_[static_cast<std::size_t>(role)];
    if (previousValue != kNone)
        valueToRole_[static_cast<std::size_t>(previousValue)] = kNone;
    int& previousRole = valueToRole_[static_cast<std::size_t>(value)];
    // The value is taken from the role that had it. If role 0 holds value 2 and role 1 now picks
    // it, role 0 goes back to kNone and has to be filled again before OK works.
    if (previousRole != kNone)
        roleToValue_[static_cast<std::size_t>(previousRole)] = kNone;
    previousValue = value;
    previousRole = role;
}

void CLinkControlsDialog::OnOK()
{
    if (std::find(roleToValue_.begin(), roleToValue_.end(), kNone) != roleToValue_.end())
        return;  // every role needs its value; the dialog stays open
    // values_ refers to the caller's vector, so the pointers are copied before it is cleared. With
    // A, B, C and the role indices 2, 0 it ends up as C, A.
    const std::vector<CCOMManagedAES24Link*> chosen = values_;
    values_.clear();
    for (int value : roleToValue_)
        values_.push_back(chosen[static_cast<std::size_t>(value)]);
    EndDialog(kIdOk);
}

}  // namespace korvalin::mapwin
