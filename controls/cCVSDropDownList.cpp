/*
 * Shows one entry of a named list and runs that entry's script when the user picks it. A mouse
 * press hands the names to the shared drop list, which calls OnDropListDone once it has closed,
 * and a pick then goes on to SelectEntry. Names and scripts are matched by index but may differ in
 * length, so code that uses an entry checks the index against the list it reads.
 */
#include "controls/cCVSDropDownList.h"

#include "controls/cCVSDropListBox.h"
#include "controls/cCVSScriptButton.h"
#include "mapwin/MapMacroBuilder.h"
#include "mapwin/scripts/ActionScript.h"
#include "mapwin/scripts/ActionScriptMacro.h"
#include "model/ByteOrderArchive.h"
#include "model/Possession.h"

namespace korvalin::controls {

cCVSDropDownList::cCVSDropDownList()
{
    SetRect({0, 0, 100, 20});
    edgeStyle = 10;
    colour = 0xFFFFFF;
}

cCVSDropDownList::cCVSDropDownList(cCVSDropDownList& source)
    : cCVSAttributeBase(source), cCVSTextAttributes(source), cCVSControl(source), currentEntry(source.currentEntry),
      names(source.names), scripts(source.scripts)
{
}

// The shared drop list keeps a pointer to its owner, so it must let go before this control is
// destroyed.
cCVSDropDownList::~cCVSDropDownList() { CloseDropListOf(*this); }

void cCVSDropDownList::DetachView(uikit::ScrollView* v)
{
    // Closing reaches the pop-up's window through this control's view pointer, so it has to happen
    // while the view is still attached.
    CloseDropListOf(*this);
    cCVSControl::DetachView(v);
}

void cCVSDropDownList::Serialize(platform::Archive& ar)
{
    cCVSControl::Serialize(ar);
    cCVSTextAttributes::Serialize(ar);
    if (ar.IsStoring())
        ar << currentEntry;
    else
        ar >> currentEntry;
    SerializeTexts(names, ar);
    SerializeTexts(scripts, ar);
}

void cCVSDropDownList::Draw(gfx::DeviceContext& dc, diagram::Point offset)
{
    // currentEntry can lie outside the list, from an archive or from SelectEntry: with three
    // names, a value of 3 or -1 draws the face without text.
    const bool named = currentEntry >= 0 && currentEntry < static_cast<std::int32_t>(names.size());
    DrawDropFace(*this, *this, dc, named ? &names[static_cast<std::size_t>(currentEntry)] : nullptr);
    cCVSControl::Draw(dc, offset);
}

void cCVSDropDownList::WriteDescriptorRecord(mapwin::MapMacroBuilder& builder, ByteOrderArchive& ar)
{
    RecordLength16 length;
    BeginScriptRecord(*this, ar, length, 1);
    WriteDescriptorAttributes(builder, ar);
    mapwin::WriteZeroDword(ar);
    builder.CountRecord();
    // Per entry two entry sub-records, as the class library reads them: the string number of
    // the name, then that of the script in the macro's form.
    ar.WriteShort(static_cast<std::uint16_t>(2 * names.size()));
    mapwin::ActionScriptMacroBuilder* strings = builder.ScriptBuilder();
    mapwin::ActionScriptHost* host = mapwin::GetActionScriptHost();
    for (std::size_t i = 0; i < names.size(); ++i) {
        WriteStringEntry(ar, strings != nullptr ? strings->AddString(names[i]) : 0);
        std::string script;
        if (strings != nullptr && host != nullptr && i < scripts.size())
            script = mapwin::ActionScriptMacroText(scripts[i], *strings, *host);
        // A script text is non-empty only if the branch above ran, which required a string
        // builder, so strings is not null when used here. An entry without a script gets id 0.
        WriteStringEntry(ar, script.empty() ? 0 : strings->AddString(script));
    }
    length.End();
}

// The names are passed by value, so the open list works on its own copy.
void cCVSDropDownList::OpenList() { OpenDropList(*this, *this, names, currentEntry); }

void cCVSDropDownList::OnDropListDone()
{
    // The list has already closed by now, but its pick result and selection remain readable until
    // it is next opened.
    if (DropList().Picked())
        SelectEntry(DropList().Selected());
}

bool cCVSDropDownList::SelectEntry(int index)
{
    // Set before the script runs, so the script already finds the new entry current. With three
    // names and two scripts, index 2 becomes current, runs nothing and returns false.
    currentEntry = index;
    if (index < 0 || index >= static_cast<int>(scripts.size())) {
        Invalidate();
        return false;
    }
    mapwin::RunActionScript(scripts[static_cast<std::size_t>(index)]);
    Invalidate();
    return true;
}

bool cCVSDropDownList::GetScriptInfo(int index, cCVSScriptInfo& info) const
{
    if (index < 0 || index >= static_cast<int>(scripts.size()))
        return false;
    // Without a script host, info stays as the caller passed it; the result only tells whether
    // there is a script at this index.
    if (mapwin::ActionScriptHost* host = mapwin::GetActionScriptHost())
        mapwin::ParseActionScriptInfo(info, scripts[static_cast<std::size_t>(index)], *host);
    return true;
}

void cCVSDropDownList::ApplyDescriptor(const mapwin::DialogBoxElement& element)
{
    cCVSControl::ApplyDescriptor(element);
    cCVSTextAttributes::ApplyDescriptor(element);
}

mapwin::DialogBoxElement& cCVSDropDownList::FillDescriptor(mapwin::DialogBoxElement& element) const
{
    cCVSTextAttributes::FillDescriptor(element);
    return cCVSControl::FillDescriptor(element);
}

void cCVSDropDownList::LoadAttributes(mapwin::ControlPages& pages) const
{
    cCVSControl::LoadAttributes(pages);
    cCVSTextAttributes::LoadIntoPage(pages);
}

void cCVSDropDownList::StoreAttributes(const mapwin::ControlPages& pages)
{
    cCVSControl::StoreAttributes(pages);
    cCVSTextAttributes::StoreFromPage(pages);
}

}  // namespace korvalin::controls
