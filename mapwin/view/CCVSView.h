#pragma once

#include "mapwin/view/CCVSDataSet.h"
#include "uikit/ScrollView.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace korvalin {
class CAPPKorvalinDoc;
}

namespace korvalin::mapwin {

class cCVSControl;

/// The cursors of a map view (resource ids).
inline constexpr int kCursorPlaceRefused = 162;
inline constexpr int kCursorPlace = 163;
inline constexpr int kCursorOperateMenu = 104;
inline constexpr int kCursorOperate = 197;
inline constexpr int kCursorDropHere = 105;

/// How a printed page is cut into printer pages: tiles of the printable size in hundredths of
/// an inch, columns by rows over the page's extent.
struct PrintTiling {
    int tileWidth = 0, tileHeight = 0, columns = 1, rows = 1;
    /// Null when the printer gives no usable size or resolution.
    static std::optional<PrintTiling> For(gfx::Rect extent, gfx::Size printablePixels, gfx::Size dotsPerInch);
    int PageCount() const { return columns * rows; }
    /// The document rectangle printed on 1-based page n, row by row.
    gfx::Rect Tile(int page) const;
};

/// Draws printer page `page` (1-based) of `tiling` on a printing context of `printablePixels`:
/// the page's tile mapped to fill it, `draw` drawing the document as on paper.
void PrintTile(gfx::DeviceContext& dc, const PrintTiling& tiling, int page, gfx::Size printablePixels,
               const std::function<void(gfx::DeviceContext&)>& draw);

class CCVSView;
class CMAPFrame;
class cCVSControl;

/// @brief A window beside the map pages that takes the selected controls of a map page
/// dropped on it (the control-port view, a remote panel's keys): asked while they are dragged
/// over it, handed them when dropped. It reads them and makes what it needs; it keeps none.
class MapControlDropTarget {
public:
    virtual ~MapControlDropTarget() = default;
    /// Whether these controls may land at this point; the cursor tells the user.
    virtual bool CanDropMapControls(const std::vector<cCVSControl*>& controls, gfx::Point screen)
    {
        (void)screen;
        return !controls.empty();
    }
    virtual void DropMapControls(const std::vector<cCVSControl*>& controls, gfx::Point screen) = 0;
};

/// What lies under the cursor while a map view drags its selection: nothing (or a window of
/// another top-level window), the dragging view itself, another map view of the same top-level
/// window, a window that takes dropped controls, or some other window of it.
struct WindowUnderCursor {
    enum Kind { None, Self, MapView, Other, DropTarget } kind = None;
    CCVSView* view = nullptr;
    MapControlDropTarget* dropTarget = nullptr;
};
/// Finds what lies under a screen point as seen from a map view; the windows install it, and
/// without it a drag never leaves its own view.
using MapViewLocator = std::function<WindowUnderCursor(const CCVSView& from, gfx::Point screen)>;
void SetMapViewLocator(MapViewLocator locator);

/// What the print commands of a map view ask for.
enum class PrintAction { Print, Preview };
/// Prints or previews a map view on a real printer; the windows install it, and without it the
/// view's print commands are disabled.
using MapPrinter = std::function<void(CCVSView&, PrintAction)>;
void SetMapPrinter(MapPrinter printer);

/// Turns the selected control of a page into another type (the Morph command): whether it
/// may, and doing it (true when the page changed). The descriptor layer installs it; without
/// it the command is disabled.
struct MapMorpher {
    std::function<bool(cCVSObjectList&)> canMorph;
    std::function<bool(cCVSObjectList&, gfx::Point offset)> morph;
};
void SetMapMorpher(MapMorpher morpher);

/// @brief The view of one map-window page: draws the page, hands the mouse and keys to its
/// objects under the page's security levels, places new objects and runs the map commands.
/// A user whose level number is above a page's level for something may not do it: view
/// (the page shows "Locked"), move controls, copy from, design.
class CCVSView : public uikit::ScrollView {
public:
    static constexpr const char* kTypeName = "Map Window";

    CCVSView(CAPPKorvalinDoc& document, CCVSDataSet& page);
    ~CCVSView() override;
    CCVSView(const CCVSView&) = delete;
    CCVSView& operator=(const CCVSView&) = delete;

    CCVSDataSet* DataSet() const { return page_; }
    /// The page's objects while the view shows the page (null before the first update and after
    /// the page went).
    cCVSObjectList* Container() const { return container_; }
    CAPPKorvalinDoc& Doc() const { return document_; }
    /// The map frame whose tab the view is, or null (a view alone in another frame).
    CMAPFrame* Frame() const { return frame_; }
    void SetFrame(CMAPFrame* frame) { frame_ = frame; }

    /// Binds the page's objects, chooses the starting mode by the user's levels and sizes the
    /// scroll area to the objects.
    void OnInitialUpdate() override;
    /// The design changed, or the printer: the view takes the printable page and repaints.
    void OnUpdate(uikit::View* sender, std::intptr_t hint, void* object) override;
    void OnDraw(gfx::DeviceContext& dc) override;
    /// The design's title block: its metafile with every "|field|" text replaced by the field's
    /// value (tokens expanded), and the frame round the printable page when the design asks.
    void DrawTitleBlock(gfx::DeviceContext& dc) const;
    /// Replaces [DATE], [FILE], [PATH], [MAP] and [USER] until none is left. A value that
    /// itself holds a token is put in once as it is, so the expansion always ends.
    std::string ExpandTitleTokens(const std::string& text) const;

    /// The printer pages of the page on a printer of `printablePixels` at `dotsPerInch`: tiles
    /// over the extent of every object and wire. Null without a page or a usable printer.
    std::optional<PrintTiling> PreparePrinting(gfx::Size printablePixels, gfx::Size dotsPerInch) const;
    /// Draws printer page `page` (1-based) of `tiling` on a printing context of
    /// `printablePixels`: the page's tile scaled to fill it.
    void PrintPage(gfx::DeviceContext& dc, const PrintTiling& tiling, int page, gfx::Size printablePixels);

    /// The printable page in hundredths of an inch: the frame of the title block and the area
    /// a background metafile fills. It follows the program's printer (Print Setup) at every
    /// update, and the printer printed on while printing.
    gfx::Size printablePage{2000, 1000};
    /// The clock of the [DATE] token.
    std::function<std::chrono::system_clock::time_point()> clock = [] { return std::chrono::system_clock::now(); };
    /// The page is going away: the view lets go of it at once and shows nothing from then on.
    void ForgetPage();
    /// The view lets go of its page and shows `page` (null: nothing) from then on.
    void ShowPage(CCVSDataSet* page);

    void OnLButtonDown(unsigned flags, gfx::Point p) override;
    void OnLButtonUp(unsigned flags, gfx::Point p) override;
    void OnLButtonDblClk(unsigned flags, gfx::Point p) override;
    void OnRButtonDown(unsigned flags, gfx::Point p) override;
    void OnMouseMove(unsigned flags, gfx::Point p) override;
    bool OnKeyDown(int key, unsigned modifiers) override;
    void OnKeyUp(int key, unsigned modifiers) override;
    void OnTimer(int id) override;
    /// With the focus the status bar shows the position and size of the one selected object;
    /// without it (or once the view goes) the panes are cleared.
    void OnSetFocus();
    void OnKillFocus();
    std::optional<std::string> ToolTipAt(gfx::Point p) const override;
    /// The cursor over a client point. Only tests call it.
    int CursorAt(gfx::Point p) const;

    bool MayView() const;
    bool MayMoveControls() const;
    bool MayCopyFrom() const;
    bool MayDesign() const;

    /// The Design command: the most the user's level allows (Design on a map window, Copy on a
    /// control panel; else Copy, else Operate); a user above every level keeps the mode.
    void OnDesign();
    void OnOperate();
    /// Starts placing a new object of the command's type; the one being placed before is dropped.
    void OnObjectCommand(uikit::CommandId command);
    /// "Image...", in Design only: a picture of a chosen image file becomes the object being placed.
    void OnPlaceImage();
    /// "Device...", in Design only: the design gets a new device through the new-device dialog,
    /// and a block showing it becomes the object being placed.
    void OnPlaceDevice();
    /// Deletes the selection, then forgets the undo history that pointed into it. Selected
    /// device blocks take their devices out of the design, once the user agreed to lose them
    /// (and the clipboard, which may hold copies that show them); No deletes nothing.
    /// Asked while a dialog, menu or wait runs, it happens once they have ended as Cancel.
    void DeleteSelection();
    /// Renames the device of the one selected device block: a name another device has is
    /// refused with a message. Undo takes it back.
    void RenameSelectedDevice();
    /// Copy, Cut and Paste through the program's diagram clipboard, within the user's rights.
    void OnCopy();
    void OnCut();
    void OnPaste();
    /// DeleteSelection's work, with no loop running under the program's.
    void DeleteSelectedNow();
    /// "Map Window Preferences": the page's grid, background and title block ("Map") and its
    /// four security levels; on OK the page takes them (a new grid spacing snaps every object
    /// to it), the design is marked changed and the view repaints. Only for a user who may design.
    void OnMapPreferences();

    /// "Export...": the page's objects and wires as a metafile file of the chosen name. A
    /// ".wmf" or ".WMF" name gets a placeable Windows metafile; an ".emf" or ".EMF" name is
    /// refused with a message (this program writes no enhanced metafiles); any other name
    /// writes nothing.
    void OnExportMetafile();

    /// Whether a drag from another view may drop its selection here: a map-window page in Design.
    bool AcceptsDrop() const;

    /// The object chosen but not yet dropped on a page; shared by every map view. Only tests call it.
    static cCVSControl* ObjectBeingPlaced();
    /// Drops the object being placed, if any.
    static void CancelPlacing();
    /// Drops the object being placed; a device block takes its device out of the design, which
    /// got the device only to place it.
    void DiscardPlacing();

private:
    /// Drops the object being placed (with the device of a device block when `withItsDevice`)
    /// once the loops have returned: a load's wait pumps the command or key that drops it, and
    /// may hold the device, which goes as every deleted device does (`platform::WhenLoopsEnd`).
    void DropPlacing(bool withItsDevice);
    void AddCommands();
    /// The status line over a device's block names the device's network handle.
    void ShowHandleAt(gfx::Point doc);
    void DrawBackground(gfx::DeviceContext& dc, const gfx::Rect& clip) const;
    void ApplyMode(int mode);
    void FollowPrintablePage();
    cCVSControl* SelectedObject() const;
    /// Every selected control of the page, in the page's order.
    std::vector<cCVSControl*> SelectedControls() const;
    std::int32_t UserLevel() const;
    /// Places the pending object at a click; false when the click is to be handled as usual.
    bool PlaceAt(gfx::Point client);
    WindowUnderCursor Under(gfx::Point client) const;
    /// Ends the selection drag on this page without moving anything.
    void EndDragInPlace(unsigned flags, gfx::Point client);
    /// Copies the dragged selection into `target`, shifted from the press to the drop point.
    void DropSelectionInto(CCVSView& target, gfx::Point client);
    /// A wire drawn from a port and let go on a device block's port in `target`: a connector
    /// for the target port ends the wire on this page, and one for the port the wire began at
    /// stands wired beside the target port. False when no device block's port is there.
    bool DropWireInto(CCVSView& target, gfx::Point client);
    /// A device block's port dragged onto empty space becomes a port connector there, its port
    /// where the mouse was let go; false when the release is not such a drag.
    bool DragPortOut(gfx::Point client);

    CAPPKorvalinDoc& document_;
    CCVSDataSet* page_;
    CMAPFrame* frame_ = nullptr;
    cCVSObjectList* container_ = nullptr;
    gfx::Point lastPress_;
};

}  // namespace korvalin::mapwin
