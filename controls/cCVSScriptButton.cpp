#include "controls/cCVSScriptButton.h"

#include "controls/ValueControls.h"
#include "gfx/DeviceContext.h"
#include "mapwin/MapMacroBuilder.h"
#include "config/cCVSScriptInfo.h"
#include "mapwin/scripts/ActionScript.h"
#include "mapwin/scripts/ActionScriptMacro.h"
#include "model/ArchiveText.h"
#include "model/ByteOrderArchive.h"
#include "model/CurrentDocument.h"
#include "model/ObjectRegistry.h"
#include "values/Links.h"
#include "values/ManagedValue.h"
#include "values/ValueKinds.h"

namespace korvalin::controls {

namespace {
/// The first design-file version that keeps a script button's state.
constexpr int kFirstVersionWithButtonState = 38;
}  // namespace

void WriteMacroScript(const std::string& script, mapwin::MapMacroBuilder& builder, ByteOrderArchive& ar)
{
    mapwin::ActionScriptMacroBuilder* scripts = builder.ScriptBuilder();
    mapwin::ActionScriptHost* host = mapwin::GetActionScriptHost();
    if (scripts == nullptr || host == nullptr) {
        mapwin::WriteCountedText(ar, {});
        return;
    }
    // A command with nothing to write (a global preset, a target not registered) still writes
    // an empty text, so that the reader finds as many texts as there are ';' between them and
    // the button's second script after the first.
    const std::vector<mapwin::ActionCommand> commands = mapwin::SplitActionScript(script);
    for (std::size_t i = 0; i < commands.size(); ++i) {
        if (i > 0)
            ar << std::uint8_t{';'};
        const std::uint64_t before = ar.GetPosition();
        mapwin::WriteActionScriptToMacro(commands[i].keyword + ' ' + commands[i].argument, ar, *scripts, *host, false);
        if (ar.GetPosition() == before)
            mapwin::WriteCountedText(ar, {});
    }
}

void WriteStringEntry(ByteOrderArchive& ar, std::uint16_t stringId)
{
    constexpr std::uint16_t kEntryRecordTag = 4;
    ar.WriteShort(kEntryRecordTag);
    RecordLength16 length;
    length.Begin(ar);
    ar.WriteShort(stringId);
    length.End();
}

void BeginScriptRecord(mapwin::cCVSControl& control, ByteOrderArchive& ar, RecordLength16& length, std::uint8_t kind)
{
    ar.WriteShort(kScriptRecordTag);
    length.Begin(ar);
    ar.Write(&kind, 1);
    control.WriteDescriptorRect(ar);
}

cCVSScriptButton::cCVSScriptButton()
{
    SetRect({0, 0, 20, 20});
    forcedOff = 1;
    faceColour = colour;
}

cCVSScriptButton::cCVSScriptButton(cCVSScriptButton& source)
    : cCVSAttributeBase(source), cCVSControl(source), cCVSButtonAttributes(source), target(source.target),
      scripts(source.scripts)
{
}

void cCVSScriptButton::Serialize(platform::Archive& ar)
{
    target.Serialize(ar);
    cCVSControl::Serialize(ar);
    cCVSButtonAttributes::Serialize(ar);
    SerializeCountedString(ar, scripts[0]);
    SerializeCountedString(ar, scripts[1]);
    if (ar.IsStoring())
        ar << currentState;
    else if (DesignFileVersion(ar) >= kFirstVersionWithButtonState)
        ar >> currentState;
    else
        currentState = 0;
    faceColour = colour;
}

void cCVSScriptButton::Draw(gfx::DeviceContext& dc, diagram::Point offset)
{
    DrawButtonFace(*this, *this, dc);
    cCVSControl::Draw(dc, offset);
}

void cCVSScriptButton::AttachView(uikit::ScrollView* v)
{
    cCVSControl::AttachView(v);
    if (target_ == nullptr && GetRegistry() != nullptr && target.GetFlags() != 0)
        target_ = GetRegistry()->Lookup(target, this);
}

void cCVSScriptButton::WriteDescriptorRecord(mapwin::MapMacroBuilder& builder, ByteOrderArchive& ar)
{
    RecordLength16 length;
    BeginScriptRecord(*this, ar, length, 0);
    WriteMacroScript(scripts[0], builder, ar);
    WriteMacroScript(scripts[1], builder, ar);
    WriteDescriptorAttributes(builder, ar);
    mapwin::WriteZeroDword(ar);
    builder.CountRecord();
    length.End();
}

void cCVSScriptButton::OnOperateLButtonDown(unsigned, gfx::Point, gfx::Point)
{
    pressed = 1;
    Invalidate();
    const PressEnd end = WaitForRelease(*this);
    if (end == PressEnd::ControlGone)
        return;
    if (end == PressEnd::Released && !IsOneState())
        currentState = static_cast<std::int16_t>(1 - currentState);
    pressed = 0;
    Invalidate();
    if (end == PressEnd::Released)
        RunScript(currentState);
}

void cCVSScriptButton::RunScript(int state)
{
    if (Page() == nullptr || state < 0 || state > 1 || scripts[state].empty())
        return;
    mapwin::RunActionScript(scripts[state]);
}

bool cCVSScriptButton::GetScriptInfo(int which, cCVSScriptInfo& info)
{
    if (which != 0 && (which != 1 || IsOneState()))
        return false;
    if (mapwin::ActionScriptHost* host = mapwin::GetActionScriptHost())
        mapwin::ParseActionScriptInfo(info, scripts[which], *host);
    return true;
}

void cCVSScriptButton::ApplyDescriptor(const mapwin::DialogBoxElement& element)
{
    cCVSControl::ApplyDescriptor(element);
    cCVSButtonAttributes::ApplyDescriptor(element);
    faceColour = colour;
}

mapwin::DialogBoxElement& cCVSScriptButton::FillDescriptor(mapwin::DialogBoxElement& element) const
{
    cCVSButtonAttributes::FillDescriptor(element);
    return cCVSControl::FillDescriptor(element);
}

void cCVSScriptButton::LoadAttributes(mapwin::ControlPages& pages) const
{
    cCVSControl::LoadAttributes(pages);
    cCVSButtonAttributes::LoadIntoPage(pages, IsOneState());
}

void cCVSScriptButton::StoreAttributes(const mapwin::ControlPages& pages)
{
    cCVSControl::StoreAttributes(pages);
    cCVSButtonAttributes::StoreFromPage(pages, IsOneState());
    faceColour = colour;
}

bool cCVSScriptButton::OnNotify(Possession* possession, PossessionNotice& notice)
{
    if (possession == nullptr || possession != target_)
        return cCVSButtonAttributes::OnNotify(possession, notice) || Possessor::OnNotify(possession, notice);
    if (notice.kind == kNoticeGoingAway) {
        // The registry is deleting it already: only forget it. Nothing may touch the button
        // once it has left its page.
        target_ = nullptr;
        possession->ReleaseBy(this);
        RemoveSelf();
        return true;
    }
    if (notice.kind == kNoticeValueChanged) {
        // The state is taken from the target itself: a change notice may be the bare kind (the
        // network resetting its outputs, a preset store's recall passed on through its links),
        // which carries no state to read. Other targets (a preset store) have no state.
        if (const auto* link = dynamic_cast<CLNKAssociation*>(possession))
            currentState = link->IsEnabled() ? 1 : 0;
        else if (const auto* discrete = dynamic_cast<CCOMManagedDiscrete*>(possession))
            currentState = static_cast<std::int16_t>(discrete->intValue);
        else if (dynamic_cast<CCOMManagedAES24Link*>(possession) != nullptr)
            currentState = 0;  // a continuous value has no state of its own
        Invalidate();
        return true;
    }
    return Possessor::OnNotify(possession, notice);
}

}  // namespace korvalin::controls
