/*
 * Builds a page's controls from converted elements, handing out identities from one shared cursor.
 * BuildFromDialogDescriptor reads the descriptor, sets title and background, clears the container,
 * lists the identities and then runs BuildFromDescriptor over them; MakeControlPanelPage does the
 * same on a new page. The cursor ties these steps together: each element must take as many
 * identities as IdentitiesFor listed for it, or later controls are offered the wrong values.
 * ValuesOf and InstanceScriptNames answer the value and name lookups from an instance.
 */
#include "mapwin/descriptors/PageFromDescriptor.h"

#include "classlib/PRSInfo.h"
#include "config/InstanceBase.h"
#include "config/ProcessingObjectInstance.h"
#include "controls/cCVSComboBox.h"
#include "controls/cCVSDropDownList.h"
#include "controls/cCVSImageObject.h"
#include "controls/cCVSScriptButton.h"
#include "images/ManagedImages.h"
#include "mapwin/MapObjectTypes.h"
#include "mapwin/cCVSObjectList.h"
#include "config/cCVSScriptInfo.h"
#include "mapwin/scripts/ActionScript.h"
#include "mapwin/scripts/ActionScriptMacro.h"
#include "mapwin/view/CCVSDataSet.h"
#include "model/LinkGroup.h"
#include "model/ObjectRegistry.h"
#include "platform/UiServices.h"
#include "values/Links.h"
#include "values/ManagedValue.h"
#include "values/NetworkObject.h"
#include "values/PresetStores.h"

namespace korvalin::mapwin {

namespace {
// The grid of a page built from a descriptor.
constexpr int kDescriptorGrid = 5;

void Append(cCVSObjectList& page, cCVSControl* object)
{
    // Adding at the end keeps the page in element order. The list now holds the raw pointer, so
    // the caller must not delete the object afterwards.
    object->owner = &page;
    page.ItemList().push_back(object);
}

// A bound control stays only when its value is the parameter its element names.
bool BindingMatches(cCVSControl& control, const PageElement& element)
{
    // A control that is not a ManagedValueRef has no record to compare and passes on
    // ValidateBinding alone.
    if (control.ValidateBinding(element) == 0)
        return false;
    auto* binding = dynamic_cast<ManagedValueRef*>(&control);
    return binding == nullptr || binding->MatchesRecord(element) != 0;
}

std::string FromMacro(const std::string& script, const PageBuildContext& context)
{
    return context.scriptNames != nullptr ? RewriteActionScriptFromMacro(script, *context.scriptNames) : script;
}

void BuildScriptButton(controls::cCVSScriptButton& button, const PageElement& element, const PageBuildContext& context)
{
    // The first script must be in place before it is parsed, since the button's target comes from
    // it. Without a host the target is left as it was.
    button.scripts[0] = FromMacro(element.pressText, context);
    cCVSScriptInfo info;
    ActionScriptHost* host = GetActionScriptHost();
    if (host != nullptr) {
        ParseActionScriptInfo(info, button.scripts[0], *host);
        button.target = info.target;
    }
    button.ApplyDescriptor(element);
    if (element.releaseText.empty()) {
        // One script: the button only ever shows its off and off-pressed faces.
        button.forcedOff = 1;
        button.imageColumns = 2;
        return;
    }
    button.scripts[1] = FromMacro(element.releaseText, context);
    button.forcedOff = 0;
    ObjectRegistry* registry = host != nullptr ? host->Registry() : nullptr;
    // A button with two scripts starts in the state of the link it targets: 1 when enabled, 0 when
    // disabled. If the host, the registry or the link is missing, currentState keeps its value.
    if (auto* link = registry != nullptr ? dynamic_cast<CLNKAssociation*>(registry->Find(button.target)) : nullptr)
        button.currentState = link->IsEnabled() ? 1 : 0;
}

// The graph takes as many identities as its element names parameters, whatever its aspects
// ask for, so that a graph never shifts the values of the controls after it.
void BindGraph(cCVSControl& graph, const PageElement& element, IdentityCursor& cursor, int bands)
{
    std::vector<Identity> own;
    for (std::size_t i = 0; i < element.graphKeys.size(); ++i)
        own.push_back(cursor.Take());
    // The graph reads from a private cursor over its own identities, which must outlive the
    // binding call. With 4 keys the shared cursor moves on by 4 even if the graph uses only 3.
    IdentityCursor graphCursor{&own};
    graph.BindClustersFromList(graphCursor, bands);
}
}  // namespace

bool BuildFromDescriptor(cCVSObjectList& page, const std::vector<PageElement>& elements, IdentityCursor& cursor,
                         bool strict, const PageBuildContext& context)
{
    // A strict build leaves the page's mode and grid settings untouched.
    if (!strict) {
        page.SetMode(kModeOperate, {-1, -1});
        page.snapToGrid = 1;
        page.gridX = page.gridY = kDescriptorGrid;
    }
    for (const PageElement& element : elements) {
        const bool shown = element.shown != 0;
        switch (element.itemKind) {
        case 0:
        case 1: {
            const std::int32_t type = ValueControlType(element.itemKind, element.code);
            auto* control = dynamic_cast<cCVSControl*>(page.CreateItem(type));
            // No control means no identity is taken, which matches IdentitiesFor skipping elements
            // of type kNoControl.
            if (control == nullptr)
                break;
            control->ApplyDescriptor(element);
            if (auto* combo = dynamic_cast<controls::cCVSComboBox*>(control))
                combo->stateNames = element.entryNames;
            // Binding comes before both the match check and the test for hidden elements, so a
            // control that is then discarded has still used up its identity.
            control->BindFromList(cursor);
            if (!BindingMatches(*control, element)) {
                delete control;
                // Objects appended for earlier elements stay in the page when a strict build stops
                // here.
                if (strict)
                    return false;
                break;
            }
            control->owner = &page;
            if (shown)
                Append(page, control);
            else
                delete control;
            break;
        }
        case 2:
        case 3:
        case 5:
        case 6: {
            // These kinds take no identities, so a hidden one can be skipped before anything is
            // created, unlike a hidden value control or graph.
            if (!shown)
                break;
            // For pictures the code selects the class: 513 a bitmap, 514 a metafile. Any other
            // code gives -1, and no object is made.
            const std::int32_t type = element.itemKind == 3   ? kMapTextObject
                                      : element.itemKind == 5 ? kMapScale
                                      : element.itemKind == 6 ? kMapWindowLinkButton
                                      : element.code == 513   ? kMapBitmapImage
                                      : element.code == 514   ? kMapMetafileImage
                                                              : -1;
            auto* object = type < 0 ? nullptr : dynamic_cast<cCVSControl*>(page.CreateItem(type));
            if (object == nullptr)
                break;
            object->owner = &page;
            object->ApplyDescriptor(element);
            Append(page, object);
            break;
        }
        case 4: {
            const std::optional<GraphType> graphType = GraphTypeOf(element.code);
            auto* graph = graphType ? dynamic_cast<cCVSControl*>(page.CreateItem(graphType->typeId)) : nullptr;
            // An unknown class id makes no graph and takes no identities, the same test
            // IdentitiesFor applies.
            if (graph == nullptr)
                break;
            graph->ApplyDescriptor(element);
            // Done for hidden graphs too, so that their keys are taken from the cursor before the
            // graph is deleted.
            BindGraph(*graph, element, cursor, graphType->bands);
            graph->owner = &page;
            if (shown)
                Append(page, graph);
            else
                delete graph;
            break;
        }
        case 7: {
            if (!shown)
                break;
            if (element.hasDropList != 0) {
                auto* list = dynamic_cast<controls::cCVSDropDownList*>(page.CreateItem(kMapDropDownList));
                if (list == nullptr)
                    break;
                list->owner = &page;
                list->ApplyDescriptor(element);
                // Entry i of the names belongs to entry i of the scripts; ReadPageElements refuses
                // elements whose counts differ.
                list->names = element.entryNames;
                for (const std::string& script : element.entryScripts)
                    list->scripts.push_back(FromMacro(script, context));
                Append(page, list);
                break;
            }
            auto* button = dynamic_cast<controls::cCVSScriptButton*>(page.CreateItem(kMapScriptButton));
            if (button == nullptr)
                break;
            button->owner = &page;
            // ApplyDescriptor is called inside, after the first script and the target are set, so
            // it is not called here as for the other kinds.
            BuildScriptButton(*button, element, context);
            Append(page, button);
            break;
        }
        default:
            break;
        }
    }
    // Also reached when a build that is not strict has dropped controls, so true does not mean
    // that every element became an object.
    return true;
}

bool BuildFromDialogDescriptor(CCVSDataSet& page, const DialogBoxDescriptorRecord& descriptor, const PRSInfo* library,
                               const ValueByKey& valueOf, const PageBuildContext& context)
{
    const PageElements read = ReadPageElements(descriptor, library, context.options);
    if (!read.error.empty()) {
        platform::Ui().MessageBox(read.error);
        return false;
    }
    if (page.title.empty() && library != nullptr)
        page.title = descriptor.GetName(*library);
    if (descriptor.BackgroundIsColour != 0) {
        page.SolidColour = 1;
        page.BackgroundColour = descriptor.BackgroundColour;
    }
    // The old image goes first, so a descriptor without one, or an import that yields nothing,
    // leaves the page with no image and the flag clear.
    page.SetBackgroundImage(nullptr);
    page.ImageFlag = 0;
    if (descriptor.BackgroundIsImage != 0) {
        // Imported under a passing holder; the page then holds it on its own.
        Possessor importer(GetDesignRegistry());
        DialogBoxElement picture;
        picture.imageResourceId = descriptor.BackgroundImageId;
        if (CCOMManagedResource* image = controls::ImportDescriptorImage(picture, importer, 0)) {
            page.SetBackgroundImage(image);
            // The flag follows what the page actually holds after the call, not the success of the
            // import.
            page.ImageFlag = page.BackgroundImage() != nullptr ? 1 : 0;
            // The importer lets go only after the page has been given the image; in the reverse
            // order the image could lose its last holder in between.
            importer.GetRegistry()->Release(image, &importer);
        }
    }
    cCVSObjectList& container = page.Container();
    container.Clear();
    // Must be made from the same filtered elements that are built below, and must outlive the
    // cursor, which only points to it.
    const std::vector<Identity> identities = IdentitiesFor(read.elements, valueOf);
    IdentityCursor cursor{&identities};
    // The result can be ignored because a build that is not strict answers true in every case.
    BuildFromDescriptor(container, read.elements, cursor, false, context);
    container.pageMarks = 0;
    gfx::Rect extent;
    container.GetExtent(extent);
    // Adding the left edge to the right edge repeats the left margin on the right: objects from 10
    // to 200 give a width of 210. The height works the same way.
    page.extentX = page.width = extent.right + extent.left;
    page.extentY = page.height = extent.bottom + extent.top;
    return true;
}

std::unique_ptr<CCVSDataSet> MakeControlPanelPage(const std::string& typeName, const DialogBoxDescriptorRecord& descriptor,
                                                  const PRSInfo* library, const ValueByKey& valueOf,
                                                  const PageBuildContext& context)
{
    auto page = std::make_unique<CCVSDataSet>(typeName);
    page->MapWindowFlag = 0;
    page->ControlPanel = 1;
    page->Reserved1 = 0;
    page->ShowTitleBlock = 0;
    page->pageKind = DesignPage::kKindControlPanel;
    // On refusal the unique_ptr destroys the new page.
    if (!BuildFromDialogDescriptor(*page, descriptor, library, valueOf, context))
        return nullptr;
    return page;
}

ValueByKey ValuesOf(const CDEVInstanceBase& instance, ObjectRegistry& registry)
{
    std::vector<std::pair<std::uint32_t, Identity>> values;
    // The codes and identities are copied now, so the returned function needs neither the instance
    // nor the registry later, but does not see values added afterwards. Ids that do not resolve to
    // this link type are skipped, and of two values with the same code the first in ValueIds order
    // wins.
    for (const Identity& id : instance.ValueIds)
        if (auto* value = dynamic_cast<CCOMManagedAES24Link*>(registry.Find(id)))
            values.emplace_back(value->methodCode, value->GetIdentity());
    return [values = std::move(values)](std::uint32_t key) -> std::optional<Identity> {
        for (const auto& [code, identity] : values)
            if (code == key)
                return identity;
        return std::nullopt;
    };
}

std::optional<std::string> InstanceScriptNames::PresetStoreName(std::int32_t n)
{
    const auto* object = dynamic_cast<const CDEVProcessingObjectInstance*>(&instance_);
    // The sign is tested before the cast, because -1 as a size_t would become a huge index. An
    // instance that is not a processing object has no preset store name.
    const cLocalPresetStore* store =
        object != nullptr && n >= 0 ? object->GetPresetStore(static_cast<std::size_t>(n)) : nullptr;
    return store != nullptr ? std::optional<std::string>(store->GetIdentity().GetName()) : std::nullopt;
}

std::optional<std::pair<std::int32_t, std::string>> InstanceScriptNames::ControlPanelPage(std::int32_t n)
{
    // The panel's pages built so far: a page the panel has not made yet has no number.
    const auto* page = n >= 0 ? dynamic_cast<const DesignPage*>(instance_.Associations.GetDataSet(static_cast<std::size_t>(n)))
                              : nullptr;
    // Gives the page's own number, which need not equal n, together with its type name. A data set
    // that is not a DesignPage counts as no page.
    return page != nullptr ? std::optional(std::pair(page->number, page->typeName)) : std::nullopt;
}

}  // namespace korvalin::mapwin
