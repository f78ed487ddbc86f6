#pragma once

#include "mapwin/cCVSControl.h"
#include "mapwin/cCVSTextAttributes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvalin {
class cCVSScriptInfo;
}

namespace korvalin::controls {

/// @brief A list of named entries, each with an action script: it shows the current entry's
/// name, and an entry picked from its drop list in Operate mode becomes current and runs its
/// script. It is bound to no value.
class cCVSDropDownList : public mapwin::cCVSTextAttributes, public mapwin::cCVSControl {
public:
    cCVSDropDownList();
    cCVSDropDownList(cCVSDropDownList& source);
    ~cCVSDropDownList() override;

    /// The control part, the text attributes, int32 current entry, the names, the scripts.
    void Serialize(platform::Archive& ar) override;
    int GetKind() const override { return mapwin::kMapDropDownList; }
    /// The face with the current entry's name; none for an entry the list does not have.
    void Draw(gfx::DeviceContext& dc, diagram::Point offset) override;
    diagram::CDiagramItem* Duplicate() override { return new cCVSDropDownList(*this); }
    int GetContextMenuId() const override { return mapwin::kMenuControl; }
    /// Closes the control's open list first.
    void DetachView(uikit::ScrollView* v) override;
    std::uint32_t GetPropertyPageMask() const override { return 0x11; }
    /// Tag 38, back-patched length, byte 1, rectangle, attributes, a 32-bit 0, 2 x the entry
    /// count, then per entry its name's string id and its script in the macro's form.
    void WriteDescriptorRecord(mapwin::MapMacroBuilder& builder, ByteOrderArchive& ar) override;
    void OnOperateLButtonDown(unsigned, gfx::Point, gfx::Point) override { OpenList(); }
    void OnOperateDblClk(unsigned, gfx::Point, gfx::Point) override { OpenList(); }
    /// An entry picked in the list is selected; a press outside the list, or the mouse taken
    /// away, only closes it: running the current entry's script again (a preset recalled, a
    /// link switched back) is not what a stray click means.
    void OnDropListDone() override;

    void ApplyDescriptor(const mapwin::DialogBoxElement& element) override;
    mapwin::DialogBoxElement& FillDescriptor(mapwin::DialogBoxElement& element) const override;
    void LoadAttributes(mapwin::ControlPages& pages) const override;
    void StoreAttributes(const mapwin::ControlPages& pages) override;

    /// Makes the entry current and runs its script, if it has one (false when not); the
    /// entry becomes current either way.
    virtual bool SelectEntry(int index);
    /// Digests the entry's script into `info`; false when the entry has no script.
    bool GetScriptInfo(int index, cCVSScriptInfo& info) const;

    std::int32_t currentEntry = 0;
    std::vector<std::string> names;
    std::vector<std::string> scripts;

private:
    void OpenList();
};

}  // namespace korvalin::controls
