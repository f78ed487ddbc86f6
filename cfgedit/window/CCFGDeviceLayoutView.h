#pragma once

#include "cfgedit/window/ConfigWindowRules.h"
#include "uikit/ScrollView.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace korvalin {
class CCFGLayoutModel;
class CCFGObjectBox;
class CCOMManagedContinuous;
class CCFGTextObject;
class CDEVDeviceInstance;
class CDEVConfigurationInstance;
namespace diagram {
class CDiagramItem;
}
namespace mapwin {
struct PrintTiling;
}
}  // namespace korvalin

namespace korvalin::cfgwin {

class CCFGDeviceControlView;
class CCFGProcessingObjectsView;
class ControlPanelOpener;

/// The layout view's commands.
namespace layout_cmd {
inline constexpr uikit::CommandId kAddWires = 32814;
inline constexpr uikit::CommandId kEditWires = 32815;
inline constexpr uikit::CommandId kLockObjects = 32813;
inline constexpr uikit::CommandId kGridOnOff = 32812;
inline constexpr uikit::CommandId kNoDiagonalLines = 32816;
inline constexpr uikit::CommandId kCopy = 57634;
inline constexpr uikit::CommandId kCut = 57635;
inline constexpr uikit::CommandId kPaste = 57637;
inline constexpr uikit::CommandId kPreferences = 32787;
inline constexpr uikit::CommandId kPrint = 57607;
inline constexpr uikit::CommandId kPrintPreview = 57609;
inline constexpr uikit::CommandId kTextObject = 32777;
inline constexpr uikit::CommandId kImage = 32773;
inline constexpr uikit::CommandId kSendToBack = 32800;
inline constexpr uikit::CommandId kSendBackOne = 32801;
inline constexpr uikit::CommandId kBringToFront = 32802;
inline constexpr uikit::CommandId kBringForwardOne = 32803;
inline constexpr uikit::CommandId kProperties = 32819;
inline constexpr uikit::CommandId kInputsOnLeft = 32824;
inline constexpr uikit::CommandId kShowName = 32829;
inline constexpr uikit::CommandId kRename = 32830;
inline constexpr uikit::CommandId kExport = 32958;
inline constexpr uikit::CommandId kDelete = 32828;
inline constexpr uikit::CommandId kNewInput = 207;
inline constexpr uikit::CommandId kNewOutput = 206;
inline constexpr uikit::CommandId kCopySettings = 32886;
inline constexpr uikit::CommandId kPasteSettings = 32887;
inline constexpr uikit::CommandId kPasteControlValues = 32939;
inline constexpr uikit::CommandId kLocate = 32940;
inline constexpr uikit::CommandId kImportCoefficients = 32943;
inline constexpr uikit::CommandId kRemoveSegment = 32902;
/// The layout commands the side panes hand on to the layout view, with their update rules.
inline constexpr uikit::CommandId kForwarded[] = {kAddWires, kEditWires,   kLockObjects, kNoDiagonalLines,
                                                 kGridOnOff, kCopy,        kCut,         kPaste,
                                                 kPreferences, kPrint,     kPrintPreview, kTextObject,
                                                 kImage,     kNewInput,    kNewOutput};
}  // namespace layout_cmd

/// Cursors of the layout view (resource ids).
inline constexpr int kCursorPlaceElement = 163;
/// A selection dragged over another layout view (which takes a copy) or over another window.
inline constexpr int kCursorDropCopy = 105;
inline constexpr int kCursorNoDrop = 162;
inline constexpr int kCursorAfterEscape = 104;

/// The cursors of dynamic metering: a probe waiting for its first level, and the level
/// cursors for level index 0 to 10.
inline constexpr int kCursorProbeWaiting = 356;
inline constexpr int kLevelCursors[11] = {345, 355, 346, 347, 348, 349, 350, 351, 352, 353, 354};
/// The device message that moves a device's probe point to a wire's signal.
inline constexpr std::uint16_t kMessageProbePoint = 65;

/// The one-shot timer of the resource check and the periodic one of dynamic metering.
inline constexpr int kResourceCheckTimer = 1;
inline constexpr int kMeteringTimer = 10;
inline constexpr int kMeteringPeriodMs = 200;

/// @brief The canvas of a configuration window: shows the layout of the configuration the
/// control pane chose, hands the mouse and keys to it, places new elements and dropped
/// processing-object classes, carries the layout commands and the context menu, prints over
/// as many pages as the layout needs and keeps the background resource check of the
/// configuration up to date. The layout belongs to its configuration, never to the view.
class CCFGDeviceLayoutView : public uikit::ScrollView {
public:
    CCFGDeviceLayoutView();
    ~CCFGDeviceLayoutView() override;
    CCFGDeviceLayoutView(const CCFGDeviceLayoutView&) = delete;
    CCFGDeviceLayoutView& operator=(const CCFGDeviceLayoutView&) = delete;

    /// The frame hands over the other panes once all three exist.
    void SetPanes(CCFGDeviceControlView* control, CCFGProcessingObjectsView* objects);

    CCFGLayoutModel* Model() const { return model_; }
    /// What opens the control panels a double click asks for (not owned; null: none opens).
    void SetControlPanelOpener(ControlPanelOpener* panels) { panels_ = panels; }
    /// Where the boxes measure their texts: the window's own fonts (not owned; null: a
    /// context without a screen, which measures alike everywhere).
    void SetMeasuringContext(gfx::DeviceContext* dc) { measuring_ = dc; }
    /// Shows `model` (null: nothing): the old layout lets go of the view, the new one binds
    /// and attaches it, and the view repaints.
    void ShowModel(CCFGLayoutModel* model);

    void OnInitialUpdate() override;
    void OnDraw(gfx::DeviceContext& dc) override;
    void OnLButtonDown(unsigned flags, gfx::Point p) override;
    void OnLButtonUp(unsigned flags, gfx::Point p) override;
    void OnLButtonDblClk(unsigned flags, gfx::Point p) override;
    void OnMouseMove(unsigned flags, gfx::Point p) override;
    void OnRButtonDown(unsigned flags, gfx::Point p) override;
    bool OnKeyDown(int key, unsigned modifiers) override;
    void OnKeyUp(int key, unsigned modifiers) override;
    void OnTimer(int id) override;
    void OnActivateView(bool active) override;

    /// A class released over the view at a client point: a new processing object of that class
    /// in the shown configuration, its box where it was dropped, as one undo step.
    void DropProcessingObject(std::uint32_t classId, gfx::Point client);
    /// Takes a cut box's processing object out of the shown configuration.
    void RemoveProcessingObject(CCFGObjectBox& box);
    /// After a change: the first call checks at once, later ones restart the one-shot timer and
    /// show the gauge as updating until the result comes.
    void RestartResourceCheck();
    /// Cleared by windows whose layout is no device's (the macro window).
    bool resourceCheckAllowed = true;

    /// The other layout view whose window shows a screen point, or null: a selection released
    /// there is copied into it.
    CCFGDeviceLayoutView* OtherViewAt(gfx::Point screen) const;

    /// The device measured the probe's signal: its law position (0 to 100) picks the level
    /// cursor shown while the pointer rests on the wire.
    void ShowProbeLevel(double position) { levelIndex_ = LevelIndex(position); }
    /// -1 while a new probe point waits for its first level, else 0 to 10.
    int ProbeLevelIndex() const { return levelIndex_; }
    /// The shown device's `ProbeMeterValue` (its level value), held while the view shows one
    /// of the device's layouts; null otherwise.
    const CCOMManagedContinuous* ProbeMeterValue() const { return probeMeter_; }

    /// The element the next left click places (Text Object, Image, INPUT, OUTPUT); shared by
    /// every layout view. Taking a new one deletes the old one. Only tests call it.
    static diagram::CDiagramItem* PendingElement();
    static void SetPendingElement(diagram::CDiagramItem* element);

    /// Opens the in-place edit of a text element of the shown layout over the element; the
    /// text typed there becomes the element's when the edit ends (the first one sizing a new
    /// element to it). Nothing happens without a window to edit in.
    void BeginTextEdit(CCFGTextObject& text);

    /// The printer pages of the layout: tiles of the printable size at 100 layout units per
    /// inch over the layout's extent. None without a usable printer.
    std::optional<mapwin::PrintTiling> PreparePrinting(gfx::Size printablePixels, gfx::Size dotsPerInch) const;
    /// Draws printer page `page` (1-based) on a printing context of `printablePixels`.
    void PrintPage(gfx::DeviceContext& dc, const mapwin::PrintTiling& tiling, int page, gfx::Size printablePixels);

    /// The sub-menu a right click at a client point would show, after the selection took in
    /// what lies there (the context menu's choice without tracking it).
    ContextMenu PrepareContextMenu(gfx::Point client);
    /// The context menu's sub-menus, by position.
    static uikit::MenuItem ContextMenuTable();

    // The object commands.
    void OnDelete();
    void OnZOrder(ZOrder order);
    void OnNewPin(bool input);
    void OnInputsOnLeft();
    void OnShowName();
    void OnRename();
    void OnExport();
    void OnLocate();
    void OnImportCoefficients();
    void OnGridPreferences();
    void OnProperties();

private:
    void AddCommands();
    CDEVDeviceInstance* Device() const;
    CDEVConfigurationInstance* Configuration() const;
    /// The shown layout still belongs to a configuration of the device.
    bool ModelStillExists() const;
    bool IsDeviceWindow() const;
    bool ShowsProgram() const;
    /// The single selected element when it is a processing-object box.
    CCFGObjectBox* SingleBox() const;
    void RunResourceCheck();
    /// Ends every open text edit of the shown layout, keeping what was typed.
    void EndTextEdits();
    /// The status line names the handle of the processing object under a layout point.
    void ShowHandleAt(gfx::Point doc);
    /// A selection dragged out of this view and released over `target` at a client point of
    /// this view: this layout stays as it was and the target pastes a copy, moved by the
    /// distance from the press to the release.
    void DropSelectionInto(CCFGDeviceLayoutView& target, unsigned flags, gfx::Point p);
    /// Every 200 ms while active: with "Dynamic Metering" on and the pointer resting on a wire
    /// that has a probe point, the device is told to measure there and the cursor shows it.
    void MeteringTick();
    /// Holds the level value of `device` (none: lets go of the one held).
    void HoldProbeMeter(CDEVDeviceInstance* device);

    class ProbeMeterHolder;

    CCFGDeviceControlView* control_ = nullptr;
    CCFGProcessingObjectsView* objects_ = nullptr;
    CCFGLayoutModel* model_ = nullptr;
    ControlPanelOpener* panels_ = nullptr;
    gfx::DeviceContext* measuring_ = nullptr;
    bool checkArmed_ = false;
    gfx::Point buttonDown_;
    bool hovering_ = false;
    std::uint32_t tagUnder_ = 0;
    std::uint32_t tagSent_ = 0;
    int levelIndex_ = 0;
    std::unique_ptr<ProbeMeterHolder> probeHolder_;
    CCOMManagedContinuous* probeMeter_ = nullptr;
    std::string statusShown_;
};

}  // namespace korvalin::cfgwin
