/*
 * Shows one device of the network as a block on a map, with a labelled port for each audio or
 * control connection its type offers. The path is what the block stores; Resolve turns it into a
 * device through the registry, and BuildPorts then makes ports from the type's descriptors and
 * moves existing wires onto them. SetRect places the ports by row and keeps the box large enough
 * for them. Notices from the device keep path and ports current, and remove the block when the
 * device goes. Copies start without a device: Duplicate and AttachView ask the map window services
 * for a new one.
 */
#include "controls/cCVSDeviceBlock.h"

#include "classlib/BoxDescriptorRecord.h"
#include "classlib/PRSInfo.h"
#include "classlib/PortDescriptorRecord.h"
#include "config/ProcessingObjectInstance.h"
#include "gfx/DeviceContext.h"
#include "mapwin/MapWindowServices.h"
#include "mapwin/cCVSWire.h"
#include "mapwin/properties/ObjectPages.h"
#include "mapwin/properties/cPRPPropSheet.h"
#include "model/ObjectRegistry.h"
#include "model/PossessionNotice.h"
#include "model/UndoHistory.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "shell/Preferences.h"
#include "uikit/MenuTable.h"
#include "uikit/ScrollView.h"

#include <algorithm>

namespace korvalin::controls {

namespace {

constexpr std::int32_t kAudioPorts = 769;
constexpr std::int32_t kControlPorts = 773;
// In pixels: allowed for in the block's width, halved as the inset of the label bands, and used as
// the margin of the display rectangle.
constexpr int kBlockPortHandle = 8;
constexpr int kPortLabelHeight = 10;
constexpr int kLabelPoints = 70;  // tenths of a point
// Applied by SetRect, not by DeviceBlockSize, which may answer less for short labels.
constexpr int kSmallestWidth = 40;
// Device types by their ids, and what their flags offer.
constexpr std::uint32_t kType4760 = 768;
constexpr std::uint32_t kType4760II = 773;
// Bits of a type's DescriptorFlags. The first steers the double click; the other three decide
// which menu commands stay enabled.
constexpr std::uint16_t kTypeHasProgram = 0x01;
constexpr std::uint16_t kTypeButtonSetup = 0x02;
constexpr std::uint16_t kTypeSerial = 0x04;
constexpr std::uint16_t kTypeControlPorts = 0x08;

// Port kinds 1 and 4 are the audio and control inputs; DeviceBlockPorts gives the outputs 2 and 5.
bool IsInput(int kind) { return kind == 1 || kind == 4; }

/// The one font of every block's port labels.
const gfx::LogFont& PortFont()
{
    // Made on the first call and shared after that, so DeviceBlockSize measures labels in the same
    // font Draw uses for them.
    static const gfx::LogFont font = mapwin::PointFont("Arial", kLabelPoints);
    return font;
}

}  // namespace

// Rows count from 0 separately for inputs and outputs, in descriptor order, so a kind and a row
// together name at most one port. BuildPorts relies on that to match old ports with new ones. Null
// descriptors are skipped.
std::vector<DeviceBlockPort> DeviceBlockPorts(const std::vector<DevicePortDescriptorRecord*>& descriptors,
                                              const std::function<std::string(std::uint16_t)>& text)
{
    std::vector<DeviceBlockPort> ports;
    int inputs = 0, outputs = 0;
    for (const DevicePortDescriptorRecord* d : descriptors) {
        if (d == nullptr)
            continue;
        // Levelling the two counters leaves gaps on the shorter side. After two audio inputs and
        // one audio output the counters are 2 and 1; a control port then sets both to 2, so its
        // input and output share row 2 and output row 1 stays empty. A control port with one
        // direction levels them too.
        const bool both = d->InputCount > 0 && d->OutputCount > 0;
        if (both || d->PortType == kControlPorts)
            inputs = outputs = std::max(inputs, outputs);  // input and output on one row
        if (d->PortType == kAudioPorts) {
            const std::string label = text(d->NameId);
            if (d->InputCount > 0)
                ports.push_back({1, inputs++, label});
            if (d->OutputCount > 0)
                ports.push_back({2, outputs++, label});
        } else if (d->PortType == kControlPorts) {
            // A control port is labelled with the first name of its own direction, falling back on
            // the descriptor's name when that list is empty. Audio ports use the descriptor's name
            // on both sides.
            if (d->InputCount > 0)
                ports.push_back({4, inputs++, d->InputNames.empty() ? text(d->NameId) : text(d->InputNames.front())});
            if (d->OutputCount > 0)
                ports.push_back({5, outputs++, d->OutputNames.empty() ? text(d->NameId) : text(d->OutputNames.front())});
        }
    }
    return ports;
}

// The smallest multiple of the grid step that is at least 10, so rows stay on the grid but never
// crowd. A step of 4 gives 4 * (9 / 4 + 1) = 12, 5 gives 10 and 9 gives 18. Steps of 10 or more,
// zero and negative steps come back unchanged.
int DeviceBlockRowSpacing(int a)
{
    if (a > 0 && a < 10)
        return a * (9 / a + 1);
    return a;
}

// The height is one row more than the port count of the longer side: three inputs and two outputs
// at a spacing of 10 give 40.
gfx::Size DeviceBlockSize(const mapwin::TextMeasure& measure, const std::vector<DeviceBlockPort>& ports,
                          const gfx::LogFont& blockFont, const std::string& className, const std::string& path,
                          int spacing)
{
    int inputs = 0, outputs = 0, widestInput = 0, widestOutput = 0;
    for (const DeviceBlockPort& p : ports) {
        const int width = measure(p.label, PortFont()).cx;
        if (IsInput(p.kind)) {
            ++inputs;
            widestInput = std::max(widestInput, width);
        } else {
            ++outputs;
            widestOutput = std::max(widestOutput, width);
        }
    }
    // Labels of both sides must fit next to each other even when the widest ones share a row: 30
    // and 25 pixels need 8 + 30 + 25 + 1 = 64. A longer class name or path widens the box further.
    const int width = std::max({kBlockPortHandle + widestInput + widestOutput + 1, measure(className, blockFont).cx,
                                measure(path, blockFont).cx});
    return {width, (std::max(inputs, outputs) + 1) * spacing};
}

void PrepareDeviceBlockMenu(uikit::MenuItem& menu, std::uint32_t typeId, std::uint16_t typeFlags)
{
    const struct {
        int command;
        std::uint16_t flag;
    } needs[] = {{mapwin::kCmdSerial, kTypeSerial},
                 {mapwin::kCmdButtonSetup, kTypeButtonSetup},
                 {mapwin::kCmdControlPorts, kTypeControlPorts}};
    // Only switches items off: an item that was already disabled stays so, and commands outside
    // the table are left alone.
    for (uikit::MenuItem& item : menu.items)
        for (const auto& need : needs)
            if (item.id == static_cast<uikit::CommandId>(need.command) && (typeFlags & need.flag) == 0)
                item.enabled = false;
    // Both directions use the same command; only the caption differs with the type.
    if (typeId == kType4760)
        menu.items.push_back(uikit::MenuItem::Command(mapwin::kCmdConvertDevice, "Convert into 4760II"));
    else if (typeId == kType4760II)
        menu.items.push_back(uikit::MenuItem::Command(mapwin::kCmdConvertDevice, "Convert into 4760"));
}

// ---------------------------------------------------------------------------------------------

cCVSDeviceBlock::cCVSDeviceBlock()
{
    edgeStyle = 9;
    colour = 0xFFFFFF;
    font = mapwin::PointFont("Arial", kLabelPoints);
    deletable = 0;
}

// Takes over the source's type but neither its device nor its path, so two blocks don't end up on
// one device through copying.
cCVSDeviceBlock::cCVSDeviceBlock(cCVSDeviceBlock& source)
    : cCVSAttributeBase(source), cCVSControl(source), cCVSTextAttributes(source), type_(source.DeviceType())
{
    deletable = 1;  // until it shows a device
}

// Delegates first so that the defaults are in place before Resolve changes deletable and builds
// the ports.
cCVSDeviceBlock::cCVSDeviceBlock(const CAES24Path& devicePath) : cCVSDeviceBlock()
{
    path = devicePath;
    Resolve();
}

cCVSDeviceBlock::~cCVSDeviceBlock() { ReleaseDevice(); }

std::optional<std::uint32_t> cCVSDeviceBlock::DeviceHandle() const
{
    return device_ ? std::optional<std::uint32_t>(device_->BaseHandle) : std::nullopt;
}

// The counterpart of the Lookup in Resolve, which names this block as the holder. The pointer is
// dropped even when there is no registry to tell or it is shutting down.
void cCVSDeviceBlock::ReleaseDevice()
{
    if (device_ != nullptr && GetRegistry() != nullptr && !ObjectRegistry::IsShuttingDown())
        GetRegistry()->Release(device_, this);
    device_ = nullptr;
}

void cCVSDeviceBlock::Resolve()
{
    // Does nothing once a device is held, so it can be called again at any time. To take up
    // another path, ReleaseDevice has to come first, as in Serialize.
    if (device_ != nullptr || path.GetText().empty() || GetRegistry() == nullptr)
        return;
    // A path that leads to nothing, or to an object that is not a device, gives null here and
    // leaves the block without a device but deletable.
    device_ = dynamic_cast<CDEVDeviceInstance*>(GetRegistry()->Lookup(Identity(path.GetText()), this));
    deletable = device_ != nullptr ? 0 : 1;
    if (device_ == nullptr)
        return;
    // Remembered so that DeviceType still has an answer when the device is gone, for instance for
    // a copy.
    type_ = device_->GetType();
    if (!optionSource_.GetText().empty()) {
        // A copy's device starts with the settings of the device it was copied from, unless the
        // user chose another type for it.
        CDEVInfo* network = CDEVInfo::Find(device_->GetRegistry());
        CDEVDeviceInstance* source = network != nullptr ? network->FindDeviceByPath(optionSource_.GetText()) : nullptr;
        if (source != nullptr && source != device_ && source->GetType() == device_->GetType())
            device_->CopyOptionSettings(*source);
        // Cleared whether or not anything was copied, so a later Resolve can't overwrite settings
        // changed since.
        optionSource_ = CAES24Path();
    }
    BuildPorts();
}

// The device's own type comes first because a conversion can change it while type_ still holds the
// one seen by Resolve.
const BoxDescriptorRecord* cCVSDeviceBlock::DeviceType() const
{
    return device_ != nullptr ? device_->GetType() : type_;
}

// The device is made before the block, so a refusal leaves nothing to undo; callers must expect
// null.
diagram::CDiagramItem* cCVSDeviceBlock::Duplicate()
{
    mapwin::MapWindowServices* services = mapwin::GetMapWindowServices();
    const CDEVDeviceInstance* made = services != nullptr ? services->AddDevice(DeviceType()) : nullptr;
    if (made == nullptr)
        return nullptr;  // no device, no copy
    auto* copy = new cCVSDeviceBlock(*this);
    copy->path = made->Path;
    // Must be set before Resolve, which reads it once and clears it.
    if (device_ != nullptr)
        copy->optionSource_ = device_->Path;
    copy->Resolve();
    return copy;
}

// Unlike Duplicate this makes no device; the clone gets one in AttachView when it is put into a
// view.
diagram::CDiagramItem* cCVSDeviceBlock::Clone() { return new cCVSDeviceBlock(*this); }

std::string cCVSDeviceBlock::ClassNameText() const
{
    return device_ != nullptr && device_->GetType() != nullptr ? device_->GetDisplayClassName(*device_->GetType())
                                                               : std::string();
}

// Only works out the rectangle, keeping the top left corner; the caller has to apply it.
gfx::Rect cCVSDeviceBlock::LayoutPorts(const mapwin::TextMeasure& measure, const gfx::Rect& r, int gridStep) const
{
    const gfx::Size size =
        DeviceBlockSize(measure, ports_, font, ClassNameText(), path.GetText(), DeviceBlockRowSpacing(gridStep));
    return {r.left, r.top, r.left + size.cx, r.top + size.cy};
}

// Rebuilds all ports from the device's present type. Without a device or type the list is empty,
// so every old port goes and its wires are let go.
void cCVSDeviceBlock::BuildPorts()
{
    std::vector<DevicePortDescriptorRecord*> descriptors;
    if (device_ != nullptr && device_->GetType() != nullptr)
        descriptors = device_->GetType()->GetDevicePorts();
    const PRSInfo* library = GetDesignLibrary();
    // The old specs and the old port objects are parallel by index, so both are moved out
    // together. The objects have to outlive the loops below, because wires still refer to them.
    const std::vector<DeviceBlockPort> previousSpecs = std::move(ports_);
    ports_ = DeviceBlockPorts(descriptors, [library](std::uint16_t id) {
        return library != nullptr ? library->GetString(id) : std::string();
    });
    // A new port takes over the wires of the port of its kind on its row; ports that are gone
    // let theirs go.
    std::vector<std::unique_ptr<diagram::CDiagramPort>> previous = std::move(ports);
    ports.clear();
    for (const DeviceBlockPort& p : ports_) {
        auto* port = new mapwin::cCVSPort(0, 0, p.kind, p.label);
        ports.emplace_back(port);
        for (std::size_t j = 0; j < previous.size() && j < previousSpecs.size(); ++j)
            if (previous[j] && previousSpecs[j].kind == p.kind && previousSpecs[j].row == p.row) {
                // The wires must move before the old port is destroyed on the next step. When a
                // type with input rows 0 to 2 gives way to one with rows 0 and 1, the first two
                // keep their wires and the third falls to the loop below.
                if (owner != nullptr)
                    owner->ReplacePortInWires(this, previous[j].get(), port);
                previous[j].reset();
            }
    }
    for (auto& gone : previous)
        if (gone && owner != nullptr)
            owner->ReplacePortInWires(this, gone.get(), nullptr);
    // The same rectangle again, to give the new ports their offsets and enlarge the box if they
    // need it. It does not shrink for a type with fewer ports.
    SetRect(ItemRect());
}

// Treats the rectangle as a request and grows it to the right and downwards where needed. With a
// spacing of 10, rows 0 to 2 lie at 10, 20 and 30, so the height becomes at least 40. Without an
// owner a grid step of 10 is assumed.
void cCVSDeviceBlock::SetRect(const gfx::Rect& r)
{
    const int spacing = DeviceBlockRowSpacing(owner != nullptr ? owner->gridX : 10);
    int lowest = 0;
    for (std::size_t i = 0; i < ports.size() && i < ports_.size(); ++i) {
        const int y = spacing * (ports_[i].row + 1);
        ports[i]->xOffset = IsInput(ports_[i].kind) ? 0 : r.Width();
        ports[i]->yOffset = y;
        lowest = std::max(lowest, y);
    }
    gfx::Rect grown = r;
    if (grown.Width() < kSmallestWidth)
        grown.right = grown.left + kSmallestWidth;
    if (grown.Height() < spacing + lowest)
        grown.bottom = grown.top + spacing + lowest;
    // Outputs sit on the right edge, which may have moved: a request 25 wide becomes 40, and their
    // offset must follow.
    for (std::size_t i = 0; i < ports.size() && i < ports_.size(); ++i)
        if (!IsInput(ports_[i].kind))
            ports[i]->xOffset = grown.Width();
    cCVSControl::SetRect(grown);
    if (owner != nullptr)
        owner->UpdatePortPositions(this);
}

// The order of the three parts is the stored format and serves reading and writing alike. After
// reading, the old device is let go first, since Resolve would otherwise keep it and ignore the
// new path.
void cCVSDeviceBlock::Serialize(platform::Archive& ar)
{
    cCVSControl::Serialize(ar);
    path.Serialize(ar);
    cCVSTextAttributes::Serialize(ar);
    if (!ar.IsStoring()) {
        ReleaseDevice();
        Resolve();
    }
}

void cCVSDeviceBlock::AttachView(uikit::ScrollView* v)
{
    if (v != nullptr && device_ == nullptr && path.GetText().empty()) {
        // A pasted copy: a new device of the copied type, if the user makes one.
        mapwin::MapWindowServices* services = mapwin::GetMapWindowServices();
        // If no device is made the path stays empty, Resolve returns at once, and the block
        // remains deletable and draws nothing.
        if (const CDEVDeviceInstance* made = services != nullptr ? services->AddDevice(type_) : nullptr)
            path = made->Path;
    }
    Resolve();
    // Runs on every call, also for a null view, so earlier undo steps don't survive attaching or
    // detaching a block.
    UndoHistory::Instance().Clear();
    cCVSControl::AttachView(v);
}

void cCVSDeviceBlock::PrepareContextMenu(uikit::MenuItem& menu)
{
    if (const BoxDescriptorRecord* type = DeviceType())
        PrepareDeviceBlockMenu(menu, type->Id, type->DescriptorFlags);
}

// True only when there is a device, its network is found and the network accepts the selection;
// OnOperateDblClk relies on this to use device_ unchecked.
bool cCVSDeviceBlock::SelectDevice()
{
    CDEVInfo* network = device_ != nullptr ? CDEVInfo::Find(device_->GetRegistry()) : nullptr;
    return network != nullptr && network->SelectDevice(device_);
}

void cCVSDeviceBlock::ShowContextMenu(gfx::Point screen)
{
    // Selected first because menu commands carry no device of their own; RunCommand, too, is given
    // just a command.
    SelectDevice();
    cCVSControl::ShowContextMenu(screen);
}

void cCVSDeviceBlock::OnOperateDblClk(unsigned, gfx::Point, gfx::Point)
{
    mapwin::MapWindowServices* services = mapwin::GetMapWindowServices();
    if (!SelectDevice() || services == nullptr)
        return;
    const mapwin::cCVSObjectList* page = Page();
    // A block without a page counts as not operating. Outside Operate mode a type with a program
    // opens its configuration; everything else opens the control panel.
    const bool operating = page != nullptr && page->mode == mapwin::kModeOperate;
    const bool hasProgram = device_->GetType() != nullptr && (device_->GetType()->DescriptorFlags & kTypeHasProgram);
    services->RunCommand(!operating && hasProgram ? mapwin::kCmdConfigure : mapwin::kCmdControlPanel);
}

void cCVSDeviceBlock::Draw(gfx::DeviceContext& dc, diagram::Point offset)
{
    if (device_ == nullptr)
        return;  // a block whose device was never made shows nothing
    const gfx::Rect r = ItemRect();
    const int saved = dc.SaveState();
    dc.SetBrushOrigin(offset);
    DrawBackground(dc, r);
    DrawEdges(dc, r);
    // Class name directly above the box, the path above that.
    const std::string className = ClassNameText();
    dc.SelectFont(font);
    const int line = dc.GetTextExtent("Xg").cy;
    // Both lines of text lie outside the item's rectangle, which is why GetDisplayRect reaches two
    // lines higher.
    DrawText(dc, className, {r.left, r.top - line, r.right, r.top});
    DrawText(dc, path.GetText(), {r.left, r.top - 2 * line, r.right, r.top - line});
    // Port labels inside the box, beside their ports.
    mapwin::cCVSTextAttributes portLabels;
    portLabels.font = PortFont();
    portLabels.textColour = textColour;
    portLabels.verticalAlignment = mapwin::kAlignCentre;
    for (std::size_t i = 0; i < ports.size() && i < ports_.size(); ++i) {
        const int y = r.top + ports[i]->yOffset;
        // A band centred on the port, 10 high and inset by 4 at each side: a port at y = 50 gets
        // 45 to 55. Inputs and outputs of a row share the band and align to opposite ends.
        const gfx::Rect band{r.left + kBlockPortHandle / 2, y - kPortLabelHeight / 2, r.right - kBlockPortHandle / 2,
                             y + kPortLabelHeight / 2};
        portLabels.horizontalAlignment = IsInput(ports_[i].kind) ? mapwin::kAlignNear : mapwin::kAlignFar;
        portLabels.DrawText(dc, ports_[i].label, band);
    }
    dc.RestoreState(saved);
    cCVSControl::Draw(dc, offset);
}

// Must cover all that Draw paints, text above the box included. Without a host window no text can
// be measured, so the bare rectangle has to do.
void cCVSDeviceBlock::GetDisplayRect(gfx::Rect& r)
{
    if (view == nullptr || view->Host() == nullptr) {
        r = ItemRect();
        return;
    }
    if (selected)
        cCVSControl::GetDisplayRect(r);
    else
        r = ItemRect().Inflate(kBlockPortHandle, kBlockPortHandle);
    const int line = view->Host()->MeasureText("Xg", font).cy;
    r.top = std::min(r.top, ItemRect().top - 2 * line);
}

bool cCVSDeviceBlock::OnNotify(Possession* possession, PossessionNotice& notice)
{
    if (possession == nullptr || possession != device_)
        return Possessor::OnNotify(possession, notice);
    switch (notice.kind) {
    case kNoticeGoingAway:
        // Cleared before RemoveSelf, so that the destructor finds no device to release. Nothing of
        // the block is touched after that call.
        device_ = nullptr;  // the registry lets it go
        deletable = 1;
        RemoveSelf();
        return true;
    case kNoticeDeviceTypeChanged:
        // A converted device has the ports of its new type.
        BuildPorts();
        Invalidate();
        return true;
    case kNoticeDeviceRenamed:
        // The block's path follows a rename here and not in RenameDevice, so renames from undo or
        // from elsewhere arrive the same way.
        path = device_->Path;
        Invalidate();
        return true;
    default:
        return Possessor::OnNotify(possession, notice);
    }
}

void cCVSDeviceBlock::LoadAttributes(mapwin::ControlPages& pages) const
{
    cCVSControl::LoadAttributes(pages);
    cCVSTextAttributes::LoadIntoPage(pages);
}

void cCVSDeviceBlock::StoreAttributes(const mapwin::ControlPages& pages)
{
    cCVSControl::StoreAttributes(pages);
    cCVSTextAttributes::StoreFromPage(pages);
    Invalidate();
}

// False means the name was refused: no device or network, empty, too long, or already taken. An
// unchanged name succeeds without leaving an undo step.
bool cCVSDeviceBlock::RenameDevice(const std::string& name)
{
    CDEVInfo* network = device_ != nullptr ? CDEVInfo::Find(device_->GetRegistry()) : nullptr;
    if (network == nullptr || name.empty() || name.size() > mapwin::kLongestDeviceName)
        return false;
    CAES24Path renamed = device_->Path;
    renamed.SetDeviceName(name);
    if (renamed.GetText() == device_->Path.GetText())
        return true;
    if (!network->IsDevicePathUnique(renamed))
        return false;
    if (owner != nullptr) {
        auto* undo = new cCVSDevicePathUndo;
        // Recorded before the rename, while the block still holds the old path that Init saves.
        undo->Init(*owner, *this);
        UndoHistory::Instance().AddRecord(undo);
        UndoHistory::Instance().Commit();
    }
    network->RenameDevice(device_, renamed);
    return true;
}

bool cCVSDeviceBlock::ShowProperties()
{
    const PRSInfo* library = GetDesignLibrary();
    if (device_ == nullptr || library == nullptr)
        return false;
    CDEVDeviceInstance& device = *device_;
    mapwin::cPRPPropPageDevice devicePage(mapwin::DeviceNameCheck(device));
    mapwin::FillDevicePage(devicePage, device);
    mapwin::CPRPPropPageOptions optionsPage(device, &device, *library, mapwin::DeviceOptionDescriptors(device));
    mapwin::CPRPPropPageEventFilter filterPage(device.EventFilter, EventClassTable());
    // Closed by CancelEdit or EndEdit below, except when the device itself has gone.
    device.EventFilter.BeginEdit();
    // A snapshot to compare with after the sheet, which decides whether the device needs a load.
    const std::vector<std::uint16_t> optionsBefore = mapwin::OptionValues(device);
    mapwin::ControlPages pages;
    LoadAttributes(pages);
    // Has to be watching before the sheet opens. Afterwards it is asked first whether the block
    // still exists, because device_ may be read only if it does.
    mapwin::ControlWatch watch({this});
    const bool ok = mapwin::RunObjectPropertySheet(mapwin::kObjectPropertiesCaption, GetPropertyPageMask(), pages,
                                                   {&devicePage, &optionsPage, &filterPage});
    // Deleting the device while its sheet is open takes the block with it (and closing the
    // design takes both): what the sheet holds belongs to neither any more.
    if (watch.Alive().empty() || device_ != &device)
        return false;
    // Ended by a going (the link lost, a design closing once the loops end), both are still
    // here: the filter page's edit, written into the filter as the user went, goes back as on
    // Cancel.
    if (!ok || watch.Lost()) {
        PropertiesCancelled();
        device.EventFilter.CancelEdit();
        return false;
    }
    StoreAttributes(pages);
    // Ports are matched by kind and row, so with an unchanged type all wires stay connected.
    BuildPorts();
    // Both the options and the event filter go to the device with its load.
    const bool filterChanged = device.EventFilter.EndEdit();
    if (mapwin::OptionValues(device) != optionsBefore || filterChanged)
        device.SetNeedsLoad(true);
    device.Description = devicePage.comment;
    if (owner != nullptr)
        owner->OnModified(8);
    // Comes last and its answer is not used: the other changes stand even if the name is refused.
    RenameDevice(devicePage.name);
    return true;
}

// ---------------------------------------------------------------------------------------------

void cCVSDevicePathUndo::Init(diagram::CDiagramModel& model, cCVSDeviceBlock& block)
{
    model_ = &model;
    // The block is remembered by its place in the model and not by pointer, so Undo has to check
    // what stands there now.
    position_ = model.IndexOfItem(&block);
    path_ = block.path;
}

void cCVSDevicePathUndo::Undo()
{
    // An empty place, an item of another kind or a block without a device makes the undo do
    // nothing.
    auto* block = model_ != nullptr ? dynamic_cast<cCVSDeviceBlock*>(model_->ItemAt(position_)) : nullptr;
    if (block == nullptr || block->GetKind() != mapwin::kMapDeviceBlock || block->Device() == nullptr)
        return;
    if (CDEVInfo* network = CDEVInfo::Find(block->Device()->GetRegistry()))
        network->RenameDevice(block->Device(), path_);
}

}  // namespace korvalin::controls
