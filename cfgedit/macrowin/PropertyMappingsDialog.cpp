/*
 * Lets the user go through a macro's option exports by object and then by option, and edit each
 * one's exported name, availability flag and default value. Control runs downwards: filling the
 * object list selects an object, which fills the property list and selects a property, which loads
 * the fields. The exports are edited through pointers, so nothing is copied back at the end. The
 * name and the flag reach an export only when the selection moves on or the dialog closes, while a
 * new default is written at once.
 */
#include "cfgedit/macrowin/PropertyMappingsDialog.h"

#include "classlib/ClassDescriptor.h"
#include "classlib/PRSInfo.h"
#include "config/ConfigurationParts.h"
#include "config/ProcessingObjectInstance.h"

#include <algorithm>

namespace korvalin::macrowin {

using namespace uikit;

// Labels and the group box share the id -1, since the code here never addresses them.
DialogTemplate PropertyMappingsDialog::Layout()
{
    return {kTemplateId,
            "Property Mappings",
            320,
            190,
            {{-1, ControlKind::Static, "Processing Object", 7, 7, 140, 8},
             {kObjectListId, ControlKind::ListBox, "", 7, 18, 140, 165},
             {kPropertyListId, ControlKind::ListBox, "", 155, 18, 158, 64},
             {-1, ControlKind::GroupBox, "Property", 155, 86, 158, 76},
             {-1, ControlKind::Static, "Exported Name :", 162, 102, 56, 8},
             {kExportedNameId, ControlKind::Edit, "", 220, 100, 86, 14},
             {-1, ControlKind::Static, "Default Value :", 162, 122, 56, 8},
             {kDefaultValueId, ControlKind::ComboDropList, "", 220, 120, 86, 14},
             {kExternalId, ControlKind::CheckBox, "Make externally available", 162, 142, 140, 10},
             {kIdOk, ControlKind::DefPushButton, "OK", 263, 169, 50, 14}}};
}

PropertyMappingsDialog::PropertyMappingsDialog(std::vector<CMCROptionExport*> exports, const PRSInfo* library)
    : Dialog(Layout()), exports_(std::move(exports)), library_(library)
{
}

bool PropertyMappingsDialog::OnInitDialog()
{
    // An export whose object cannot be found is left out.
    std::erase_if(exports_, [](CMCROptionExport* e) { return !e || !e->Resolve(); });
    ResetContent(kObjectListId);
    // Each object gets one row however many exports it has: exports of objects A, A, B give the
    // rows A, B. Row n must stay objects_[n], because SelectObject uses the row as an index.
    for (CMCROptionExport* e : exports_)
        if (std::find(objects_.begin(), objects_.end(), e->Object) == objects_.end()) {
            objects_.push_back(e->Object);
            AddString(kObjectListId, e->Object->GetPath().GetText());
        }
    SelectObject(objects_.empty() ? -1 : 0);
    return true;
}

// The edit and the check box are not handled here; StoreFields reads them later.
void PropertyMappingsDialog::OnControlChanged(int id)
{
    if (id == kObjectListId)
        SelectObject(CurSel(kObjectListId));
    else if (id == kPropertyListId)
        SelectProperty(CurSel(kPropertyListId));
    else if (id == kDefaultValueId)
        ChangeDefault(CurSel(kDefaultValueId));
}

void PropertyMappingsDialog::SelectObject(int index)
{
    SetCurSel(kObjectListId, index);
    ResetContent(kPropertyListId);
    // Clearing the list leaves current_ pointing at an export held in exports_, so SelectProperty
    // below can still store its fields.
    properties_.clear();
    if (index >= 0 && index < static_cast<int>(objects_.size())) {
        const CDEVProcessingObjectInstance* object = objects_[static_cast<std::size_t>(index)];
        for (CMCROptionExport* e : exports_)
            if (e->Object == object) {
                properties_.push_back(e);
                AddString(kPropertyListId, library_ ? library_->GetString(e->OptionId) : e->OptionText);
            }
    }
    SelectProperty(properties_.empty() ? -1 : 0);
}

void PropertyMappingsDialog::SelectProperty(int index)
{
    // Must come before current_ moves and the fields are refilled, or the typed text would be
    // lost. On the first call current_ is null and nothing is stored.
    StoreFields();
    SetCurSel(kPropertyListId, index);
    current_ = index >= 0 && index < static_cast<int>(properties_.size()) ? properties_[static_cast<std::size_t>(index)]
                                                                           : nullptr;
    ResetContent(kDefaultValueId);
    // The edit and the check box keep their old contents here, which StoreFields ignores while
    // current_ is null.
    if (!current_)
        return;
    if (const OptionDescriptorRecord* option = OptionOf(*current_)) {
        for (std::uint16_t name : option->ValueNames)
            AddString(kDefaultValueId, library_ ? library_->GetString(name) : std::string{});
        // DefaultIndex counts into ValueNames. Without a library, empty rows are still added, so
        // there is one row per value.
        SetCurSel(kDefaultValueId, current_->DefaultIndex);
    }
    // The name and the flag are the export's own even when its class no longer describes the
    // option: the fields of the property shown before must not be stored into this one.
    SetItemText(kExportedNameId, current_->ExportedName);
    SetCheck(kExternalId, current_->ExternallyAvailable ? 1 : 0);
}

void PropertyMappingsDialog::ChangeDefault(int index)
{
    if (!current_ || index < 0)
        return;
    // Compared before the assignment; choosing the same row again marks no change, and an earlier
    // change stays marked.
    changed_ |= current_->DefaultIndex != static_cast<std::uint16_t>(index);
    current_->DefaultIndex = static_cast<std::uint16_t>(index);
    // The object takes the value at once, so that the layout and the panel show it.
    if (current_->Object)
        current_->Object->SetOptionValue(current_->OptionId, current_->DefaultIndex);
}

void PropertyMappingsDialog::StoreFields()
{
    if (!current_)
        return;
    const std::uint32_t external = Check(kExternalId) ? 1u : 0u;
    const std::string name = ItemText(kExportedNameId);
    // The flags are compared as true or false, so a stored 2 with the box ticked is no change,
    // although 1 is then written.
    changed_ |= (current_->ExternallyAvailable != 0) != (external != 0) || current_->ExportedName != name;
    current_->ExternallyAvailable = external;
    current_->ExportedName = name;
}

// Finds the option by its name id; null when the object has no class or the class lacks the
// option, which leaves the default list empty.
const OptionDescriptorRecord* PropertyMappingsDialog::OptionOf(const CMCROptionExport& e) const
{
    const ClassDescriptor* cls = e.Object ? e.Object->GetClass() : nullptr;
    if (!cls)
        return nullptr;
    for (const OptionDescriptorRecord* option : cls->GetOptions())
        if (option->NameId == e.OptionId)
            return option;
    return nullptr;
}

void PropertyMappingsDialog::OnOK()
{
    StoreFields();
    EndDialog(kIdOk);
}

void PropertyMappingsDialog::OnCancel()
{
    // The close box keeps the fields too: the dialog has nothing to cancel.
    StoreFields();
    EndDialog(kIdCancel);
}

}  // namespace korvalin::macrowin
