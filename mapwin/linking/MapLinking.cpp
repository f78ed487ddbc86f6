#include "mapwin/linking/MapLinking.h"

#include "document/KorvalinDoc.h"
#include "document/SecurityDialogs.h"
#include "mapwin/MapObjectFactory.h"
#include "mapwin/MapWindowServices.h"
#include "mapwin/cCVSObjectList.h"
#include "mapwin/cCVSWire.h"
#include "mapwin/linking/CLinkControlsDialog.h"
#include "platform/UiServices.h"
#include "uikit/MenuTable.h"
#include "values/LawTable.h"
#include "values/ManagedValue.h"
#include "values/NetworkObject.h"

#include <algorithm>
#include <string_view>

namespace korvalin::mapwin {
namespace {

constexpr std::size_t kLinksWorthChecking = 100;

/// The selected objects of the page, each with its bound value (null when it has none or
/// the page does not accept it).
std::vector<std::pair<diagram::CDiagramItem*, CCOMManagedAES24Link*>> SelectedValues(cCVSObjectList& page)
{
    std::vector<std::pair<diagram::CDiagramItem*, CCOMManagedAES24Link*>> selection;
    for (diagram::CDiagramItem* item : page.ItemList()) {
        if (item->selected == 0)
            continue;
        auto* control = dynamic_cast<cCVSControl*>(item);
        CCOMManagedAES24Link* value =
            control != nullptr && page.AcceptsItem(item) != 0 ? control->GetBoundValue() : nullptr;
        selection.emplace_back(item, value);
    }
    return selection;
}

ObjectRegistry* PageRegistry(cCVSObjectList& page)
{
    return page.GetRegistry() != nullptr ? page.GetRegistry() : GetDesignRegistry();
}

/// Processing-object classes whose values take part in one link per object.
bool TakesOneLinkPerObject(std::uint32_t classId)
{
    return (classId >= 270 && classId <= 275) || (classId >= 366 && classId <= 371);
}

/// The path of a cable's end at `port`: a device block's device with the port's name, or
/// the device and port a connector's label names; empty for any other object.
// A connector's label is its device's path text, the separator and the port's name. A path
// on a named network begins "//network/", whose separators are no part of the device's name.
CAES24Path ConnectorPath(const std::string& label, char separator)
{
    std::string network;
    std::string_view rest = label;
    if (rest.size() > 2 && rest[0] == separator && rest[1] == separator) {
        rest.remove_prefix(2);
        const std::size_t end = rest.find(separator);
        network = std::string(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    const std::size_t split = rest.find(separator);
    if (split == std::string_view::npos)
        return CAES24Path(network, std::string(rest), {});
    return CAES24Path(network, std::string(rest.substr(0, split)), std::string(rest.substr(split + 1)));
}

CAES24Path EndPath(const diagram::CDiagramPortVertex& end, const cCVSPort& port)
{
    CAES24Path path;
    if (end.item->GetKind() == kMapDeviceBlock) {
        if (auto* block = dynamic_cast<const MapDeviceBlock*>(end.item); block != nullptr && block->DevicePath()) {
            path = *block->DevicePath();
            path.SetObjectName(port.name);
        }
    } else if (end.item->GetKind() == kMapPortConnector) {
        if (auto* connector = dynamic_cast<const MapPortConnector*>(end.item)) {
            path = ConnectorPath(connector->GetLabel(), path.GetSeparator());
        }
    }
    return path;
}

}  // namespace

bool LinkSelectedControls(cCVSObjectList& page, CAPPKorvalinDoc* design)
{
    std::vector<CCOMManagedAES24Link*> values;
    // The controls and the devices whose values they control: the dialogs close as by Cancel
    // when one of them goes while they wait (a device deleted by a bus call).
    std::vector<const void*> held;
    ValueDevice* firstDevice = nullptr;
    bool acrossDevices = false;
    for (const auto& [item, value] : SelectedValues(page)) {
        if (value == nullptr)
            return false;
        ValueDevice* device = value->GetOwningDevice();
        if (values.empty())
            firstDevice = device;
        else if (device != firstDevice)
            acrossDevices = true;
        if (value->GetLinkGroup() != nullptr) {
            platform::Ui().MessageBox(
                "One or more of the controls is already linked.\n Currently a control may only be linked in one group.",
                platform::kMbOk);
            return false;
        }
        if (std::find(values.begin(), values.end(), value) != values.end()) {
            platform::Ui().MessageBox("One or more of the controls control the same quantity", platform::kMbOk);
            return false;
        }
        values.push_back(value);
        held.push_back(static_cast<const cCVSControl*>(dynamic_cast<cCVSControl*>(item)));
        // A device is known to the watch by its whole object's address.
        held.push_back(dynamic_cast<const void*>(device));
    }
    const std::vector<LawDefinition*> laws = GetDesignLawTable().FindApplicable(values, acrossDevices);
    if (laws.empty()) {
        platform::Ui().MessageBox("No laws exist which can bind these controls", platform::kMbOk);
        return false;
    }
    std::vector<std::string> names;
    for (const LawDefinition* law : laws)
        names.push_back(law->name);
    PickListDialog pick("Select a law to bind these controls", std::move(names));
    for (const void* object : held)
        pick.Hold(object);
    if (pick.DoModal() != uikit::kIdOk || pick.Selection() < 0)
        return false;
    LawDefinition& law = *laws[static_cast<std::size_t>(pick.Selection())];
    if (law.autoRoles == 0) {
        CLinkControlsDialog roles(values, law);
        for (const void* object : held)
            roles.Hold(object);
        if (roles.DoModal() != uikit::kIdOk)
            return false;
    }
    Identity name;
    CLNKAssociation* link = law.CreateLinkFromLaw(name, values, true, PageRegistry(page));
    if (link == nullptr)
        return false;
    if (cCVSControl* button = MakeMapObject(kMapLinkButton)) {
        if (auto* target = dynamic_cast<MapLinkTarget*>(button))
            target->SetLinkTarget(link->GetIdentity());
        page.AddItem(button, {});  // the page keeps it in Design mode and deletes it otherwise
    }
    if (design != nullptr) {
        if (design->links.size() >= kLinksWorthChecking)
            design->CheckAssociationLimits();
        design->SetModifiedFlag();
    }
    return true;
}

void UnlinkSelectedControls(cCVSObjectList& page)
{
    const auto selection = SelectedValues(page);
    if (selection.empty() || selection.front().second == nullptr)
        return;
    if (auto* link = dynamic_cast<CLNKAssociation*>(selection.front().second->GetLinkGroup()))
        link->Dissolve();
}

void AddLinkMenuItem(cCVSObjectList& page, std::vector<uikit::MenuItem>& menu)
{
    std::vector<const ValueObject*> oneLinkObjects;
    LinkGroup* group = nullptr;
    bool first = true;
    for (const auto& [item, value] : SelectedValues(page)) {
        if (value == nullptr)
            return;
        if (const ValueObject* object = value->GetProcessingObject();
            object != nullptr && TakesOneLinkPerObject(object->GetLibraryClassId())) {
            if (std::find(oneLinkObjects.begin(), oneLinkObjects.end(), object) != oneLinkObjects.end())
                return;
            oneLinkObjects.push_back(object);
        }
        if (!first && value->GetLinkGroup() != group)
            return;
        group = value->GetLinkGroup();
        first = false;
    }
    menu.push_back(group != nullptr ? uikit::MenuItem::Command(kCmdUnlink, "Unlink")
                                    : uikit::MenuItem::Command(kCmdLink, "Link"));
}

void RefreshWindowLinkButtons(cCVSObjectList& page, const std::string& panelSuffix)
{
    for (diagram::CDiagramItem* item : page.ItemList())
        if (item->GetKind() == kMapWindowLinkButton)
            if (auto* button = dynamic_cast<MapWindowListOwner*>(item)) {
                if (!panelSuffix.empty())
                    button->CompleteTitles(panelSuffix);
                button->RefreshWindowList();
            }
}

void ShowSelectionInStatusBar(cCVSObjectList& page)
{
    MapWindowServices* services = GetMapWindowServices();
    if (services == nullptr || page.CountSelected() != 1)
        return;
    diagram::CDiagramItem* only = page.GetSingleSelectedItem();
    if (only != nullptr && page.AcceptsItem(only) != 0)
        services->SetPositionPanes(PositionText(only->ItemRect()), SizeText(only->ItemRect()));
}

void ClearStatusPositionAndSize()
{
    if (MapWindowServices* services = GetMapWindowServices())
        services->SetPositionPanes({}, {});
}

std::vector<CAES24PathPair> CollectDeviceConnections(cCVSObjectList& page)
{
    std::vector<CAES24PathPair> cables;
    for (diagram::CDiagramWire* wire : page.WireList()) {
        diagram::VertexList vertices;
        wire->CollectVerticesOfKind(vertices, diagram::kVertexPortEnd);
        if (vertices.size() != 2)
            continue;
        auto* a = static_cast<diagram::CDiagramPortVertex*>(vertices[0]);
        auto* b = static_cast<diagram::CDiagramPortVertex*>(vertices[1]);
        auto* portA = a->IsBound() ? dynamic_cast<cCVSPort*>(a->port) : nullptr;
        auto* portB = b->IsBound() ? dynamic_cast<cCVSPort*>(b->port) : nullptr;
        if (portA == nullptr || portB == nullptr)
            continue;
        if (portA->kind == 4 && portB->kind == 5) {
            // An input wired to a connector is the mirror wire a connector placed, or a cable
            // drawn from its input to another page, whose mirror wire there is counted:
            // counting it here too would count the cable twice.
            if (a->item->GetKind() == kMapPortConnector || b->item->GetKind() == kMapPortConnector)
                continue;
            CAES24PathPair pair;
            if (b->item->GetKind() == kMapDeviceBlock)
                pair.first = EndPath(*b, *portB);
            if (a->item->GetKind() == kMapDeviceBlock)
                pair.second = EndPath(*a, *portA);
            cables.push_back(std::move(pair));
        } else if (portA->kind == 5 && portB->kind == 4) {
            cables.push_back({EndPath(*a, *portA), EndPath(*b, *portB)});
        }
    }
    return cables;
}

void AppendDesignCables(cCVSObjectList& page, std::vector<DesignCable>& cables)
{
    for (const CAES24PathPair& pair : CollectDeviceConnections(page))
        cables.push_back({pair.first.GetText(), pair.second.GetText()});
}

}  // namespace korvalin::mapwin
