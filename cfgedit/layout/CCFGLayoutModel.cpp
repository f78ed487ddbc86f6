// The configuration layout model: element factory, stored form, placing, the merge of rebuilt
// port blocks and what the boxes ask of their configuration.
#include "cfgedit/layout/CCFGLayoutModel.h"

#include "config/ConfigurationInstance.h"
#include "model/LoadRepairs.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "uikit/ScrollView.h"

#include <algorithm>
#include <cctype>

namespace korvalin {

using gfx::Point;
using gfx::Rect;

bool IsObjectBox(const diagram::CDiagramItem* item)
{
    const int kind = item->GetKind();
    return kind == CCFGObjectBox::kKind || kind == CCFGFixedObjectBox::kKind;
}

bool IsPortBlock(const diagram::CDiagramItem* item)
{
    const int kind = item->GetKind();
    return kind == CCFGInputBlock::kKind || kind == CCFGOutputBlock::kKind;
}

CCFGLayoutModel::CCFGLayoutModel(CDEVConfigurationInstance* configuration) : configuration_(configuration)
{
    // A wire starts only on a pin.
    wiresMayStartOnEmpty = 0;
}

CCFGLayoutModel::~CCFGLayoutModel() = default;

namespace {
bool IsTextOrImageKind(int kind)
{
    // Plain numbers, because these classes live above this folder and reach it only through the
    // factory; 8, for one, is CCFGTextObject::kKind.
    return kind == 8 || kind == 9 || kind == 10;
}

std::function<diagram::CDiagramItem*(int)>& ElementFactory()
{
    // One factory serves every layout; as a function-local static it is constructed at its first
    // use, so a registration during program start finds it ready.
    static std::function<diagram::CDiagramItem*(int)> factory;
    return factory;
}
}  // namespace

void CCFGLayoutModel::SetElementFactory(std::function<diagram::CDiagramItem*(int kind)> factory)
{
    ElementFactory() = std::move(factory);
}

diagram::CDiagramItem* CCFGLayoutModel::CreateItem(int kind)
{
    switch (kind) {
    case CCFGObjectBox::kKind:
        return new CCFGObjectBox;
    case CCFGLabel::kKind:
        return new CCFGLabel;
    case CCFGInputBlock::kKind:
        return new CCFGInputBlock;
    case CCFGOutputBlock::kKind:
        return new CCFGOutputBlock;
    case CCFGFixedObjectBox::kKind:
        return new CCFGFixedObjectBox;
    default:
        // Without a registered factory, or when it returns null, the kind falls through to the
        // framework's CreateItem.
        if (IsTextOrImageKind(kind) && ElementFactory())
            if (diagram::CDiagramItem* element = ElementFactory()(kind))
                return element;
        return CDiagramModel::CreateItem(kind);
    }
}

int CCFGLayoutModel::AcceptsItem(diagram::CDiagramItem* item)
{
    // Port blocks, labels and fixed boxes are never pasted.
    return item->GetKind() == CCFGObjectBox::kKind || IsTextOrImage(item) ? 1 : 0;
}

bool CCFGLayoutModel::IsTextOrImage(const diagram::CDiagramItem* item)
{
    return IsTextOrImageKind(item->GetKind());
}

void CCFGLayoutModel::Serialize(platform::Archive& ar)
{
    CDiagramModel::Serialize(ar);
}

namespace {
/// Counts the wire ends bound to every pin, as the framework's tidy-up does.
void RecountWireEnds(diagram::CDiagramModel& model)
{
    // The counts go back to zero before the first wire is counted; otherwise a recount would add
    // to the previous one.
    for (diagram::CDiagramItem* item : model.ItemList())
        for (auto& port : item->ports)
            port->wireEndCount = 0;
    for (diagram::CDiagramWire* wire : model.WireList()) {
        diagram::VertexList ends;
        wire->CollectVerticesOfKind(ends, diagram::kVertexPortEnd);
        for (diagram::CDiagramVertex* v : ends)
            if (auto* e = static_cast<diagram::CDiagramPortVertex*>(v); e->IsBound())
                ++e->port->wireEndCount;
    }
    for (diagram::CDiagramWire* wire : model.WireList())
        wire->Update();
}
}  // namespace

// Finishes a load in a fixed order: objects go to their boxes, boxes build their pins, wires bind
// to those pins, and only then do boxes without a class leave. Wire ends name elements by
// position, so removing a box earlier would shift the positions behind it and bind wires to the
// wrong elements.
void CCFGLayoutModel::ResolveObjects(const std::function<Possession*(const std::string&)>& find)
{
    loadMessages_.clear();
    for (CCFGObjectBox* box : Boxes()) {
        // A damaged file can show a box for an object its configuration does not hold: the
        // check after the read takes such an object out of the design, and the box must not be
        // left pointing at it. The box stays without one, as a box whose object is missing does.
        if (!box->GetObject())
            if (auto* object = dynamic_cast<CDEVProcessingObjectInstance*>(find(box->Path.GetText()));
                object && (!configuration_ || ListsObject(*object)))
                box->SetObject(object);
        // Every box rebuilds its pins, with an object or without, because the wire ends below bind
        // to them.
        box->RebuildPins();
        box->SetRect(box->ItemRect());
    }
    // The wires were read before the boxes had pins: they bind again by the stored positions.
    // An end whose pin is gone (the class changed) stays free, and the user is told.
    for (diagram::CDiagramWire* wire : WireList()) {
        wire->ToPointers(*this);
        diagram::VertexList ends;
        wire->CollectVerticesOfKind(ends, diagram::kVertexPortEnd);
        for (diagram::CDiagramVertex* v : ends) {
            auto* e = static_cast<diagram::CDiagramPortVertex*>(v);
            // Position 0 names no element: such an end was free when stored and has lost nothing.
            if (e->itemPosition == 0 || e->IsBound())
                continue;
            std::string where = "element " + std::to_string(e->itemPosition);
            if (auto* box = dynamic_cast<CCFGObjectBox*>(ItemAt(e->itemPosition)))
                where = "\"" + box->DisplayName() + "\"";
            loadMessages_.push_back("A wire of the layout has lost its end on " + where + ": pin " +
                                    std::to_string(e->portPosition) + " no longer exists.");
            // The repairs are reported for the design as a whole, so the message gets device and
            // configuration in front; the one kept in loadMessages_ goes without.
            ReportLoadRepair(GetDesignRegistry(), Where() + loadMessages_.back());
        }
    }
    // A box whose class the library no longer has cannot be shown or compiled.
    for (CCFGObjectBox* box : Boxes())
        if (box->ClassName.empty()) {
            box->deletable = 1;
            RemoveItem(box, {});
        }
    RecountWireEnds(*this);
}

void CCFGLayoutModel::RemoveObject(const CDEVProcessingObjectInstance* object)
{
    for (CCFGObjectBox* box : Boxes())
        if (box->GetObject() == object) {
            // The box lets go of the object before it is removed, so nothing done with the box
            // afterwards can reach the object through it.
            box->SetObject(nullptr);
            box->deletable = 1;
            RemoveItem(box, {});
        }
}

std::vector<CCFGObjectBox*> CCFGLayoutModel::Boxes() const
{
    std::vector<CCFGObjectBox*> boxes;
    for (diagram::CDiagramItem* item : const_cast<CCFGLayoutModel*>(this)->ItemList())
        if (IsObjectBox(item))
            boxes.push_back(static_cast<CCFGObjectBox*>(item));
    return boxes;
}

std::string CCFGLayoutModel::Where() const
{
    if (!configuration_)
        return {};
    const std::string device = configuration_->Device ? configuration_->Device->GetPath().GetDeviceName() : std::string{};
    return device + ", " + configuration_->Name + ": ";
}

// ---- placing ----

namespace {
bool IsUnplaced(diagram::CDiagramItem* item)
{
    const Rect r = item->ItemRect();
    return r.left == CCFGLayoutModel::kUnplaced && r.top == CCFGLayoutModel::kUnplaced;
}
}  // namespace

// The result lies one grid step below the lowest element that overlaps the column's band, or one
// step from the top when the band is empty. With a grid of 10 and an area from 0 to 500, a centred
// rectangle of width 100 takes the band 200 to 300; if an element there ends at 120, its top
// becomes 130.
Rect CCFGLayoutModel::PlaceItem(const Rect& rect, int column)
{
    // Elements waiting at 1000000 would stretch the extent to that corner, so the client rectangle
    // is used as long as one of them waits.
    const bool anyUnplaced = std::any_of(ItemList().begin(), ItemList().end(), IsUnplaced);
    Rect area;
    if (anyUnplaced)
        area = client_;
    else
        GetExtent(area);
    if (area.Width() < 500)
        area.right = area.left + 500;
    area = SnapRect(area, 1);

    int bandLeft = area.left;
    if (column == kCentre)
        bandLeft = (area.Width() - rect.Width()) / 2;
    else if (column == kRight)
        bandLeft = area.right - rect.Width();
    const int bandRight = bandLeft + rect.Width();

    bool reached = false;
    int lowest = 0;
    for (diagram::CDiagramItem* item : ItemList()) {
        const Rect r = item->ItemRect();
        // Elements that merely touch the band's edge do not count, nor do unplaced ones, which lie
        // far to the right of it.
        if (r.right > bandLeft && r.left < bandRight) {
            lowest = reached ? std::max(lowest, r.bottom) : r.bottom;
            reached = true;
        }
    }
    if (bandLeft == 0 && !reached)
        return rect.Offset(gridX, gridY);
    return rect.Offset(bandLeft == 0 ? gridX : bandLeft, reached ? lowest + gridY : gridY);
}

void CCFGLayoutModel::MarkAllUnplaced()
{
    for (diagram::CDiagramItem* item : ItemList()) {
        const Rect r = item->ItemRect();
        item->SetRect(Rect::FromSize({kUnplaced, kUnplaced}, {r.Width(), r.Height()}));
    }
}

// Elements are placed one after another, and each placed one is an obstacle for the next, so boxes
// and blocks stack down their columns in element order. This comes before the framework attaches
// the view; the wires follow and are tidied once the boxes and blocks have their places.
void CCFGLayoutModel::AttachView(uikit::ScrollView* view)
{
    for (diagram::CDiagramItem* item : ItemList()) {
        if (!IsUnplaced(item))
            continue;
        int column = -1;
        if (IsObjectBox(item))
            column = kCentre;
        else if (item->GetKind() == CCFGInputBlock::kKind)
            column = kLeft;
        else if (item->GetKind() == CCFGOutputBlock::kKind)
            column = kRight;
        // Labels, texts and pictures have no column and stay at the unplaced corner.
        if (column < 0)
            continue;
        const Rect r = item->ItemRect();
        const Rect placed = PlaceItem(r.Offset(-r.left, -r.top), column);
        item->SetRect(SnapRect(placed, 1));
    }
    CDiagramModel::AttachView(view);
    for (diagram::CDiagramItem* item : ItemList())
        MoveWireEndsWithItem(item, {});
    TidyConnections({});
    SnapAllToGrid();
}

void CCFGLayoutModel::SetScrollExtent(const Rect& extent)
{
    uikit::ScrollView* view = View();
    if (!view)
        return;
    if (extent.right < kUnplaced && extent.bottom < kUnplaced) {
        view->SetScrollSizes({extent.Width(), extent.Height()});
        return;
    }
    // Texts and pictures of a device without a program wait at the unplaced corner, which
    // would stretch the range a million pixels: the range covers only what is placed.
    Rect placed;
    for (diagram::CDiagramItem* item : ItemList())
        if (!IsUnplaced(item))
            placed = placed.Union(item->DisplayRect().Normalized());
    for (diagram::CDiagramWire* wire : WireList())
        placed = placed.Union(wire->GetRect().Normalized());
    // The range always includes the origin: elements from 20 to 300 give a width of 300, elements
    // from -50 to 300 give 350.
    view->SetScrollSizes({std::max(placed.right, 0) - std::min(placed.left, 0),
                          std::max(placed.bottom, 0) - std::min(placed.top, 0)});
}

void CCFGLayoutModel::OnModified(int hint)
{
    if (!View())
        return;
    // Changes made while a view is being attached do not mark the design as modified.
    if (!BindingView() && designChanged_)
        designChanged_();
    // Hint 1 alone drops the images without a resource check, 8 alone asks for the check and keeps
    // the images, and 2 or 4 does both.
    if ((hint & (1 | 2 | 4)) && configuration_)
        configuration_->InvalidateImages();
    if ((hint & (2 | 4 | 8)) && resourceCheckWanted_)
        resourceCheckWanted_();
}

void CCFGLayoutModel::SnapAllToGrid()
{
    for (diagram::CDiagramItem* item : ItemList()) {
        const Rect r = item->ItemRect();
        // Even without snapping the rectangle is set again, because a port block's SetRect also
        // spaces its pins by the grid.
        item->SetRect(snapToGrid ? SnapRect(r, item->sizeSnaps) : r);
        MoveWireEndsWithItem(item, {});
    }
}

bool CCFGLayoutModel::LocateObject(const std::string& text)
{
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return s;
    };
    DeselectAllExcept({}, nullptr);
    const std::string wanted = lower(text);
    bool found = false;
    // Fixed boxes are passed over, and when several boxes share the name all of them are selected.
    // The previous selection is gone even if nothing matches.
    for (CCFGObjectBox* box : Boxes())
        if (box->GetKind() == CCFGObjectBox::kKind && lower(box->DisplayName()) == wanted) {
            SelectItem(box, 1, {});
            found = true;
        }
    return found;
}

// ---- port blocks ----

void CCFGLayoutModel::MergePortBlocks()
{
    std::vector<CCFGPortBlock*> old;
    for (diagram::CDiagramItem* item : ItemList())
        if (IsPortBlock(item) && !static_cast<CCFGPortBlock*>(item)->Fresh)
            old.push_back(static_cast<CCFGPortBlock*>(item));
    for (CCFGPortBlock* block : old) {
        for (diagram::CDiagramItem* item : ItemList()) {
            if (item == block || item->GetKind() != block->GetKind() ||
                static_cast<CCFGPortBlock*>(item)->Name != block->Name)
                continue;
            // The new block takes the old place but grows downward if its pins need more height;
            // the wires are then moved over to it.
            item->SetRect(block->ItemRect());
            UpdatePortPositions(item);
            for (diagram::CDiagramWire* wire : WireList())
                wire->RebindItem(block, item);
            break;
        }
    }
    // Removal waits until the wires have been moved. An old block without a counterpart goes too,
    // and the flag is raised because labels are constructed as not deletable.
    for (CCFGPortBlock* block : old) {
        block->deletable = 1;
        RemoveItem(block, {});
    }
    auto& items = ItemList();
    // The partition is stable, so the blocks and the other elements each keep their order among
    // themselves.
    std::stable_partition(items.begin(), items.end(), IsPortBlock);
    // From here on the new blocks count as old, ready to be replaced by the next rebuild.
    for (diagram::CDiagramItem* item : items)
        if (IsPortBlock(item))
            static_cast<CCFGPortBlock*>(item)->Fresh = false;
    RecountWireEnds(*this);
}

// ---- building ----

void CCFGLayoutModel::AddPlaced(diagram::CDiagramItem* item)
{
    AddItemAt0(item);
    // Setting the same rectangle again is not idle: only with an owner does a port block know the
    // grid step, so this call gives it its pin spacing and least height.
    item->SetRect(item->ItemRect());
}

CCFGObjectBox* CCFGLayoutModel::AddObjectBox(CDEVProcessingObjectInstance& object, const Rect& r)
{
    auto* box = new CCFGObjectBox(object.GetPath(), object.GetLibraryClassId(), r);
    box->SetObject(&object);
    // A box here may only show an object that ListsObject accepts, so the object joins the
    // configuration's list along with its box.
    AdoptObject(&object);
    AddPlaced(box);
    box->RebuildPins();
    return box;
}

CCFGPortBlock* CCFGLayoutModel::AddBlock(CCFGPortBlock* block, const std::vector<std::string>& pins)
{
    for (const std::string& pin : pins)
        block->AddPin(pin);
    AddPlaced(block);
    return block;
}

CCFGInputBlock* CCFGLayoutModel::AddInputBlock(const std::string& name, const std::vector<std::string>& pins,
                                               const Rect& r)
{
    return static_cast<CCFGInputBlock*>(AddBlock(new CCFGInputBlock(name, r), pins));
}

CCFGOutputBlock* CCFGLayoutModel::AddOutputBlock(const std::string& name, const std::vector<std::string>& pins,
                                                 const Rect& r)
{
    return static_cast<CCFGOutputBlock*>(AddBlock(new CCFGOutputBlock(name, r), pins));
}

CCFGWire* CCFGLayoutModel::Connect(CCFGPin& from, CCFGPin& to)
{
    diagram::CDiagramItem* a = FindPortOwner(&from);
    diagram::CDiagramItem* b = FindPortOwner(&to);
    if (!a || !b)
        return nullptr;
    const std::size_t before = WireList().size();
    // Element and pin indexes are counted from 1, while ConnectPorts takes them from 0.
    ConnectPorts(IndexOfItem(a) - 1, a->IndexOfPort(&from) - 1, IndexOfItem(b) - 1, b->IndexOfPort(&to) - 1);
    // A refused connection shows only in the unchanged number of wires; a new wire is taken from
    // the end of the list.
    if (WireList().size() == before)
        return nullptr;
    RecountWireEnds(*this);
    return static_cast<CCFGWire*>(WireList().back());
}

// ---- the configuration ----

CDEVProcessingObjectInstance* CCFGLayoutModel::FindObject(const std::string& pathText) const
{
    if (!configuration_ || pathText.empty())
        return nullptr;
    for (CDEVProcessingObjectInstance* object : configuration_->GetProcessingObjects())
        if (object->GetPath().GetText() == pathText)
            return object;
    return nullptr;
}

bool CCFGLayoutModel::ListsObject(const CDEVProcessingObjectInstance& object) const
{
    return configuration_ && configuration_->ContainsProcessingObject(&object);
}

CDEVProcessingObjectInstance* CCFGLayoutModel::CreateObject(std::uint32_t classId)
{
    auto* network = dynamic_cast<CDEVInfo*>(GetInstanceNetwork());
    auto* device = configuration_ ? dynamic_cast<CDEVDeviceInstance*>(configuration_->Device) : nullptr;
    // Both casts yield null for a null pointer, so a layout outside a design or without a device
    // makes no object.
    if (!network || !device)
        return nullptr;
    return network->AddProcessingObject(classId, configuration_, device);
}

void CCFGLayoutModel::RemoveObjectFromDesign(CDEVProcessingObjectInstance* object)
{
    if (auto* network = dynamic_cast<CDEVInfo*>(GetInstanceNetwork()))
        network->RemoveObjectFromDesign(object);
    else if (configuration_)
        configuration_->RemoveProcessingObject(object);
}

void CCFGLayoutModel::AdoptObject(CDEVProcessingObjectInstance* object)
{
    // The check keeps the same object from being listed twice.
    if (configuration_ && object && !configuration_->ContainsProcessingObject(object))
        configuration_->Objects.push_back(object);
}

}  // namespace korvalin
