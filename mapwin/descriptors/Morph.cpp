/*
 * Turns the one selected control of a design page into another kind of control, or into several.
 * The selected control's value kind and state count decide which choices a dialog offers; the
 * choice then leads to the two-state, group or continuous path. These paths build the new controls
 * through MorphAdd, which keeps the source and moves it down, and MorphReplace, which deletes it.
 * A path that makes several controls adds all but the last and replaces with the last, since each
 * new control takes its identity and place from the source.
 */
#include "mapwin/descriptors/Morph.h"

#include "controls/cCVSComboBox.h"
#include "mapwin/DialogBoxElement.h"
#include "mapwin/ManagedValueRef.h"
#include "mapwin/MapObjectTypes.h"
#include "mapwin/cCVSObjectList.h"
#include "mapwin/cCVSStateAttributes.h"
#include "mapwin/cCVSValueAttributes.h"
#include "mapwin/descriptors/MorphDialogs.h"
#include "model/UndoHistory.h"
#include "values/ValueKinds.h"

#include <string>
#include <vector>

namespace korvalin::mapwin {

namespace {
// Button shapes of the state attributes that a spin made by Morph takes.
constexpr std::int16_t kShapeUpArrow = 3;
constexpr std::int16_t kShapeDownArrow = 4;
// A state attribute value meaning "any state".
constexpr std::int32_t kAnyState = 0xFFFF;

// Offers may share a type, as the three spin entries do, so the index chosen and not the type
// tells them apart.
struct Offer {
    const char* name;
    std::int32_t typeId;
};
// The order must match the last three entries of kContinuousOffers, because Morph casts the chosen
// index less 2 to this type.
enum class Spin { None, Increment, Decrement, Pair };

const std::vector<Offer> kTwoStateOffers{{"Switch", kMapSwitch}, {"Combo box", kMapComboBox}, {"LED", kMapLed}};
const std::vector<Offer> kGroupOffers{{"Switch group", kMapSwitch}, {"Led group", kMapLed}};
const std::vector<Offer> kContinuousOffers{{"Fader", kMapFader},          {"Rotary", kMapRotary},
                                           {"Edit control", kMapEditControl}, {"Spin increment", kMapSpinButton},
                                           {"Spin decrement", kMapSpinButton}, {"Spin pair", kMapSpinButton}};

cCVSControl* SelectedObject(cCVSObjectList& page)
{
    if (page.CountSelected() != 1)
        return nullptr;
    for (diagram::CDiagramItem* item : page.ItemList())
        if (item->selected != 0)
            return dynamic_cast<cCVSControl*>(item);
    return nullptr;
}

// The bound value's own count comes first, then the control's mark count; a control with neither
// counts as two-state.
int StateCount(cCVSControl& control)
{
    if (auto* value = dynamic_cast<CCOMManagedDiscrete*>(control.GetBoundValue()))
        return value->stateCount;
    auto* discrete = dynamic_cast<cCVSDiscreteAttributes*>(&control);
    return discrete != nullptr ? discrete->marks : 2;
}

// The dialogs are about the control being morphed: it may go while they wait (its device
// deleted by a bus call), and they then close as by Cancel.
int Choose(const std::vector<Offer>& offers, const cCVSControl& source)
{
    std::vector<std::string> names;
    for (const Offer& offer : offers)
        names.push_back(offer.name);
    MorphChoiceDialog dialog(names);
    dialog.Hold(&source);
    if (dialog.DoModal() != uikit::kIdOk)
        return -1;
    return dialog.Choice();
}

std::optional<std::string> AskStateText(int state, const cCVSControl& source)
{
    const std::string n = std::to_string(state);
    TextEntryDialog dialog("Enter text for state " + n, "State " + n);
    dialog.Hold(&source);
    if (dialog.DoModal() != uikit::kIdOk)
        return std::nullopt;
    return dialog.Text();
}

// A scratch element whose spin steps the law position.
DialogBoxElement ScratchElement()
{
    DialogBoxElement element;
    element.spinStepsPositions = 1;
    return element;
}

void SetSpin(DialogBoxElement& element, std::int16_t shape, double step)
{
    element.shape = shape;
    element.spinStep = step;
}

// Makes the control at the source's top left corner, in the size it was created with. A null
// return comes before the source is touched, so the source is then still in place. With replace
// set, the source is gone after a successful return and must not be used.
cCVSControl* MakeMorphed(cCVSObjectList& page, cCVSControl& source, std::int32_t typeId, DialogBoxElement* element,
                         gfx::Point offset, bool replace)
{
    auto* made = dynamic_cast<cCVSControl*>(page.CreateItem(typeId));
    if (made == nullptr)
        return nullptr;
    // The identity is copied while the source still exists; RemoveItem below deletes it.
    auto* from = dynamic_cast<ManagedValueRef*>(&source);
    if (auto* to = dynamic_cast<ManagedValueRef*>(made); to != nullptr && from != nullptr)
        to->AssignIdentity(from->GetIdentity());
    const gfx::Rect was = source.ItemRect();
    const gfx::Rect own = made->ItemRect();
    const gfx::Rect r{was.left, was.top, was.left + own.Width(), was.top + own.Height()};
    if (replace)
        page.RemoveItem(&source, offset);  // deletes the source
    made->SetRect(r);
    // An element filled from the source carries the source's rectangle, so the new one is written
    // over it before the element is applied.
    if (element != nullptr) {
        element->left = r.left;
        element->top = r.top;
        element->right = r.right;
        element->bottom = r.bottom;
        made->ApplyDescriptor(*element);
    }
    // Set again so that r holds whatever ApplyDescriptor did to the rectangle.
    made->SetRect(r);
    // The source moves to just below the new control and keeps its size, so repeated adds stack
    // downwards. With a source at top 10 and new controls 20 high, they land at 10, 30 and 50.
    if (!replace)
        source.SetRect({was.left, r.bottom, was.left + was.Width(), r.bottom + was.Height()});
    page.AddItem(made, offset);
    return made;
}

bool MorphTwoStates(cCVSObjectList& page, cCVSControl& source, const Offer& chosen, gfx::Point offset)
{
    if (chosen.typeId == source.GetKind())
        return false;
    // Both texts are asked for before the page is touched, so a Cancel at either leaves it as it
    // was.
    std::vector<std::string> texts;
    if (chosen.typeId == kMapComboBox)
        for (int state = 1; state <= 2; ++state) {
            std::optional<std::string> text = AskStateText(state, source);
            if (!text)
                return false;
            texts.push_back(*text);
        }
    DialogBoxElement element = ScratchElement();
    page.InvalidateAll();
    cCVSControl* made = MorphReplace(page, source, chosen.typeId, &element, offset);
    if (auto* combo = dynamic_cast<controls::cCVSComboBox*>(made))
        combo->stateNames.insert(combo->stateNames.end(), texts.begin(), texts.end());
    return made != nullptr;
}

// Makes one control per state, numbered from 0. For four states, three are added and the fourth
// replaces the source. If one cannot be made, the earlier ones stay, and the result is true when
// there are any.
bool MorphGroup(cCVSObjectList& page, cCVSControl& source, const Offer& chosen, int states, gfx::Point offset)
{
    DialogBoxElement element = ScratchElement();
    bool changed = false;
    for (int i = 0; i < states; ++i) {
        page.InvalidateAll();
        const bool last = i == states - 1;
        cCVSControl* made = last ? MorphReplace(page, source, chosen.typeId, &element, offset)
                                 : MorphAdd(page, source, chosen.typeId, &element, offset);
        if (made == nullptr)
            break;
        changed = true;
        if (auto* look = dynamic_cast<cCVSStateAttributes*>(made)) {
            const bool switches = chosen.typeId == kMapSwitch;
            // Control i is tied to state i on one side only: a switch has it in offState, an LED
            // in onState, and the other side takes any state.
            look->offState = switches ? i : kAnyState;
            look->onState = switches ? kAnyState : i;
            look->forcedOff = switches ? 1 : 0;
        }
    }
    return changed;
}

bool MorphContinuous(cCVSObjectList& page, cCVSControl& source, const Offer& chosen, Spin spin, gfx::Point offset)
{
    // Spin to spin is allowed, since the spin entries share a type and differ in shape and step.
    if (chosen.typeId == source.GetKind() && source.GetKind() != kMapSpinButton)
        return false;
    DialogBoxElement element;
    source.FillDescriptor(element);
    element.spinStepsPositions = 1;
    page.InvalidateAll();
    switch (spin) {
    case Spin::Increment:
        SetSpin(element, kShapeUpArrow, +1.0);
        break;
    case Spin::Decrement:
        SetSpin(element, kShapeDownArrow, -1.0);
        break;
    case Spin::Pair:
        // The decrement takes the source's place and pushes the source below it, where the
        // increment then replaces it.
        SetSpin(element, kShapeDownArrow, -1.0);
        if (MorphAdd(page, source, chosen.typeId, &element, offset) == nullptr)
            return false;
        page.InvalidateAll();
        SetSpin(element, kShapeUpArrow, +1.0);
        break;
    case Spin::None:
        break;
    }
    return MorphReplace(page, source, chosen.typeId, &element, offset) != nullptr;
}
}  // namespace

bool CanMorph(cCVSObjectList& page)
{
    cCVSControl* object = SelectedObject(page);
    return page.mode == kModeDesign && object != nullptr && page.AcceptsItem(object) != 0;
}

bool Morph(cCVSObjectList& page, gfx::Point offset)
{
    if (!CanMorph(page))
        return false;
    // CanMorph has found the selection non-null. A morph that runs to its end deletes the object,
    // so source must not be used after the calls below.
    cCVSControl& source = *SelectedObject(page);
    const int kind = source.GetValueKind();
    const int states = kind == kValueKindDiscrete ? StateCount(source) : 0;
    const std::vector<Offer>* offers = kind == kValueKindContinuous ? &kContinuousOffers
                                       : kind != kValueKindDiscrete ? nullptr
                                       : states < 3                 ? &kTwoStateOffers
                                                                    : &kGroupOffers;
    if (offers == nullptr)
        return false;
    const int choice = Choose(*offers, source);
    if (choice < 0 || choice >= static_cast<int>(offers->size()))
        return false;
    const Offer& chosen = (*offers)[static_cast<std::size_t>(choice)];
    bool changed = false;
    if (kind == kValueKindContinuous) {
        // Choices 0 to 2 are no spins; 3, 4 and 5 become Increment, Decrement and Pair.
        const Spin spin = choice < 3 ? Spin::None : static_cast<Spin>(choice - 2);
        changed = MorphContinuous(page, source, chosen, spin, offset);
    } else if (states < 3) {
        changed = MorphTwoStates(page, source, chosen, offset);
    } else {
        changed = MorphGroup(page, source, chosen, states, offset);
    }
    // The undo records address objects by their place in the list, which Morph changed.
    if (changed)
        UndoHistory::Instance().Clear();
    return changed;
}

cCVSControl* MorphAdd(cCVSObjectList& page, cCVSControl& source, std::int32_t typeId, DialogBoxElement* element,
                      gfx::Point offset)
{
    return MakeMorphed(page, source, typeId, element, offset, false);
}

cCVSControl* MorphReplace(cCVSObjectList& page, cCVSControl& source, std::int32_t typeId, DialogBoxElement* element,
                          gfx::Point offset)
{
    return MakeMorphed(page, source, typeId, element, offset, true);
}

}  // namespace korvalin::mapwin
