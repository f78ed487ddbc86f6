/*
 * Shows the entries of a preset list object held in the design registry under an identity.
 * AttachView settles the identity and registers the list, Rebuild copies its entries into the
 * drop-down's names and scripts, and the holder calls Rebuild again when the list reports a
 * change. Selections and page edits are written back to the list.
 */
#include "controls/cCVSPresetCombo.h"

#include "controls/cCVSPresetList.h"
#include "mapwin/ControlPages.h"
#include "mapwin/scripts/ActionScript.h"
#include "model/ObjectRegistry.h"
#include "platform/Text.h"
#include "values/NetworkObject.h"

namespace korvalin::controls {

cCVSPresetCombo::Holder::Holder(cCVSPresetCombo& combo) : Possessor(GetDesignRegistry()), combo_(combo) {}

bool cCVSPresetCombo::Holder::OnNotify(Possession* possession, PossessionNotice& notice)
{
    // Once list_ is null no possession matches, so later notices are ignored.
    if (possession == nullptr || possession != combo_.list_)
        return false;
    if (notice.kind == kNoticeGoingAway) {
        // The registry is deleting the list: let go without releasing through it.
        combo_.list_ = nullptr;
        DropAll();
        return true;
    }
    if (notice.kind == kNoticeValueChanged || notice.kind == kNoticeNameSelected) {
        combo_.Rebuild();
        return false;
    }
    return Possessor::OnNotify(possession, notice);
}

cCVSPresetCombo::cCVSPresetCombo() : holder_(*this) { currentEntry = -1; }

// The copy takes the source's identity and counts as named, so AttachView draws no random name for
// it and asks for the list under that same identity.
cCVSPresetCombo::cCVSPresetCombo(cCVSPresetCombo& source)
    : cCVSAttributeBase(source), cCVSDropDownList(source), listIdentity(source.listIdentity), named(1), holder_(*this)
{
}

cCVSPresetCombo::~cCVSPresetCombo()
{
    // Cleared before the release, so that a notice arriving meanwhile fails the holder's test and
    // cannot rebuild a combo being destroyed.
    list_ = nullptr;
    holder_.ReleaseAll();
}

void cCVSPresetCombo::Serialize(platform::Archive& ar)
{
    cCVSDropDownList::Serialize(ar);
    listIdentity.Serialize(ar);
    // An identity read from the file must be kept; AttachView would otherwise replace it with a
    // random one.
    if (ar.IsLoading())
        named = 1;
}

void cCVSPresetCombo::AttachView(uikit::ScrollView* v)
{
    cCVSDropDownList::AttachView(v);
    ObjectRegistry* registry = holder_.GetRegistry();
    if (registry == nullptr)
        return;
    if (named == 0) {
        // Draws numbers until one gives an identity that the registry does not hold yet.
        do
            listIdentity = Identity(Format(cCVSPresetList::kNameFormat, static_cast<std::int32_t>(registry->MakeRandomNumber())));
        while (registry->Find(listIdentity) != nullptr);
        named = 1;
    }
    // A list already held is kept, so attaching again does not register a second time. What
    // Register returns is used, not the new object, since it may be a different one.
    if (list_ == nullptr) {
        Possession* held = registry->Register(new cCVSPresetList(listIdentity), &holder_);
        list_ = dynamic_cast<cCVSPresetList*>(held);
        // Another kind of object of that name is no list to show.
        if (list_ == nullptr && held != nullptr)
            registry->Release(held, &holder_);
    }
    Rebuild();
}

void cCVSPresetCombo::Rebuild()
{
    // Names and scripts are filled in step, because one index serves both: entries A and B give
    // the scripts PRESET A and PRESET B.
    names.clear();
    scripts.clear();
    if (list_ != nullptr) {
        for (const std::string& name : list_->entries) {
            names.push_back(name);
            scripts.push_back("PRESET " + name);
        }
        currentEntry = list_->current;
    }
    Invalidate();
}

bool cCVSPresetCombo::SelectEntry(int index)
{
    const bool ran = cCVSDropDownList::SelectEntry(index);
    // The index goes to the list whatever the base call returned.
    if (list_ != nullptr)
        list_->SetCurrent(index, &holder_);
    return ran;
}

void cCVSPresetCombo::LoadAttributes(mapwin::ControlPages& pages) const
{
    cCVSDropDownList::LoadAttributes(pages);
    pages.presets.names.Load(list_ != nullptr ? list_->entries : std::vector<std::string>{});
    mapwin::ActionScriptHost* host = mapwin::GetActionScriptHost();
    pages.presets.designPresets = host != nullptr ? host->PresetNames() : std::vector<std::string>{};
}

void cCVSPresetCombo::StoreAttributes(const mapwin::ControlPages& pages)
{
    cCVSDropDownList::StoreAttributes(pages);
    if (list_ == nullptr)
        return;
    pages.presets.names.Store(list_->entries);
    // The old index may no longer fit the edited entries, so the selection restarts: if five
    // entries with 4 current shrink to two, it becomes 0, and with none left -1.
    list_->current = list_->entries.empty() ? -1 : 0;
    Rebuild();
    list_->SetCurrent(list_->current, &holder_);
}

}  // namespace korvalin::controls
