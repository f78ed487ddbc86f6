/*
 * Lets a button on a map page open another page of the design and carries that link through
 * copying, saving, descriptors and the property pages. The link lives in the associations: it
 * comes from a descriptor's text or from a choice in the page list, RefreshWindowList binds it to
 * a real page, and OpenTarget follows it once a press ends in a release. A title can wait unbound
 * until its page and the device suffix are known. Design finds the document whose pages are looked
 * up.
 */
#include "controls/cCVSWindowLinkButton.h"

#include "classlib/PRSInfo.h"
#include "config/ProcessingObjectInstance.h"
#include "controls/ValueControls.h"
#include "document/KorvalinDoc.h"
#include "mapwin/ControlPages.h"
#include "mapwin/DialogBoxElement.h"
#include "mapwin/cCVSObjectList.h"
#include "model/CurrentDocument.h"
#include "network/DeviceInstance.h"

#include <algorithm>

namespace korvalin::controls {

namespace {

/// The position of the association's data set among `targets`, -1 when absent.
std::int32_t PositionOf(const CCOMAssociate& associate, const std::vector<DesignPage*>& targets)
{
    // The same object matches at once; a bound association also matches by type name and number
    // together, so a page recreated under the same identity is still found. The first match wins.
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const DesignPage* page = targets[i];
        if (page == associate.DataSet ||
            (associate.IsBound() && page->typeName == associate.TypeName && page->number == associate.Number))
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

}  // namespace

std::vector<DesignPage*> WindowLinkTargets(const CAPPKorvalinDoc& document)
{
    // The pointers stay owned by the document and last only as long as its pages. LoadAttributes
    // and StoreAttributes both index this order, so a change here must suit both.
    std::vector<DesignPage*> targets;
    for (const auto& page : document.pages)
        targets.push_back(page.get());
    return targets;
}

cCVSWindowLinkButton::cCVSWindowLinkButton()
{
    SetRect({0, 0, 20, 20});
    // While this is nonzero, a press does not flip currentState in OnOperateLButtonDown.
    forcedOff = 1;
    faceColour = colour;
}

cCVSWindowLinkButton::cCVSWindowLinkButton(cCVSWindowLinkButton& source)
    : cCVSAttributeBase(source), cCVSControl(source), cCVSButtonAttributes(source)
{
    // The items are held by unique_ptr, so each is cloned and the two buttons can later change
    // targets independently.
    for (const auto& item : source.associations.Items)
        associations.Items.push_back(std::make_unique<CCOMAssociate>(*item));
}

void cCVSWindowLinkButton::Serialize(platform::Archive& ar)
{
    // The reading order must equal the writing order, because the three parts follow each other in
    // the stream.
    cCVSControl::Serialize(ar);
    cCVSButtonAttributes::Serialize(ar);
    associations.Serialize(ar);
    // Taken again after the attributes were read, as the colour may have changed.
    faceColour = colour;
}

void cCVSWindowLinkButton::Draw(gfx::DeviceContext& dc, diagram::Point offset)
{
    DrawButtonFace(*this, *this, dc);
    cCVSControl::Draw(dc, offset);
}

void cCVSWindowLinkButton::OnOperateLButtonDown(unsigned, gfx::Point, gfx::Point)
{
    pressed = 1;
    Invalidate();
    // The wait can outlive the button. On ControlGone the object no longer exists, so the method
    // leaves without touching a field.
    const PressEnd end = WaitForRelease(*this);
    if (end == PressEnd::ControlGone)
        return;
    // One minus the state turns 0 into 1 and 1 into 0.
    if (end == PressEnd::Released && forcedOff == 0)
        currentState = static_cast<std::int16_t>(1 - currentState);
    pressed = 0;
    Invalidate();
    // Opening comes last, after the button is shown up again; an end other than a release only
    // restores the look.
    if (end == PressEnd::Released)
        OpenTarget();
}

CAPPKorvalinDoc* cCVSWindowLinkButton::Design() const
{
    // The design of the page's windows; a page being read or written has none yet and uses the
    // design being read or written.
    const mapwin::cCVSObjectList* page = Page();
    if (page != nullptr && page->design != nullptr)
        return page->design;
    return dynamic_cast<CAPPKorvalinDoc*>(GetCurrentDocument());
}

void cCVSWindowLinkButton::CompleteTitles()
{
    const mapwin::cCVSObjectList* page = Page();
    // With no page or device yet nothing is filled in, and the next RefreshWindowList tries again.
    if (page != nullptr && page->owningDevice != nullptr)
        CompleteTitles(" : " + page->owningDevice->Path.GetText());
}

void cCVSWindowLinkButton::CompleteTitles(const std::string& panelSuffix)
{
    for (const auto& item : associations.Items)
        if (!item->PendingTitle.empty() && item->TitleSuffix.empty())
            item->TitleSuffix = panelSuffix;
}

void cCVSWindowLinkButton::RefreshWindowList()
{
    // Suffixes go in before Resolve, which then works with completed titles.
    CompleteTitles();
    if (CAPPKorvalinDoc* document = Design())
        associations.Resolve(document->DataSets());
}

bool cCVSWindowLinkButton::OpenTarget()
{
    CAPPKorvalinDoc* document = Design();
    if (document == nullptr)
        return false;
    RefreshWindowList();
    auto* target = dynamic_cast<DesignPage*>(associations.GetDataSet(0));
    if (target == nullptr)
        return false;  // a title still waiting keeps waiting for its page
    const auto& pages = document->pages;
    // Pages are compared by address. A target outside the design clears the whole list, not just
    // its first entry.
    if (std::none_of(pages.begin(), pages.end(), [&](const auto& page) { return page.get() == target; })) {
        associations.RemoveAll();
        return false;
    }
    document->ShowPage(target);
    return true;
}

void cCVSWindowLinkButton::ApplyDescriptor(const mapwin::DialogBoxElement& element)
{
    cCVSControl::ApplyDescriptor(element);
    cCVSButtonAttributes::ApplyDescriptor(element);
    faceColour = colour;
    const PRSInfo* library = GetDesignLibrary();
    const std::string text = library != nullptr ? library->GetString(static_cast<std::uint16_t>(element.stringNumber)) : "";
    // Without a library or a text the existing associations stay as they were.
    if (text.empty())
        return;
    associations.AddByName(text, "");
    CompleteTitles();
}

mapwin::DialogBoxElement& cCVSWindowLinkButton::FillDescriptor(mapwin::DialogBoxElement& element) const
{
    cCVSButtonAttributes::FillDescriptor(element);
    return cCVSControl::FillDescriptor(element);
}

void cCVSWindowLinkButton::LoadAttributes(mapwin::ControlPages& pages) const
{
    cCVSControl::LoadAttributes(pages);
    cCVSButtonAttributes::LoadIntoPage(pages, true);
    // The titles are rebuilt in the same order as the targets, so the loaded number is an index
    // into both; -1 means no target.
    pages.targetWindow.titles.clear();
    CAPPKorvalinDoc* document = Design();
    if (document == nullptr) {
        pages.targetWindow.target.Load(-1);
        return;
    }
    const std::vector<DesignPage*> targets = WindowLinkTargets(*document);
    for (const DesignPage* page : targets)
        pages.targetWindow.titles.push_back(page->GetTitle(true));
    pages.targetWindow.target.Load(associations.Items.empty() ? -1 : PositionOf(*associations.Items.front(), targets));
}

void cCVSWindowLinkButton::StoreAttributes(const mapwin::ControlPages& pages)
{
    cCVSControl::StoreAttributes(pages);
    cCVSButtonAttributes::StoreFromPage(pages, true);
    faceColour = colour;
    const auto& field = pages.targetWindow.target;
    CAPPKorvalinDoc* document = Design();
    // An untouched field leaves the associations alone, including waiting titles that the list
    // could only show as -1.
    if (!field.Changed() || field.value < 0 || document == nullptr)
        return;
    const std::vector<DesignPage*> targets = WindowLinkTargets(*document);
    // The list is built afresh, so the index is checked against it: with three pages, 2 picks the
    // last and 3 changes nothing.
    if (static_cast<std::size_t>(field.value) >= targets.size())
        return;
    associations.RemoveAll();
    associations.Add(*targets[static_cast<std::size_t>(field.value)]);
}

}  // namespace korvalin::controls
