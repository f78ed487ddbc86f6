#pragma once

#include "gfx/Bitmap.h"
#include "mapwin/view/CCVSView.h"
#include "network/DevicePage.h"
#include "panel/PanelSimulator.h"
#include "panel/designer/PageItemEditing.h"
#include "uikit/ScrollView.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvalin {

class CDEVDeviceInstance;

/// @brief What the page designer needs beyond editing items: the simulator's data, and telling
/// the design it changed.
struct PageDesignerServices : PageItemServices {
    /// Hands the simulator the compiled images of the device's pages, in order, with the
    /// "PB", "OL" and "TI" blocks and the backlight and contrast parameters; false when the
    /// pages cannot be compiled (nothing is simulated then).
    std::function<bool(CDEVDeviceInstance&, panel::PanelSimulator&)> prepareSimulation;
    /// The design changed (a page, a key, a divider).
    std::function<void()> designChanged;
};

/// @brief One of the designer's tool buttons: an image (upper half normal, lower half
/// disabled), its name beside it, hot while the pointer is over it and pressed while held.
struct PanelToolButton {
    std::string name;
    int commandId = 0;
    std::uint32_t bitmapId = 0;
    /// The image and name together; the image sits 3 inside its left, top and bottom.
    gfx::Rect rect;
    std::optional<gfx::Bitmap> image;
    bool pressed = false;
    bool hot = false;
    bool disabled = true;
    bool marked = false;
};

/// @brief A vertical line between two elements of the face that the user drags sideways.
struct PanelDivider {
    int x = 0;
    int topY = 0;
    int height = 0;
    int minX = 0;
    int maxX = 0;
    int halfWidth = 4;
    bool movable = true;
    bool pressed = false;

    bool Near(gfx::Point p) const
    {
        return movable && p.y >= topY && p.y < topY + height && p.x >= x - halfWidth && p.x <= x + halfWidth;
    }
};

/// @brief The remote-panel page designer: the panel's face with the current page on its LCD
/// at twice its size, the page selector (shown by the host's own combo box and three buttons),
/// the tool buttons that open the item dialogs, the dividers that size the keys, title and
/// value, and the simulator run on the compiled pages.
class cSorbetView : public uikit::ScrollView, public mapwin::MapControlDropTarget, public CDEVPageView {
public:
    static constexpr const char* kTabTitle = "4730 Button Setup";
    // Commands.
    static constexpr uikit::CommandId kCmdPage = 108;
    static constexpr uikit::CommandId kCmdPreset = 32927;
    static constexpr uikit::CommandId kCmdPassword = 32928;
    static constexpr uikit::CommandId kCmdNewPage = 32929;
    static constexpr uikit::CommandId kCmdDeletePage = 32930;
    static constexpr uikit::CommandId kCmdRenamePage = 32931;
    static constexpr uikit::CommandId kCmdAction = 32932;
    static constexpr uikit::CommandId kCmdText = 32933;
    static constexpr uikit::CommandId kCmdSimulate = 32934;
    static constexpr uikit::CommandId kCmdEndSimulation = 32935;
    static constexpr uikit::CommandId kCmdBitmap = 32936;
    // The page selector's place (host controls).
    static constexpr gfx::Rect kPageCombo{120, 15, 300, 115};
    static constexpr gfx::Rect kNewButton{310, 15, 365, 36};
    static constexpr gfx::Rect kDeleteButton{370, 15, 425, 36};
    static constexpr gfx::Rect kRenameButton{430, 15, 485, 36};
    static constexpr gfx::Rect kLcd{50, 130, 306, 258};
    static constexpr gfx::Size kScrollSize{500, 290};
    static constexpr int kToolCount = 7;
    static constexpr int kDividerCount = 8;
    // Cursors.
    static constexpr int kCursorDivider = 234;
    static constexpr int kCursorKeyTarget = 235;
    static constexpr int kCursorNoDrop = 162;

    explicit cSorbetView(CDEVDeviceInstance& device, PageDesignerServices services = {});
    ~cSorbetView() override;
    cSorbetView(const cSorbetView&) = delete;
    cSorbetView& operator=(const cSorbetView&) = delete;

    void OnInitialUpdate() override;
    void OnDraw(gfx::DeviceContext& dc) override;
    void OnLButtonDown(unsigned flags, gfx::Point p) override;
    void OnLButtonUp(unsigned flags, gfx::Point p) override;
    void OnMouseMove(unsigned flags, gfx::Point p) override;
    bool OnKeyDown(int key, unsigned modifiers) override;
    void OnCaptureChanged() override;

    /// Refills the page names; `showFirst` shows the device's first page.
    void FillPageCombo(bool showFirst);
    /// Shows the first page of that name (nothing when it is the one shown).
    void ShowPage(const std::string& name);
    /// An element's rectangle in view coordinates, from the dividers; false for other numbers.
    bool GetElementRect(int element, gfx::Rect& rect) const;
    /// Places the dividers where the current page's rectangles say.
    void SetDividersFromPage();
    /// Selects an element (kElementNone for none) and sets the tool buttons for it.
    void SelectElement(int element);
    /// The element under a view point; kElementNone when none.
    int ElementAt(gfx::Point p) const;
    /// The key element a control dropped at the view point goes to: the key's field in the LCD
    /// or the key itself below or above it; kElementNone elsewhere.
    int KeyForDropAt(gfx::Point p) const;

    /// Whether a map control dragged to a screen point may be dropped there: a suitable control
    /// over a key without an action.
    bool CanDropControl(gfx::Point screen, mapwin::cCVSControl& control);
    /// Makes the key under the screen point act on the control; false when refused.
    bool DropControl(gfx::Point screen, mapwin::cCVSControl& control);
    /// A key acts on one control: a drag of several is refused.
    bool CanDropMapControls(const std::vector<mapwin::cCVSControl*>& controls, gfx::Point screen) override;
    void DropMapControls(const std::vector<mapwin::cCVSControl*>& controls, gfx::Point screen) override;

    /// A key of the shown page lost what it acted on: the face shows it unassigned.
    void InvalidatePage() override { InvalidateAll(); }

    CDEVDeviceInstance& Device() const { return device_; }
    /// The device is leaving the design: the view stops simulating, lets go of its pages and
    /// from then on shows the empty face and reaches nothing of the device.
    void ForgetDevice();
    bool HasDevice() const { return !deviceGone_; }
    CDEVPage* CurrentPage() const { return page_; }
    int SelectedElement() const { return selected_; }
    const std::vector<std::string>& PageNames() const { return pageNames_; }
    /// The current page's place among the names; -1 when none is shown.
    int PageSelection() const;
    bool CanDeletePage() const { return deleteEnabled_; }
    bool Simulating() const { return simulating_; }
    panel::PanelSimulator& Simulator() { return simulator_; }
    const PanelToolButton& Tool(int index) const { return tools_[static_cast<std::size_t>(index)]; }
    /// Dividers: 0 and 3 are the fixed ones of the two key rows, 1, 2, 4, 5 size the keys,
    /// 6 and 7 the title and the value element.
    const PanelDivider& Divider(int index) const { return dividers_[static_cast<std::size_t>(index)]; }

    /// The page names, the shown page, Delete or the simulation mode changed: the host
    /// updates its page selector (hidden while simulating).
    std::function<void()> pageControlsChanged;

private:
    void AddCommands();
    void Edit(unsigned what);
    void OnNewPage();
    void OnDeletePage();
    void OnRenamePage();
    void OnSimulate();
    void OnEndSimulation();
    void Changed();
    void NotifyPageControls();
    void InvalidateElement(int element);
    void DrawFace(gfx::DeviceContext& dc);
    void DrawToolButton(gfx::DeviceContext& dc, const PanelToolButton& button) const;
    void DrawKeyImages(gfx::DeviceContext& dc) const;
    void DrawKeyNumbers(gfx::DeviceContext& dc) const;
    int ToolAt(gfx::Point p) const;
    int DividerAt(gfx::Point p) const;
    gfx::Point ToView(gfx::Point client) const;
    /// Shows `page` (or none), the page telling this view when it changes under it.
    void SetPage(CDEVPage* page);

    CDEVDeviceInstance& device_;
    PageDesignerServices services_;
    CDEVPage* page_ = nullptr;
    std::string pageName_;
    std::array<PanelToolButton, kToolCount> tools_;
    std::array<PanelDivider, kDividerCount> dividers_;
    std::vector<std::string> pageNames_;
    bool deleteEnabled_ = false;
    bool simulating_ = false;
    bool deviceGone_ = false;
    int selected_ = 8;
    panel::PanelSimulator simulator_;

    // Mouse tracking: a tool button held, a divider dragged, or a key's action moved.
    int trackedTool_ = -1;
    int draggedDivider_ = -1;
    int movedKey_ = -1;
};

}  // namespace korvalin
