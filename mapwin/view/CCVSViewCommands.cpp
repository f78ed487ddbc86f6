// The map view's commands: modes, the selection's edits, layout and z-order, links, the control
// commands, the "Map" preferences, and the table that routes every command to its handler.
#include "mapwin/view/CCVSView.h"

#include "diagram/CDiagramModel.h"
#include "document/KorvalinDoc.h"
#include "images/ManagedImages.h"
#include "mapwin/cCVSControl.h"
#include "mapwin/cCVSViewPrefsSecurity.h"
#include "mapwin/linking/MapLinking.h"
#include "mapwin/properties/MapPreferencesPages.h"
#include "mapwin/properties/ObjectPages.h"
#include "mapwin/view/detail/MapViewState.h"
#include "mapwin/view/HandleFile.h"
#include "mapwin/view/MapViewCommands.h"
#include "model/UndoHistory.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "platform/ModalWatch.h"
#include "platform/UiServices.h"
#include "widgets/RenameDialog.h"

#include <algorithm>

namespace korvalin::mapwin {

using detail::InstalledPrinter;

namespace {

constexpr const char* kDeleteDevicesQuestion =
    "Deleting devices will permanently destroy configurations\nand related controls.\nAny information held on the "
    "clipboard will also be deleted.\n\nProceed anyway?";

}  // namespace

namespace {
MapMorpher& InstalledMorpher()
{
    static MapMorpher morpher;
    return morpher;
}
}  // namespace

void SetMapMorpher(MapMorpher morpher) { InstalledMorpher() = std::move(morpher); }

// ------------------------------------------------------------------------------ commands

void CCVSView::ApplyMode(int mode)
{
    container_->SetMode(mode, ScrollPosition());
    InvalidateAll();
    document_.SetModifiedFlag();
}

void CCVSView::OnDesign()
{
    if (!container_)
        return;
    if (MayDesign())
        ApplyMode(page_->IsMapWindow() ? kModeDesign : kModeCopy);
    else if (MayCopyFrom())
        ApplyMode(kModeCopy);
    else if (MayMoveControls())
        ApplyMode(kModeOperate);
}

void CCVSView::OnOperate()
{
    if (container_)
        ApplyMode(kModeOperate);
}

cCVSControl* CCVSView::SelectedObject() const
{
    return container_ ? dynamic_cast<cCVSControl*>(container_->GetSingleSelectedItem()) : nullptr;
}

std::vector<cCVSControl*> CCVSView::SelectedControls() const
{
    std::vector<cCVSControl*> selected;
    if (container_)
        for (diagram::CDiagramItem* item : container_->ItemList())
            if (auto* control = dynamic_cast<cCVSControl*>(item); control && control->selected)
                selected.push_back(control);
    return selected;
}

void CCVSView::DeleteSelection()
{
    platform::WhenLoopsEnd(uikit::WatchKey(*this), [this] { DeleteSelectedNow(); });
}

void CCVSView::DeleteSelectedNow()
{
    if (!container_)
        return;
    // The devices shown by the selected blocks, each once.
    std::vector<CDEVDeviceInstance*> devices;
    CDEVInfo* network = document_.Network();
    for (diagram::CDiagramItem* item : container_->ItemList()) {
        const auto* block = item->selected ? dynamic_cast<const MapDeviceBlock*>(item) : nullptr;
        const CAES24Path* path = block ? block->DevicePath() : nullptr;
        CDEVDeviceInstance* device = path && network ? network->FindDeviceByPath(path->GetText()) : nullptr;
        if (device && std::find(devices.begin(), devices.end(), device) == devices.end())
            devices.push_back(device);
    }
    if (!devices.empty()) {
        if (platform::Ui().MessageBox(kDeleteDevicesQuestion, platform::kMbYesNo | platform::kMbIconQuestion) !=
            platform::MessageBoxResult::Yes)
            return;
        // A copy on the clipboard would paste a block of a device that no longer exists.
        diagram::CDiagramClipboard::Instance().Clear();
        for (diagram::CDiagramItem* item : container_->ItemList())
            if (item->selected && dynamic_cast<const MapDeviceBlock*>(item)) {
                container_->InvalidateItem(item, ScrollPosition());
                item->deletable = 1;
            }
        // Each device's going takes its blocks off every page, this one's included.
        for (CDEVDeviceInstance* device : devices)
            network->DeleteDevice(device);
        document_.SetModifiedFlag();
    }
    container_->DeleteSelection(ScrollPosition());
    UndoHistory::Instance().Clear();
}

void CCVSView::RenameSelectedDevice()
{
    auto* block = dynamic_cast<MapDeviceBlock*>(SelectedObject());
    CDEVInfo* network = document_.Network();
    const CAES24Path* path = block ? block->DevicePath() : nullptr;
    CDEVDeviceInstance* device = path && network ? network->FindDeviceByPath(path->GetText()) : nullptr;
    if (!device || !MayDesign())
        return;
    const std::string current = path->GetDeviceName();
    // The dialog itself asks again while the name is empty. The block and its device may go
    // while it waits (a bus call, a link report): it then closes as by Cancel.
    RenameDialog ask("Enter new name for '" + current + "'", current, static_cast<int>(kLongestDeviceName));
    ask.Hold(dynamic_cast<const cCVSControl*>(block));
    ask.Hold(device);
    if (ask.DoModal() != uikit::kIdOk || ask.Text().empty())
        return;
    const std::string name = ask.Text();
    CAES24Path renamed = *path;
    renamed.SetDeviceName(name);
    if (renamed.GetText() == path->GetText())
        return;
    if (!network->IsDevicePathUnique(renamed)) {
        platform::Ui().MessageBox("Device name is not unique");
        return;
    }
    if (block->RenameDevice(name)) {
        document_.SetModifiedFlag();
        InvalidateAll();
    }
}

void CCVSView::OnCopy()
{
    if (container_ && MayCopyFrom())
        container_->Copy(diagram::CDiagramClipboard::Instance(), ScrollPosition());
}

void CCVSView::OnCut()
{
    // Cutting deletes what a dialog or a load's wait may hold.
    platform::WhenLoopsEnd(uikit::WatchKey(*this), [this] {
        if (container_ && MayDesign())
            container_->Cut(diagram::CDiagramClipboard::Instance(), ScrollPosition());
    });
}

void CCVSView::OnPaste()
{
    if (!container_ || !MayDesign())
        return;
    // Outside Design mode the page takes no object: the user is told why nothing came.
    const diagram::CDiagramClipboard& clipboard = diagram::CDiagramClipboard::Instance();
    if (container_->mode != kModeDesign && clipboard.modelKind == container_->GetModelKind() && !clipboard.items.empty()) {
        platform::Ui().MessageBox("Objects are pasted in Design mode only: choose Design from the page's context menu, "
                                  "then Paste again.",
                                  platform::kMbOk | platform::kMbIconInformation);
        return;
    }
    container_->Paste(diagram::CDiagramClipboard::Instance(), ScrollPosition());
    // A pasted device block whose new device the user did not make shows nothing: it goes.
    for (diagram::CDiagramItem* block : container_->RemoveDeviceBlocksWithoutDevice())
        delete block;
}

void CCVSView::AddCommands()
{
    using namespace view_cmd;
    OnCommand(kDesign, [this] { OnDesign(); });
    OnCommandUpdate(kDesign, [this](uikit::CommandUi& ui) {
        ui.Enable(container_ != nullptr);
        ui.SetCheck(container_ && container_->mode != kModeOperate ? 1 : 0);
    });
    OnCommand(kOperate, [this] { OnOperate(); });
    OnCommandUpdate(kOperate, [this](uikit::CommandUi& ui) {
        ui.Enable(container_ != nullptr);
        ui.SetCheck(container_ && container_->mode == kModeOperate ? 1 : 0);
    });
    for (const ObjectCommand& entry : kObjectCommands) {
        OnCommand(entry.command, [this, id = entry.command] { OnObjectCommand(id); });
        OnCommandUpdate(entry.command, [this](uikit::CommandUi& ui) { ui.Enable(MayDesign()); });
    }
    OnCommand(kImage, [this] { OnPlaceImage(); });
    OnCommandUpdate(kImage, [this](uikit::CommandUi& ui) { ui.Enable(MayDesign()); });
    OnCommand(kDevice, [this] { OnPlaceDevice(); });
    OnCommandUpdate(kDevice, [this](uikit::CommandUi& ui) { ui.Enable(MayDesign()); });
    OnCommand(kAddLine, [] {});
    OnCommandUpdate(kAddLine, [this](uikit::CommandUi& ui) { ui.Enable(MayDesign()); });
    OnCommand(kNothing, [] {});

    // What changes the page's content needs the right to design it.
    auto designing = [this](uikit::CommandUi& ui) { ui.Enable(container_ && MayDesign()); };
    auto onSelected = [this](void (cCVSObjectList::*move)(cCVSControl*)) {
        return [this, move] {
            if (cCVSControl* object = SelectedObject(); object && MayDesign())
                (container_->*move)(object);
        };
    };
    // The program's wiring tool, shared with every diagram: Add Wires starts wires on empty space
    // and on wires, Edit Wires moves and reshapes them.
    OnCommand(kAddWires, [] { diagram::DiagramToolMode() = diagram::kToolAddWires; });
    OnCommand(kEditWires, [] { diagram::DiagramToolMode() = diagram::kToolEditWires; });
    OnCommandUpdate(kAddWires, [this](uikit::CommandUi& ui) {
        ui.Enable(container_ && MayDesign());
        ui.SetCheck(diagram::DiagramToolMode() == diagram::kToolAddWires ? 1 : 0);
    });
    OnCommandUpdate(kEditWires, [this](uikit::CommandUi& ui) {
        ui.Enable(container_ && MayDesign());
        ui.SetCheck(diagram::DiagramToolMode() == diagram::kToolEditWires ? 1 : 0);
    });
    OnCommand(kSendToBack, onSelected(&cCVSObjectList::SendToBack));
    OnCommand(kSendBackOne, onSelected(&cCVSObjectList::SendBackOne));
    OnCommand(kBringToFront, onSelected(&cCVSObjectList::BringToFront));
    OnCommand(kBringForwardOne, onSelected(&cCVSObjectList::BringForwardOne));
    for (uikit::CommandId id : {kSendToBack, kSendBackOne, kBringToFront, kBringForwardOne})
        OnCommandUpdate(id, designing);

    OnCommand(kProperties, [this] {
        if (!container_ || !MayDesign())
            return;
        bool stored = false;
        // While the sheet is open the program's timers run: what they do may delete a shown
        // control with its device, close this map window (the controls stay with the page), or
        // close the design with the page and this view. Then the sheet closes as by Cancel and
        // nothing here is touched again.
        if (cCVSControl* object = SelectedObject()) {
            ControlWatch watch({object}, {uikit::WatchKey(*this)});
            stored = object->ShowProperties();
            if (watch.Lost())
                return;
            container_->InvalidateItem(object, ScrollPosition());
        } else if (container_->CountSelected() > 1) {
            ControlWatch watch(SelectedControls(), {uikit::WatchKey(*this)});
            stored = container_->ShowSelectionProperties();
            if (watch.Lost())
                return;
            InvalidateAll();
        } else {
            return;
        }
        // What OK stored is part of the design, and so is an edit the sheet keeps whichever
        // button closes it (a combo box's renamed state); undo records find their objects by
        // place and state, which what was stored may have changed, so the history goes with it.
        // A sheet cancelled untouched leaves the design, and what the user can undo, as they were.
        if (!stored)
            return;
        document_.SetModifiedFlag();
        UndoHistory::Instance().Clear();
    });
    OnCommandUpdate(kProperties, designing);
    OnCommand(kRenameDevice, [this] { RenameSelectedDevice(); });
    OnCommandUpdate(kRenameDevice, [this](uikit::CommandUi& ui) {
        const auto* block = dynamic_cast<const MapDeviceBlock*>(SelectedObject());
        ui.Enable(block && block->HasDevice() && MayDesign());
    });
    for (uikit::CommandId id : {kDelete, kDeleteDevice}) {
        OnCommand(id, [this] {
            if (MayDesign())
                DeleteSelection();
        });
        OnCommandUpdate(id, designing);
    }
    OnCommand(uikit::cmd::kEditCopy, [this] { OnCopy(); });
    OnCommand(uikit::cmd::kEditCut, [this] { OnCut(); });
    OnCommand(uikit::cmd::kEditPaste, [this] { OnPaste(); });
    OnCommandUpdate(uikit::cmd::kEditCopy, [this](uikit::CommandUi& ui) { ui.Enable(container_ && MayCopyFrom()); });
    OnCommandUpdate(uikit::cmd::kEditCut, designing);
    OnCommandUpdate(uikit::cmd::kEditPaste, designing);
    OnCommand(kCopySettings, [this] {
        if (container_ && MayDesign())
            container_->CopySettings();
    });
    OnCommand(kPasteSettings, [this] {
        if (container_ && MayDesign())
            container_->PasteSettings();
    });
    OnCommandUpdate(kCopySettings, designing);
    OnCommandUpdate(kPasteSettings, designing);

    auto layout = [this](auto step) {
        return [this, step] {
            if (container_ && MayDesign()) {
                step(*container_);
                InvalidateAll();
            }
        };
    };
    OnCommand(kSameHeight, layout([](cCVSObjectList& c) { c.BeginMatchSize(0, 1); }));
    OnCommand(kSameWidth, layout([](cCVSObjectList& c) { c.BeginMatchSize(1, 0); }));
    OnCommand(kSameSize, layout([](cCVSObjectList& c) { c.BeginMatchSize(1, 1); }));
    OnCommand(kAlignTops, layout([](cCVSObjectList& c) { c.AlignTopEdges(); }));
    OnCommand(kAlignLefts, layout([](cCVSObjectList& c) { c.AlignLeftEdges(); }));
    OnCommand(kCloseUpHorizontally, layout([](cCVSObjectList& c) { c.CloseUpHorizontally(); }));
    OnCommand(kCloseUpVertically, layout([](cCVSObjectList& c) { c.CloseUpVertically(); }));
    for (uikit::CommandId id = kSameHeight; id <= kCloseUpVertically; ++id)
        OnCommandUpdate(id, designing);
    OnCommand(kNoDiagonalLines, [this] {
        if (container_ && MayDesign())
            container_->noDiagonalLines = !container_->noDiagonalLines;
    });
    OnCommandUpdate(kNoDiagonalLines, [this](uikit::CommandUi& ui) {
        ui.Enable(container_ && MayDesign());
        ui.SetCheck(container_ && container_->noDiagonalLines ? 1 : 0);
    });
    OnCommandUpdate(kLockedIndicator, [this](uikit::CommandUi& ui) {
        ui.Enable(container_ && container_->mode != kModeDesign);
    });

    // Links change the design as any edit does: only a user who may design the page makes or
    // dissolves them. A new link's records are not the undo history's to replay.
    OnCommand(kCmdLink, [this] {
        if (container_ && MayDesign() && LinkSelectedControls(*container_, &document_))
            UndoHistory::Instance().Clear();
    });
    OnCommand(kCmdUnlink, [this] {
        if (container_ && MayDesign())
            UnlinkSelectedControls(*container_);
    });
    OnCommandUpdate(kCmdLink, designing);
    OnCommandUpdate(kCmdUnlink, designing);
    for (auto [id, action] : {std::pair{uikit::cmd::kFilePrint, PrintAction::Print},
                              std::pair{kPrintPreview, PrintAction::Preview}}) {
        OnCommand(id, [this, action = action] {
            if (container_ && InstalledPrinter())
                InstalledPrinter()(*this, action);
        });
        OnCommandUpdate(id, [this](uikit::CommandUi& ui) { ui.Enable(container_ && InstalledPrinter()); });
    }
    for (uikit::CommandId id : {kAddState, kDeleteState, kStoreState, kRecallState, kCapture}) {
        OnCommand(id, [this, id] {
            cCVSControl* object = SelectedObject();
            if (object == nullptr)
                return;
            // A command may ask a name in a dialog, while which the control or the design may go.
            platform::ModalWatch watch({object, uikit::WatchKey(*this), uikit::WatchKey(document_)});
            if (object->OnControlCommand(static_cast<int>(id)) && !watch.Lost())
                document_.SetModifiedFlag();
        });
        OnCommandUpdate(id, [this, id](uikit::CommandUi& ui) {
            bool enabled = false;
            cCVSControl* object = SelectedObject();
            ui.Enable(object && object->UpdateControlCommand(static_cast<int>(id), enabled) && enabled);
        });
    }
    OnCommand(kControlPanel, [this] {
        if (CDEVDeviceInstance* device = document_.Network() ? document_.Network()->GetSelectedDevice() : nullptr)
            document_.OpenControlPanel(*device, 0);
    });
    OnCommandUpdate(kControlPanel, [](uikit::CommandUi& ui) { ui.Enable(true); });
    OnCommand(kCmdConvertDevice, [this] {
        CDEVInfo* network = document_.Network();
        if (network && MayDesign() && network->ConvertDeviceType(network->GetSelectedDevice())) {
            document_.SetModifiedFlag();
            InvalidateAll();
        }
    });
    OnCommandUpdate(kCmdConvertDevice, designing);
    OnCommand(kCmdMorph, [this] {
        const MapMorpher& morpher = InstalledMorpher();
        if (container_ && MayDesign() && morpher.morph && morpher.morph(*container_, ScrollPosition()))
            document_.SetModifiedFlag();
    });
    OnCommandUpdate(kCmdMorph, [this](uikit::CommandUi& ui) {
        const MapMorpher& morpher = InstalledMorpher();
        ui.Enable(container_ && MayDesign() && morpher.canMorph && morpher.canMorph(*container_));
    });
    OnCommand(kCmdMapPreferences, [this] { OnMapPreferences(); });
    OnCommandUpdate(kCmdMapPreferences, designing);
    OnCommand(kExportMetafile, [this] { OnExportMetafile(); });
    OnCommandUpdate(kExportMetafile, [this](uikit::CommandUi& ui) { ui.Enable(container_ != nullptr); });
    OnCommand(kExportHandleFile, [this] { ExportHandleFile(document_); });
    OnCommandUpdate(kExportHandleFile, [](uikit::CommandUi& ui) { ui.Enable(true); });
}

namespace {
/// The page's background image as the "Map" page chooses it.
class PageBackground : public MapBackground {
public:
    explicit PageBackground(CCVSDataSet& page) : page_(page) {}
    CCOMManagedResource* BackgroundImage() const override
    {
        return dynamic_cast<CCOMManagedResource*>(page_.BackgroundImage());
    }
    void SetBackgroundImage(CCOMManagedResource* image) override { page_.SetBackgroundImage(image); }

private:
    CCVSDataSet& page_;
};
}  // namespace

void CCVSView::OnMapPreferences()
{
    if (!page_ || !container_ || !MayDesign())
        return;
    PageBackground background(*page_);
    cCVSViewPrefsMap map;
    map.dataSet = &background;
    map.backgroundColour = page_->BackgroundColour;
    map.solidColour = page_->SolidColour;
    map.image = page_->ImageFlag;
    map.displayGrid = container_->savedShowGrid;
    map.gridSpacing = container_->gridX;
    map.displayEvery = container_->dotX;
    map.snapToGrid = container_->snapToGrid;
    map.showTitleBlock = page_->ShowTitleBlock;
    MapSecurityLevels levels{page_->designLevel, page_->CopyLevel, page_->MoveLevel, page_->viewLevel};
    // The map window (or the design) may close while the sheet waits: it then closes as by
    // Cancel, its OK applies nothing, and the page and this view are not touched.
    platform::ModalWatch watch({uikit::WatchKey(*this)});
    if (!RunMapWindowPreferences(levels, &map) || watch.Lost())
        return;
    const bool newSpacing = map.gridSpacing != container_->gridX || map.gridSpacing != container_->gridY;
    container_->gridX = container_->gridY = map.gridSpacing;
    container_->dotX = container_->dotY = map.displayEvery;
    container_->savedShowGrid = container_->showGrid = map.displayGrid;
    container_->snapToGrid = map.snapToGrid;
    page_->BackgroundColour = map.backgroundColour;
    page_->SolidColour = map.solidColour;
    page_->ImageFlag = map.image;
    page_->ShowTitleBlock = map.showTitleBlock;
    page_->designLevel = levels.design;
    page_->CopyLevel = levels.copyFrom;
    page_->MoveLevel = levels.moveControls;
    page_->viewLevel = levels.view;
    if (newSpacing)
        container_->SnapItemsToGrid();
    document_.SetModifiedFlag();
    InvalidateAll();
}

}  // namespace korvalin::mapwin
