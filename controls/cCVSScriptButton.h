#pragma once

#include "mapwin/cCVSControl.h"
#include "mapwin/cCVSStateAttributes.h"
#include "model/Identity.h"

#include <array>
#include <string>

namespace korvalin {
struct RecordLength16;
class cCVSScriptInfo;
}  // namespace korvalin

namespace korvalin::controls {

/// The record tag of script buttons and drop-down lists in a macro's descriptor.
inline constexpr std::uint16_t kScriptRecordTag = 38;

/// The head of a script button's or drop-down list's descriptor record: the tag, the length
/// (back-patched when `length` ends), the kind byte (0 script button, 1 drop list) and the
/// rectangle.
void BeginScriptRecord(mapwin::cCVSControl& control, ByteOrderArchive& ar, RecordLength16& length, std::uint8_t kind);

/// A script as a descriptor record holds it: in the macro's form through the compile's script
/// writer and the installed script host, every command as a counted text (empty where the
/// command names nothing the macro keeps); an empty counted text without either.
void WriteMacroScript(const std::string& script, mapwin::MapMacroBuilder& builder, ByteOrderArchive& ar);

/// An entry sub-record of a descriptor record that holds one string number.
void WriteStringEntry(ByteOrderArchive& ar, std::uint16_t stringId);

}  // namespace korvalin::controls

namespace korvalin::controls {

/// @brief A button that runs action scripts when released in Operate mode: one-state (script 0
/// on every click) or toggling (script 1 when it turns on, script 0 when it turns off). It
/// shows the state of the object its script targets, which tells it of every change.
class cCVSScriptButton : public mapwin::cCVSControl, public mapwin::cCVSButtonAttributes {
public:
    cCVSScriptButton();
    /// Copies the look, the target's identity and both scripts; the copy resolves its target
    /// when attached.
    cCVSScriptButton(cCVSScriptButton& source);

    /// The target's identity, the control part, the look, both scripts and, from design-file
    /// version 38, the state.
    void Serialize(platform::Archive& ar) override;
    int GetKind() const override { return mapwin::kMapScriptButton; }
    void Draw(gfx::DeviceContext& dc, diagram::Point offset) override;
    diagram::CDiagramItem* Duplicate() override { return new cCVSScriptButton(*this); }
    /// Also holds the target, when one is registered under the identity.
    void AttachView(uikit::ScrollView* v) override;
    int GetContextMenuId() const override { return mapwin::kMenuControl; }
    /// Tag 38, back-patched length, byte 0, rectangle, both scripts in the macro's form,
    /// attributes, a 32-bit 0.
    void WriteDescriptorRecord(mapwin::MapMacroBuilder& builder, ByteOrderArchive& ar) override;
    /// General with the one-state "Operation" page, or with the two-state one.
    std::uint32_t GetPropertyPageMask() const override { return IsOneState() ? 0x20001 : 0x9; }
    /// Waits for the release, then (toggling first) runs the script of the state it rests in;
    /// moving away does not cancel the press.
    void OnOperateLButtonDown(unsigned flags, gfx::Point p, gfx::Point offset) override;

    void ApplyDescriptor(const mapwin::DialogBoxElement& element) override;
    mapwin::DialogBoxElement& FillDescriptor(mapwin::DialogBoxElement& element) const override;
    void LoadAttributes(mapwin::ControlPages& pages) const override;
    void StoreAttributes(const mapwin::ControlPages& pages) override;
    /// The target going away takes the button off its page; its change (notice 6) sets the
    /// state shown without running a script.
    bool OnNotify(Possession* possession, PossessionNotice& notice) override;

    /// Runs script 0 for state 0 and script 1 for state 1 through the installed script host;
    /// nothing for another state, an empty script or a button on no page.
    virtual void RunScript(int state);
    /// Digests script 0 (`which` 0) or a toggling button's script 1 into `info`; false for any
    /// other script.
    bool GetScriptInfo(int which, cCVSScriptInfo& info);

    bool IsOneState() const { return forcedOff != 0; }
    int State() const { return currentState; }
    Possession* Target() const { return target_; }

    Identity target;
    std::array<std::string, 2> scripts;

private:
    Possession* target_ = nullptr;
};

}  // namespace korvalin::controls
