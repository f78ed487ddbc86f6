/*
 * Lets the user pick a state of a discrete value by name from a drop-down list that holds only the
 * states on offer. OpenList turns those states into rows and OnDropListDone turns the picked row
 * back into a state, both through ShownStates, since row numbers and state numbers can differ.
 * Inactive states read from a descriptor wait in pendingInactive_ until AttachView has bound the
 * value whose flags they change. GetPropertyPageMask decides whether the combo page is offered,
 * and the page methods follow that stored decision, so it has to be called before them.
 */
#include "controls/cCVSComboBox.h"

#include "controls/cCVSDropListBox.h"
#include "mapwin/MapMacroBuilder.h"
#include "mapwin/cCVSObjectList.h"
#include "mapwin/scripts/ActionScriptMacro.h"
#include "model/ByteOrderArchive.h"
#include "uikit/ScrollView.h"
#include "values/ValueKinds.h"

#include <algorithm>

namespace korvalin::controls {

namespace {
/// The descriptor entry that marks a state the combo box does not offer.
constexpr std::uint32_t kInactiveStateCode = 0x0900001B;
/// The tag of a state name's sub-record.
constexpr std::uint16_t kStateNameTag = 4;

// A value without flags restricts nothing, so callers treat its states as all offered or leave it
// alone.
bool HasFlags(const CCOMManagedDiscrete& value) { return value.stateFlags != nullptr; }
}  // namespace

cCVSComboBox::cCVSComboBox()
{
    SetRect({0, 0, 100, 20});
    edgeStyle = 10;
    colour = 0xFFFFFF;
}

cCVSComboBox::cCVSComboBox(cCVSComboBox& source)
    : cCVSAttributeBase(source), cCVSTextAttributes(source), cCVSDiscreteControl(source), stateNames(source.stateNames)
{
}

// The list was opened with this control as its owner, so it is closed before the control goes.
cCVSComboBox::~cCVSComboBox() { CloseDropListOf(*this); }

void cCVSComboBox::DetachView(uikit::ScrollView* v)
{
    // The list goes first, while the control still has the view it was opened from.
    CloseDropListOf(*this);
    cCVSDiscreteControl::DetachView(v);
}

std::uint32_t cCVSComboBox::GetPropertyPageMask() const
{
    const CCOMManagedDiscrete* value = Value();
    const mapwin::cCVSObjectList* page = Page();
    // Stored and not just returned, so that loading, renaming and storing the page follow the same
    // answer. The page needs a flagged value with at least three states and this control as the
    // sole selection.
    comboPageOffered_ =
        value != nullptr && value->stateCount > 2 && HasFlags(*value) && page != nullptr && page->CountSelected() == 1;
    return comboPageOffered_ ? 0x4011 : 0x11;
}

void cCVSComboBox::Serialize(platform::Archive& ar)
{
    // The stream order is fixed: base, text, current state, names. The names must be read before
    // the check below, which measures the state against them.
    cCVSDiscreteControl::Serialize(ar);
    cCVSTextAttributes::Serialize(ar);
    if (ar.IsStoring())
        ar << currentState;
    else
        ar >> currentState;
    SerializeTexts(stateNames, ar);
    // A state that names no entry would show a name that is not there; the list's first
    // entry stands until the value tells the real state.
    if (ar.IsLoading() && !stateNames.empty() &&
        (currentState < 0 || currentState >= static_cast<int>(stateNames.size())))
        currentState = 0;
}

// Null means the state has no entry, which differs from an entry that is empty. The pointer goes
// into stateNames and holds only until that vector changes.
const std::string* cCVSComboBox::FindName(int state) const
{
    return state >= 0 && state < static_cast<int>(stateNames.size()) ? &stateNames[static_cast<std::size_t>(state)]
                                                                      : nullptr;
}

std::string cCVSComboBox::NameOf(int state) const
{
    const std::string* name = FindName(state);
    return name != nullptr ? *name : std::string();
}

void cCVSComboBox::Draw(gfx::DeviceContext& dc, diagram::Point offset)
{
    DrawDropFace(*this, *this, dc, FindName(currentState));
    cCVSDiscreteControl::Draw(dc, offset);
}

void cCVSComboBox::AttachView(uikit::ScrollView* v)
{
    cCVSControl::AttachView(v);
    // Stays 0 when no value is bound.
    visible = 0;
    if (Bind() == 0)
        return;  // the control has left its page
    if (CCOMManagedDiscrete* value = Value()) {
        visible = value->sendEnabled;
        marks = static_cast<std::int16_t>(value->stateCount);
        // A state the names do not reach shows no name; it is never looked up.
        currentState = static_cast<std::int16_t>(value->intValue);
        // Comes after currentState is taken from the value, because switching states off may move
        // the control away from the state it has just taken.
        TakePendingInactiveStates();
    }
}

std::vector<int> cCVSComboBox::ShownStates() const
{
    std::vector<int> states;
    const CCOMManagedDiscrete* value = Value();
    if (value == nullptr)
        return states;
    // A value with fewer than two states ignores its flags, so a lone state stays on offer.
    const bool all = !HasFlags(*value) || value->stateCount < 2;
    for (int state = 0; state < value->stateCount; ++state)
        if (all || value->IsStateOffered(state))
            states.push_back(state);
    return states;
}

bool cCVSComboBox::IsStateEnabled(int index) const
{
    const CCOMManagedDiscrete* value = Value();
    if (value == nullptr)
        return false;
    // The same rule as ShownStates for one index: the whole || expression is the condition of the
    // ?:, and the branch without flags checks the range itself.
    return !HasFlags(*value) || value->stateCount < 2 ? index >= 0 && index < value->stateCount
                                                        : value->IsStateOffered(index);
}

std::vector<cCVSComboBox::PanelOption> cCVSComboBox::PanelOptions() const
{
    std::vector<PanelOption> options;
    // The state number travels with its name because the offered states may have gaps.
    for (int state : ShownStates())
        options.push_back({state, NameOf(state)});
    return options;
}

void cCVSComboBox::OpenList()
{
    if (DropList().IsOpen() || Value() == nullptr || view == nullptr || view->Host() == nullptr)
        return;
    const std::vector<int> shown = ShownStates();
    // With each state switched off there is nothing to list, so no list is opened.
    if (shown.empty()) {
        SetValueShown(0);
        return;
    }
    std::vector<std::string> entries;
    for (int state : shown)
        entries.push_back(NameOf(state));
    // Finds the row of the current state: with states 0, 2 and 3 on offer, state 2 is row 1. A
    // current state that is not on offer gives -1.
    const auto at = std::find(shown.begin(), shown.end(), static_cast<int>(currentState));
    OpenDropList(*this, *this, std::move(entries), at != shown.end() ? static_cast<int>(at - shown.begin()) : -1);
}

void cCVSComboBox::OnDropListDone()
{
    const CCOMManagedDiscrete* value = Value();
    if (value == nullptr)
        return;
    // Built by the same rule as in OpenList, so row 1 of 0, 2 and 3 leads back to state 2.
    const std::vector<int> shown = ShownStates();
    const int picked = DropList().Selected();
    int state = currentState;
    // When no row was picked, the current state is sent again, provided the value has such a
    // state.
    if (picked >= 0 && picked < static_cast<int>(shown.size()))
        state = shown[static_cast<std::size_t>(picked)];
    else if (state < 0 || state >= value->stateCount)
        return;  // nothing picked, and no state of the value to send again
    currentState = static_cast<std::int16_t>(state);
    SetState(state);
    Invalidate();
}

// Moves the control off a state that is no longer offered, to the lowest one that is, and sends it
// to the value. With state 1 current and only 2 and 3 offered, it goes to 2. If none is offered,
// the state stays as it is.
void cCVSComboBox::KeepStateActive()
{
    const CCOMManagedDiscrete* value = Value();
    if (value == nullptr || !HasFlags(*value) || value->IsStateOffered(currentState))
        return;
    for (int state = 0; state < value->stateCount; ++state)
        if (value->IsStateOffered(state)) {
            currentState = static_cast<std::int16_t>(state);
            SetState(state);
            Invalidate();
            return;
        }
}

void cCVSComboBox::WriteDescriptorAttributes(mapwin::MapMacroBuilder& builder, ByteOrderArchive& ar)
{
    mapwin::DialogBoxElement element;
    FillDescriptor(element);
    builder.WriteElementStyle(ar, element);
    // Each inactive state becomes two longs, the marker and then its number, so states 1 and 3 add
    // four longs.
    for (std::int32_t state : element.inactiveStates) {
        ar.WriteLong(kInactiveStateCode);
        ar.WriteLong(static_cast<std::uint32_t>(state));
    }
}

void cCVSComboBox::WriteDescriptorExtras(ByteOrderArchive& ar, mapwin::MapMacroBuilder& builder)
{
    // The count tells how many sub-records follow. Each holds what AddString returned for the
    // name, not the name itself, or 0 when there is no script builder.
    ar.WriteShort(static_cast<std::uint16_t>(stateNames.size()));
    mapwin::ActionScriptMacroBuilder* strings = builder.ScriptBuilder();
    for (const std::string& name : stateNames) {
        ar.WriteShort(kStateNameTag);
        RecordLength16 length;
        length.Begin(ar);
        ar.WriteShort(strings != nullptr ? strings->AddString(name) : 0);
        length.End();
    }
}

void cCVSComboBox::ApplyDescriptor(const mapwin::DialogBoxElement& element)
{
    cCVSControl::ApplyDescriptor(element);
    cCVSDiscreteAttributes::ApplyDescriptor(element);
    cCVSTextAttributes::ApplyDescriptor(element);
    // The states not offered are the value's flags, which only the attach reaches.
    pendingInactive_ = element.inactiveStates;
}

mapwin::DialogBoxElement& cCVSComboBox::FillDescriptor(mapwin::DialogBoxElement& element) const
{
    cCVSControl::FillDescriptor(element);
    cCVSDiscreteAttributes::FillDescriptor(element);
    element.inactiveStates.clear();
    // The flags of a bound value take precedence. Otherwise the list still waiting is given back,
    // so a descriptor applied before the control is attached can be read out again without loss.
    if (const CCOMManagedDiscrete* value = Value(); value != nullptr && HasFlags(*value)) {
        // Only states that have a name and exist in the value are listed.
        for (std::size_t i = 0; i < stateNames.size(); ++i)
            if (static_cast<int>(i) < value->stateCount && !value->IsStateOffered(static_cast<int>(i)))
                element.inactiveStates.push_back(static_cast<std::int32_t>(i));
    } else if (pendingInactive_) {
        element.inactiveStates = *pendingInactive_;
    }
    return cCVSTextAttributes::FillDescriptor(element);
}

void cCVSComboBox::TakePendingInactiveStates()
{
    if (!pendingInactive_)
        return;
    // Taken out before the value is checked, so the list is used at most once and is dropped if
    // the value has no flags.
    const std::vector<std::int32_t> inactive = std::move(*pendingInactive_);
    pendingInactive_.reset();
    CCOMManagedDiscrete* value = Value();
    if (value == nullptr || !HasFlags(*value))
        return;
    std::uint8_t* flags = value->WritableStateFlags();
    // The numbers come from a descriptor, so each is checked against the value's states and the
    // names before it is used as an index.
    for (std::int32_t state : inactive)
        if (state >= 0 && state < value->stateCount && state < static_cast<int>(stateNames.size()))
            flags[state] = 0;
    KeepStateActive();
}

void cCVSComboBox::LoadAttributes(mapwin::ControlPages& pages) const
{
    cCVSDiscreteControl::LoadAttributes(pages);
    cCVSTextAttributes::LoadIntoPage(pages);
    const CCOMManagedDiscrete* value = Value();
    if (!comboPageOffered_ || value == nullptr || !HasFlags(*value))
        return;
    // The range covers one flag for each state of the value, passed along with the names.
    pages.combo.SetStates({value->stateFlags.get(), value->stateFlags.get() + value->stateCount}, stateNames);
}

bool cCVSComboBox::KeepSheetEdits(const mapwin::ControlPages& pages)
{
    // TakeRenames is not reached when the page was not offered. The result tells the caller
    // whether it reported renames.
    if (!comboPageOffered_ || !pages.combo.TakeRenames(stateNames))
        return false;
    Invalidate();
    return true;
}

void cCVSComboBox::StoreAttributes(const mapwin::ControlPages& pages)
{
    cCVSTextAttributes::StoreFromPage(pages);
    cCVSDiscreteControl::StoreAttributes(pages);
    CCOMManagedDiscrete* value = Value();
    if (!comboPageOffered_ || value == nullptr || !HasFlags(*value))
        return;
    if (pages.combo.active.Changed()) {
        const std::vector<std::uint8_t>& flags = pages.combo.active.value;
        // Copies the shorter of the two lengths, so neither the page's list nor the value's flags
        // are overrun.
        std::copy_n(flags.begin(), std::min<std::size_t>(flags.size(), value->stateCount), value->WritableStateFlags());
    }
    // The edit may have switched off the very state the control shows.
    KeepStateActive();
    Invalidate();
}

}  // namespace korvalin::controls
