#include "netwin/NewDeviceDialog.h"

#include "classlib/BoxDescriptorRecord.h"
#include "classlib/CAES24Path.h"
#include "classlib/NameCounter.h"
#include "network/NetworkInfo.h"
#include "platform/UiServices.h"
#include "uikit/DataExchange.h"

namespace korvalin {

using namespace uikit;

DialogTemplate CNewDeviceDialog::Layout()
{
    return {kTemplateId,
            "Create a new device of type...",
            207,
            191,
            {{-1, ControlKind::Static, "Available Device Types : ", 5, 5, 195, 9},
             {kTypeList, ControlKind::ListBox, "", 5, 15, 195, 70},
             {-2, ControlKind::GroupBox, "Option", 5, 88, 95, 70},
             {kOptionList, ControlKind::ListBox, "", 10, 98, 85, 55},
             {-3, ControlKind::GroupBox, "Setting", 105, 88, 95, 70},
             {kSettingList, ControlKind::ListBox, "", 110, 98, 85, 55},
             {-4, ControlKind::Static, "Name :", 5, 166, 25, 9},
             {kNameEdit, ControlKind::Edit, "", 32, 164, 80, 13},
             {kIdOk, ControlKind::DefPushButton, "OK", 118, 164, 40, 14},
             {kIdCancel, ControlKind::PushButton, "Cancel", 160, 164, 40, 14}}};
}

CNewDeviceDialog::CNewDeviceDialog(std::vector<const BoxDescriptorRecord*> types, const StringTable& strings,
                                   const CDEVInfo& network, NameCounter& names)
    : Dialog(Layout()), types_(std::move(types)), strings_(strings), network_(network), names_(names)
{
}

const BoxDescriptorRecord* CNewDeviceDialog::SelectedType() const
{
    return selectedType >= 0 && selectedType < static_cast<int>(types_.size()) ? types_[static_cast<std::size_t>(selectedType)]
                                                                                : nullptr;
}

bool CNewDeviceDialog::OnInitDialog()
{
    for (const BoxDescriptorRecord* type : types_)
        AddString(kTypeList, type->GetName());
    SetCurSel(kTypeList, selectedType);
    OnSelectType();
    return true;
}

void CNewDeviceDialog::DoDataExchange(DataExchange& dx)
{
    dx.Text(kNameEdit, name_);
}

void CNewDeviceDialog::OnControlChanged(int id)
{
    if (id == kTypeList)
        OnSelectType();
    else if (id == kOptionList)
        OnSelectOption();
    else if (id == kNameEdit)
        name_ = ItemText(kNameEdit);
}

void CNewDeviceDialog::OnDoubleClicked(int id)
{
    // A type chosen by a double click is taken at once, without the name test of OK.
    if (id == kTypeList) {
        StoreSetting();
        ApplySettings();
        EndDialog(kIdOk);
    }
}

void CNewDeviceDialog::StoreSetting()
{
    const BoxDescriptorRecord* type = SelectedType();
    if (!type || selectedOption_ < 0 || selectedOption_ >= static_cast<int>(type->Options.size()))
        return;
    const int setting = CurSel(kSettingList);
    if (setting >= 0)
        chosen_[type->Options[static_cast<std::size_t>(selectedOption_)].get()] = static_cast<std::uint16_t>(setting);
}

void CNewDeviceDialog::ApplySettings()
{
    for (const auto& [option, setting] : chosen_)
        option->InitialValue = setting;
}

void CNewDeviceDialog::FillSettings()
{
    ResetContent(kSettingList);
    const BoxDescriptorRecord* type = SelectedType();
    if (!type || selectedOption_ < 0 || selectedOption_ >= static_cast<int>(type->Options.size()))
        return;
    OptionDescriptorRecord& option = *type->Options[static_cast<std::size_t>(selectedOption_)];
    for (std::size_t i = 0; i < option.ValueNames.size(); ++i)
        AddString(kSettingList, option.GetValueName(i, strings_));
    const auto chosen = chosen_.find(&option);
    const std::uint16_t setting = chosen != chosen_.end() ? chosen->second : option.InitialValue;
    SetCurSel(kSettingList, setting < option.ValueNames.size() ? setting : -1);
}

void CNewDeviceDialog::OnSelectType()
{
    StoreSetting();
    selectedType = CurSel(kTypeList);
    // The next default name the design does not use yet; the counter only moves past names
    // that are taken.
    name_ = names_.Peek();
    while (!network_.IsDevicePathUnique(CAES24Path("", name_, ""))) {
        names_.Next();
        name_ = names_.Peek();
    }
    ResetContent(kOptionList);
    ResetContent(kSettingList);
    selectedOption_ = -1;
    if (const BoxDescriptorRecord* type = SelectedType()) {
        for (const auto& option : type->Options)
            AddString(kOptionList, option->GetName(strings_));
        if (!type->Options.empty()) {
            SetCurSel(kOptionList, 0);
            selectedOption_ = 0;
            FillSettings();
        }
    }
    UpdateData(false);
}

void CNewDeviceDialog::OnSelectOption()
{
    if (!SelectedType())
        return;
    StoreSetting();
    selectedOption_ = CurSel(kOptionList);
    FillSettings();
    UpdateData(false);
}

void CNewDeviceDialog::OnOK()
{
    UpdateData(true);
    StoreSetting();
    if (!network_.IsDevicePathUnique(CAES24Path("", name_, ""))) {
        platform::Ui().MessageBox("Device name is not unique");
        return;
    }
    ApplySettings();
    EndDialog(kIdOk);
}

}  // namespace korvalin
