// The commands of the layout view: its tools and flags, the clipboard, and the commands that
// create, change or remove elements and the processing objects behind them.
#include "cfgedit/window/CCFGDeviceLayoutView.h"

#include "widgets/RenameDialog.h"
#include "cfgedit/elements/CCFGTextObject.h"
#include "cfgedit/layout/CCFGLayoutModel.h"
#include "cfgedit/window/CCFGDeviceControlView.h"
#include "cfgedit/window/ConfigWindowServices.h"
#include "cfgedit/window/GridPreferencesDialog.h"
#include "classlib/ClassDescriptor.h"
#include "classlib/PRSInfo.h"
#include "mapwin/properties/MapPreferencesPages.h"
#include "mapwin/properties/ObjectPages.h"
#include "mapwin/properties/cPRPPropSheet.h"
#include "config/ConfigurationInstance.h"
#include "diagram/DiagramConstants.h"
#include "diagram/DiagramUndo.h"
#include "model/UndoHistory.h"
#include "network/DeviceInstance.h"
#include "platform/UiServices.h"
#include "uikit/CommonDialogs.h"
#include "uikit/Dialog.h"

#include <bit>
#include <fstream>
#include <sstream>

namespace korvalin::cfgwin {

using namespace layout_cmd;
using diagram::CDiagramItem;
using uikit::CommandUi;

// Asks through the installed service when there is one, else through RenameDialog. None means the
// dialog was closed without OK, so callers test the optional itself and not for an empty text.
std::optional<std::string> AskName(const std::string& prompt, const std::string& initial)
{
    if (Services().askName)
        return Services().askName(prompt, initial);
    RenameDialog dialog(prompt, initial.empty() ? std::nullopt : std::optional<std::string>(initial));
    if (dialog.DoModal() != uikit::kIdOk)
        return std::nullopt;
    return dialog.Text();
}

namespace {

/// The whole file, or none when it cannot be opened.
std::optional<std::string> ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void Tell(const std::string& text) { platform::Ui().MessageBox(text, platform::kMbOk); }

void GoOffline() { CDEVDeviceInstance::GoOffline(); }

/// "Object Properties" of a box's processing object: its options, and its coefficients when it
/// has any (the page shows them; they change through Import coefficients). True on OK.
bool ObjectProperties(CCFGObjectBox& box)
{
    if (Services().objectProperties)
        return Services().objectProperties(box);
    CDEVProcessingObjectInstance& object = *box.GetObject();
    const PRSInfo* library = GetDesignLibrary();
    if (!library)
        return false;
    std::vector<const OptionDescriptorRecord*> options;
    for (OptionDescriptorRecord* option : object.CollectOptionDescriptors())
        options.push_back(option);
    mapwin::cPRPPropSheet sheet;
    mapwin::CPRPPropPageOptions optionsPage(object, nullptr, *library, options);
    sheet.AddPage(optionsPage);
    // The object keeps each coefficient as the bit pattern of a 32-bit float, so 0x3F800000
    // becomes 1.0. The page gets this local copy, not the object's own values.
    std::vector<float> coefficients;
    for (std::uint32_t bits : object.Coefficients)
        coefficients.push_back(std::bit_cast<float>(bits));
    // The page gets a pointer into the vector, so the vector is filled before this line and not
    // resized after it; it outlives the sheet's modal run. With no coefficients the page is built
    // but not added.
    mapwin::CCoefficientsPage coefficientsPage(static_cast<std::int32_t>(coefficients.size()), coefficients.data());
    if (!coefficients.empty())
        sheet.AddPage(coefficientsPage);
    return sheet.DoModal() == uikit::kIdOk;
}

// True when the box has an object whose class offers at least one option. A missing object or
// class counts as no options; ObjectProperties dereferences the object, so OnProperties asks this
// first.
bool HasOptions(const CCFGObjectBox& box)
{
    const CDEVProcessingObjectInstance* object = box.GetObject();
    return object && object->GetClass() && object->GetClass()->GetOptionCount() > 0;
}

}  // namespace

// The selected box when exactly one item is selected and it is a box, else null; also null without
// a layout. Selected wires are counted separately and do not matter here. The kind is compared
// before the static_cast, which checks nothing itself.
CCFGObjectBox* CCFGDeviceLayoutView::SingleBox() const
{
    if (!model_ || model_->CountSelectedItems() != 1)
        return nullptr;
    CDiagramItem* item = model_->GetSingleSelectedItem();
    return item && item->GetKind() == CCFGObjectBox::kKind ? static_cast<CCFGObjectBox*>(item) : nullptr;
}

// Registers the command handlers and, for many commands, an update handler that sets the enabled
// and checked state. The lambdas read the view and model when they run, so one registration serves
// whatever layout the view holds then.
void CCFGDeviceLayoutView::AddCommands()
{
    // Every command does nothing without a layout; a disabled item stays disabled without one.
    auto with = [this](auto action) {
        // `action` is copied into the handler, which outlives this function; model_ is tested at
        // each call and not at registration.
        return [this, action] {
            if (model_)
                action();
        };
    };
    auto offset = [this] { return ScrollPosition(); };

    OnCommand(kAddWires, with([] { diagram::DiagramToolMode() = diagram::kToolAddWires; }));
    OnCommand(kEditWires, with([] { diagram::DiagramToolMode() = diagram::kToolEditWires; }));
    for (auto [id, tool] : {std::pair{kAddWires, diagram::kToolAddWires}, std::pair{kEditWires, diagram::kToolEditWires}})
        OnCommandUpdate(id, [this, tool = tool](CommandUi& ui) {
            ui.Enable(model_ && !model_->readOnly);
            ui.SetCheck(diagram::DiagramToolMode() == tool ? 1 : 0);
        });
    // The model's design mode is set while the elements may move: "locked" is its absence.
    OnCommand(kLockObjects, with([this] { model_->designMode = model_->designMode ? 0 : 1; }));
    OnCommandUpdate(kLockObjects, [this](CommandUi& ui) {
        ui.Enable(model_ != nullptr);
        ui.SetCheck(model_ && !model_->designMode ? 1 : 0);
    });
    OnCommand(kGridOnOff, with([this] {
                  model_->snapToGrid = model_->snapToGrid ? 0 : 1;
                  InvalidateAll();
              }));
    OnCommandUpdate(kGridOnOff, [this](CommandUi& ui) {
        ui.Enable(model_ != nullptr);
        ui.SetCheck(model_ && model_->snapToGrid ? 1 : 0);
    });
    OnCommand(kNoDiagonalLines, with([this] { model_->noDiagonalLines = model_->noDiagonalLines ? 0 : 1; }));
    OnCommandUpdate(kNoDiagonalLines, [this](CommandUi& ui) {
        ui.Enable(model_ && !model_->readOnly);
        ui.SetCheck(model_ && model_->noDiagonalLines ? 1 : 0);
    });

    auto& clipboard = diagram::CDiagramClipboard::Instance();
    OnCommand(kCopy, with([this, &clipboard, offset] { model_->Copy(clipboard, offset()); }));
    OnGoingCommand(kCut, with([this, &clipboard, offset] { model_->Cut(clipboard, offset()); }));
    OnCommand(kPaste, with([this, &clipboard, offset] { model_->Paste(clipboard, offset()); }));
    for (uikit::CommandId id : {kCopy, kCut})
        OnCommandUpdate(id, [this](CommandUi& ui) {
            ui.Enable(model_ && model_->CountSelectedItems() + model_->CountSelectedWires() > 0);
        });
    OnCommandUpdate(kPaste, [this, &clipboard](CommandUi& ui) {
        ui.Enable(model_ && !(clipboard.items.empty() && clipboard.wires.empty()));
    });

    OnCommand(kPreferences, with([this] { OnGridPreferences(); }));
    // A command routed without its update asked first finds no printing where none is installed.
    OnCommand(kPrint, with([this] {
                  if (Services().print)
                      Services().print(*this, false);
              }));
    OnCommand(kPrintPreview, with([this] {
                  if (Services().print)
                      Services().print(*this, true);
              }));
    for (uikit::CommandId id : {kPrint, kPrintPreview})
        OnCommandUpdate(id, [](CommandUi& ui) { ui.Enable(static_cast<bool>(Services().print)); });

    OnCommand(kTextObject, with([] {
                  SetPendingElement(Services().newTextElement ? Services().newTextElement() : new CCFGTextObject);
              }));
    OnCommand(kImage, with([] {
                  if (Services().newImageElement)
                      if (CDiagramItem* image = Services().newImageElement())
                          SetPendingElement(image);
              }));
    OnCommandUpdate(kTextObject, [this](CommandUi& ui) { ui.Enable(model_ && !model_->readOnly); });
    OnCommandUpdate(kImage, [this](CommandUi& ui) {
        ui.Enable(model_ && !model_->readOnly && Services().newImageElement);
    });

    OnCommand(kSendToBack, with([this] { OnZOrder(ZOrder::ToBack); }));
    OnCommand(kSendBackOne, with([this] { OnZOrder(ZOrder::BackOne); }));
    OnCommand(kBringToFront, with([this] { OnZOrder(ZOrder::ToFront); }));
    OnCommand(kBringForwardOne, with([this] { OnZOrder(ZOrder::ForwardOne); }));
    OnCommand(kProperties, with([this] { OnProperties(); }));
    OnCommandUpdate(kProperties, [this](CommandUi& ui) {
        if (!model_) {
            ui.Enable(false);
            return;
        }
        // A single box is judged by its options alone: coefficients without options leave the
        // command disabled, as OnProperties would refuse too.
        if (CCFGObjectBox* box = SingleBox()) {
            ui.Enable(HasOptions(*box));
            return;
        }
        // An empty selection starts as false, and one selected element of another kind turns the
        // whole selection down: two texts and an image enable the command, a text with a box does
        // not.
        bool all = model_->CountSelectedItems() > 0;
        for (CDiagramItem* item : model_->ItemList())
            if (item->selected && !CCFGLayoutModel::IsTextOrImage(item))
                all = false;
        ui.Enable(all);
    });
    OnCommand(kInputsOnLeft, with([this] { OnInputsOnLeft(); }));
    OnCommand(kShowName, with([this] { OnShowName(); }));
    OnCommand(kRename, with([this] { OnRename(); }));
    OnCommand(kExport, with([this] { OnExport(); }));
    // One handler serves five commands. All need a single box; Rename and Export also need a
    // device window, Import coefficients an object with at least one coefficient. Check marks are
    // set only while a single box is selected.
    for (uikit::CommandId id : {kInputsOnLeft, kShowName, kRename, kExport, kImportCoefficients})
        OnCommandUpdate(id, [this, id](CommandUi& ui) {
            CCFGObjectBox* box = SingleBox();
            bool on = box != nullptr;
            if (id == kRename || id == kExport)
                on = on && IsDeviceWindow();
            if (id == kImportCoefficients)
                on = on && box->GetObject() && !box->GetObject()->Coefficients.empty();
            ui.Enable(on);
            if (box && id == kInputsOnLeft)
                ui.SetCheck(box->InputsOnLeft ? 1 : 0);
            if (box && id == kShowName)
                ui.SetCheck(box->ShowName ? 1 : 0);
            if (box && id == kExport)
                ui.SetCheck(box->GetObject() && box->GetObject()->ExportFlag ? 1 : 0);
        });
    OnGoingCommand(kDelete, with([this] { OnDelete(); }));
    OnCommandUpdate(kDelete, [](CommandUi& ui) { ui.Enable(true); });
    OnCommand(kNewInput, with([this] { OnNewPin(true); }));
    OnCommand(kNewOutput, with([this] { OnNewPin(false); }));
    for (uikit::CommandId id : {kNewInput, kNewOutput})
        OnCommandUpdate(id, [this](CommandUi& ui) { ui.Enable(model_ && !model_->readOnly); });
    OnCommand(kCopySettings, with([this] { CopySettings(*model_); }));
    OnCommand(kPasteSettings, with([this, offset] {
                  PasteSettings(*model_);
                  model_->TidyConnections(offset());
                  InvalidateAll();
                  RestartResourceCheck();
                  GoOffline();
              }));
    OnCommand(kPasteControlValues, with([this] { PasteControlValues(*model_); }));
    OnCommand(kLocate, with([this] { OnLocate(); }));
    OnCommand(kImportCoefficients, with([this] { OnImportCoefficients(); }));
    OnCommand(kRemoveSegment, [] {});
}

// Removes the selection, after a question when it holds processing objects. Declining leaves the
// layout and the undo history untouched. Past the question the removal runs in two parts, first
// item by item, then through DeleteSelection, and the undo history is cleared.
void CCFGDeviceLayoutView::OnDelete()
{
    // The model's design mode is clear while the elements are locked.
    if (!model_ || !model_->designMode)
        return;
    const gfx::Point offset = ScrollPosition();
    int boxes = 0;
    for (CDiagramItem* item : model_->ItemList())
        if (item->selected && item->GetKind() == CCFGObjectBox::kKind)
            ++boxes;
    if (boxes > 0) {
        const char* question = boxes == 1 ? "Deleting a processing object cannot be undone. Continue anyway?"
                                          : "Deleting processing objects cannot be undone. Continue anyway?";
        if (platform::Ui().MessageBox(question, platform::kMbYesNo | platform::kMbIconQuestion) !=
            platform::MessageBoxResult::Yes)
            return;
    }
    {
        platform::WaitCursor wait;
        // A device window removes its selected boxes with their objects, a macro window every
        // selected element; neither can come back by undo.
        const bool deviceWindow = IsDeviceWindow();
        // RemoveItem changes the list being walked, so the walk stops after each removal and
        // starts anew. With three matching items the outer loop runs four times, the last finding
        // nothing and ending it.
        for (bool removed = true; removed;) {
            removed = false;
            for (CDiagramItem* item : model_->ItemList()) {
                if (!item->selected || (deviceWindow && item->GetKind() != CCFGObjectBox::kKind))
                    continue;
                item->deletable = 1;
                model_->RemoveItem(item, offset);
                removed = true;
                break;
            }
        }
        // Takes what the loop passed over, such as selected texts in a device window and selected
        // wires.
        model_->DeleteSelection(offset);
    }
    UndoHistory::Instance().Clear();
}

// Moves the one selected element in the drawing order; list positions run from 1 to the item
// count. The target is clamped into that range, so in a list of five an element at 5 with a target
// of 6 gets 5, its own place, and nothing is recorded.
void CCFGDeviceLayoutView::OnZOrder(ZOrder order)
{
    if (!model_ || model_->CountSelectedItems() != 1)
        return;
    CDiagramItem* item = model_->GetSingleSelectedItem();
    const int count = static_cast<int>(model_->ItemList().size());
    const int position = model_->IndexOfItem(item);
    const int target = std::clamp(ZOrderTarget(order, position, count), 1, count);
    // An element already at the head or the tail stays put; a step that undoes nothing would use
    // up the user's next Undo, which then would not reach the last real edit.
    if (target == position)
        return;
    // Recorded before the list changes, with both the old and the new position, and committed at
    // once so that the move is one undo step.
    diagram::RecordZOrder(model_, position, target);
    diagram::CommitUndo();
    model_->DetachItem(item);
    model_->InsertItemAt(target, item);
    model_->InvalidateSelection(ScrollPosition(), 0);
}

// Asks for a name, checks it and makes a port block with that one pin the pending element.
// Cancelling keeps an earlier pending element; any confirmed name drops it, even one that is then
// refused.
void CCFGDeviceLayoutView::OnNewPin(bool input)
{
    const std::optional<std::string> name = AskName(input ? "Enter Name For New Input" : "Enter Name For New Output");
    if (!name)
        return;
    SetPendingElement(nullptr);
    bool taken = false;
    // Input and output blocks are searched alike, so a new output's name counts as taken when an
    // input already has it.
    for (CDiagramItem* item : model_->ItemList())
        if (IsPortBlock(item) && static_cast<CCFGPortBlock*>(item)->HasPinNamed(*name))
            taken = true;
    if (const std::optional<std::string> problem = PinNameProblem(*name, taken)) {
        Tell(*problem);
        return;
    }
    // Both arms are cast to the base class because the conditional operator needs one common type.
    // The block starts 50 by 20 at the origin and with an empty name; its pin gets the typed one.
    CCFGPortBlock* block = input ? static_cast<CCFGPortBlock*>(new CCFGInputBlock("", {0, 0, 50, 20}))
                                 : static_cast<CCFGPortBlock*>(new CCFGOutputBlock("", {0, 0, 50, 20}));
    block->AddPin(*name);
    block->deletable = 1;
    SetPendingElement(block);
}

// Flips the side of the inputs and brings the wires along. The pins are rebuilt before the wire
// ends move, so that the ends follow the new places. The box is invalidated before and after,
// covering its old look and its new one.
void CCFGDeviceLayoutView::OnInputsOnLeft()
{
    CCFGObjectBox* box = SingleBox();
    if (!box)
        return;
    const gfx::Point offset = ScrollPosition();
    model_->InvalidateItem(box, offset);
    box->InputsOnLeft = box->InputsOnLeft ? 0 : 1;
    box->RebuildPins();
    box->SetRect(box->ItemRect());
    model_->MoveWireEndsWithItem(box, offset);
    model_->InvalidateItem(box, offset);
}

void CCFGDeviceLayoutView::OnShowName()
{
    CCFGObjectBox* box = SingleBox();
    if (!box)
        return;
    model_->InvalidateItem(box, ScrollPosition());
    box->ShowName = box->ShowName ? 0 : 1;
    model_->InvalidateItem(box, ScrollPosition());
}

// Renames the processing object behind the single selected box. The tests repeat those of the
// command's update, because a command can arrive without its update asked first. The dialog starts
// from DisplayName(), while the answer is stored in Label.
void CCFGDeviceLayoutView::OnRename()
{
    CCFGObjectBox* box = SingleBox();
    if (!box || !box->GetObject() || !IsDeviceWindow())
        return;
    model_->InvalidateItem(box, ScrollPosition());
    const std::string initial = box->DisplayName();
    const std::optional<std::string> name =
        Services().askObjectName ? Services().askObjectName(initial) : AskName("Rename", initial);
    if (!name)
        return;
    box->GetObject()->Label = *name;
    // A rename also turns on the name's display and the export flag, whatever they were before.
    box->ShowName = 1;
    box->GetObject()->ExportFlag = true;
    model_->InvalidateItem(box, ScrollPosition());
}

void CCFGDeviceLayoutView::OnExport()
{
    CCFGObjectBox* box = SingleBox();
    if (box && box->GetObject())
        box->GetObject()->ExportFlag = !box->GetObject()->ExportFlag;
}

void CCFGDeviceLayoutView::OnLocate()
{
    const std::optional<std::string> text = AskName("Enter object to find");
    if (!text)
        return;
    if (!model_->LocateObject(*text))
        Tell("Object not found");
    InvalidateAll();
}

// Replaces the coefficients of the selected box's object with numbers from a file the user picks.
// Cancelling leaves the object as it was. Warnings do not stop the import: they are shown after
// the values are stored.
void CCFGDeviceLayoutView::OnImportCoefficients()
{
    CCFGObjectBox* box = SingleBox();
    CDEVProcessingObjectInstance* object = box ? box->GetObject() : nullptr;
    if (!object)
        return;
    uikit::FileDialogRequest request;
    request.open = true;
    request.initialPath = "*.csv";
    request.filter = "Comma separated values (*.csv)|*.csv|DAT files (*.dat)|*.dat|All Files (*.*)|*.*||";
    const std::optional<std::string> path = uikit::Common().AskFile(request);
    if (!path)
        return;
    // A file that cannot be opened changes nothing.
    const std::optional<std::string> text = ReadWholeFile(*path);
    if (!text)
        return;
    // ReadCoefficients must return no more values than the size passed here, because the loop uses
    // their index on the object's array. Fewer are accepted: three values for five coefficients
    // replace the first three and leave the last two.
    const CoefficientImport read = ReadCoefficients(*text, IsDatFile(*path), object->Coefficients.size());
    // Stores the float's bit pattern, the reverse of the cast in ObjectProperties: 1.0 becomes
    // 0x3F800000.
    for (std::size_t i = 0; i < read.values.size(); ++i)
        object->Coefficients[i] = std::bit_cast<std::uint32_t>(read.values[i]);
    for (const std::string& warning : read.warnings)
        platform::Ui().MessageBox(warning, platform::kMbOk | platform::kMbIconWarning);
    if (CDEVConfigurationInstance* configuration = Configuration())
        configuration->InvalidateImages();
}

// Runs the preferences dialog on the layout's grid settings; only OK writes them back. The dialog
// has one number for both axes, so it starts from the X values, and OK gives X and Y the same
// number.
void CCFGDeviceLayoutView::OnGridPreferences()
{
    GridPreferencesDialog dialog;
    dialog.snapToGrid = model_->snapToGrid != 0;
    dialog.displayGrid = model_->showGrid != 0;
    dialog.spacing = model_->gridX;
    dialog.displayEvery = model_->dotX;
    if (dialog.DoModal() != uikit::kIdOk)
        return;
    model_->snapToGrid = dialog.snapToGrid ? 1 : 0;
    model_->showGrid = dialog.displayGrid ? 1 : 0;
    model_->gridX = model_->gridY = dialog.spacing;
    model_->dotX = model_->dotY = dialog.displayEvery;
    // Runs after the new spacing is stored, so that elements snap to the new grid and not the old
    // one.
    model_->SnapAllToGrid();
    InvalidateAll();
}

// Opens the properties of the selection: a single box shows its object's options, texts and images
// their shared pages. A cancelled sheet for a box returns early and keeps the undo history; every
// path that reaches the end clears it.
void CCFGDeviceLayoutView::OnProperties()
{
    if (CCFGObjectBox* box = SingleBox()) {
        // The options and coefficients pages of a processing object are opened by the
        // object's property sheet; a class without options has none to show.
        if (!HasOptions(*box) || !ObjectProperties(*box))
            return;
        // Changed options can change the pins, so they are rebuilt first, then the rectangle is
        // set again, and only then are the wires tidied against the result.
        box->RebuildPins();
        box->SetRect(box->ItemRect());
        model_->TidyConnections(ScrollPosition());
        InvalidateAll();
        if (CDEVDeviceInstance* device = Device())
            device->InvalidateImages();
        RestartResourceCheck();
        GoOffline();
    } else {
        // Texts and images share their pages; a selection holding anything else has none.
        std::vector<CCFGBorderedElement*> elements;
        for (CDiagramItem* item : model_->ItemList()) {
            if (!item->selected)
                continue;
            // Stops at the first selected element of another kind, before a dialog opens, so a
            // mixed selection changes nothing.
            if (!CCFGLayoutModel::IsTextOrImage(item))
                return;
            if (auto* element = dynamic_cast<CCFGBorderedElement*>(item))
                elements.push_back(element);
        }
        if (elements.empty())
            return;
        if (Services().elementProperties)
            Services().elementProperties(*this);
        else
            ShowElementProperties(elements);
        InvalidateAll();
    }
    UndoHistory::Instance().Clear();
}

}  // namespace korvalin::cfgwin
