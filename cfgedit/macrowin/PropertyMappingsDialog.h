#pragma once

#include "uikit/Dialog.h"

#include <vector>

namespace korvalin {
class CDEVProcessingObjectInstance;
class CMCROptionExport;
class OptionDescriptorRecord;
class PRSInfo;
}  // namespace korvalin

namespace korvalin::macrowin {

/// @brief "Property Mappings": under which name a macro offers each option of its processing
/// objects, whether the macro's user may change it, and its default. It edits the exports it is
/// handed in place; a new default is set on the object at once. It has no Cancel: however it
/// closes, the fields of the property shown last are kept.
class PropertyMappingsDialog : public uikit::Dialog {
public:
    static constexpr int kTemplateId = 245;
    static constexpr int kObjectListId = 1169;
    static constexpr int kPropertyListId = 1168;
    static constexpr int kExportedNameId = 1170;
    static constexpr int kDefaultValueId = 1028;
    static constexpr int kExternalId = 1172;

    /// `exports` are not owned; `library` names the options and their values.
    PropertyMappingsDialog(std::vector<CMCROptionExport*> exports, const PRSInfo* library);
    static uikit::DialogTemplate Layout();

    /// The objects listed, in order of their first export.
    const std::vector<CDEVProcessingObjectInstance*>& Objects() const { return objects_; }
    /// The exports of the selected object, in order.
    const std::vector<CMCROptionExport*>& Properties() const { return properties_; }
    CMCROptionExport* Current() const { return current_; }
    /// Whether any export now differs from what it was when the dialog opened: the design is
    /// then modified.
    bool ChangedExports() const { return changed_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnControlChanged(int id) override;

private:
    void SelectObject(int index);
    void SelectProperty(int index);
    void ChangeDefault(int index);
    /// The edit and the check box go into the current export.
    void StoreFields();
    const OptionDescriptorRecord* OptionOf(const CMCROptionExport& e) const;

    std::vector<CMCROptionExport*> exports_;
    const PRSInfo* library_;
    std::vector<CDEVProcessingObjectInstance*> objects_;
    std::vector<CMCROptionExport*> properties_;
    CMCROptionExport* current_ = nullptr;
    bool changed_ = false;
};

}  // namespace korvalin::macrowin
