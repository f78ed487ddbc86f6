#pragma once

#include "uikit/Frame.h"

#include <QMdiArea>
#include <QPointer>

#include <map>
#include <vector>

class QMdiSubWindow;

namespace korvalin::uikit::ui {

/// @brief The MDI client of a main frame: each child frame of the window-free `MdiMainFrame`
/// is a sub-window whose panes sit in a static splitter. Activating a sub-window activates its
/// frame on the command route; focusing a pane makes its view the frame's active view; closing
/// a sub-window removes its frame.
class QtMdiArea : public QMdiArea {
    Q_OBJECT
public:
    QtMdiArea(MdiMainFrame& mainFrame, QWidget* parent = nullptr);
    ~QtMdiArea() override;

    /// Shows `frame` with one widget per pane (in the frame's pane order), split along
    /// `orientation`; a fixed splitter cannot be dragged. The widgets become the sub-window's.
    QMdiSubWindow* AddFrame(Frame& frame, const std::vector<QWidget*>& panes,
                            Qt::Orientation orientation = Qt::Horizontal, bool fixed = true);
    Frame* FrameOf(QMdiSubWindow* window) const;
    /// Adds a sub-window showing `content`, whose activation leaves the other windows in their
    /// order: the window losing the activation is not raised over them.
    QMdiSubWindow* AddWindow(QWidget* content);
    /// Puts back at once the order an activation disturbed, which is otherwise put back once
    /// the event loop comes round: a window placed now finds the others where the user will
    /// see them.
    void SettleStack();
    /// Brings up, just above `window`, the windows opened while it was the active one (and the
    /// windows opened from those), in their order: what the user opened from a window stays in
    /// view over it. One that would hide most of it (a full-size window, or the next of a
    /// cascade) stays where it is, and so do the windows opened from that one.
    void RaiseOpenedFrom(QMdiSubWindow* window);
    /// The window that was the active one when `window` opened, while it is open; else null.
    QMdiSubWindow* OpenerOf(QMdiSubWindow* window) const;
    /// How many windows, frames and panes the area holds something of. Only tests call it.
    std::size_t WindowsRemembered() const { return openers_.size() + frames_.size() + panes_.size(); }
    /// Window > Tile: the windows side by side in rows, each in its share of the client area
    /// and no smaller than its controls (a window that cannot shrink keeps its size); those
    /// that fit in no row are minimised, their title bars in a row along the bottom that the
    /// others leave free and over every window, never the active window nor a window the user
    /// works in throughout (KeepOutOfTheMinimised) while the others can make room for them.
    /// The main window keeps its size.
    void TileWindows();
    /// Window > Cascade: the windows one below the other, each as large as the client area
    /// leaves it and never smaller than its controls need.
    void CascadeWindows();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Puts the windows back in the order they had before the activation that took it.
    void RestoreStackFromBefore();

    MdiMainFrame& mainFrame_;
    /// Hears the sub-windows go, for the records below: not the area itself, since QMdiArea cuts
    /// every connection from a sub-window to the area when the window is closed, before it goes.
    /// Deleted first, so that nothing is heard once the records have gone.
    QObject* goings_ = nullptr;
    /// Each window and the one that was active when it opened.
    std::map<QMdiSubWindow*, QPointer<QMdiSubWindow>> openers_;
    QPointer<QMdiSubWindow> lastActive_;
    /// The stacking order before an activation, bottom first, until it is put back.
    std::vector<QPointer<QMdiSubWindow>> stackBefore_;
    std::map<QMdiSubWindow*, Frame*> frames_;
    std::map<QObject*, std::pair<Frame*, View*>> panes_;
};

/// Makes `window` a child window of `parent`: a sub-window when `parent` is a QMdiArea (the
/// sub-window deleted with it on close, `window` getting an ActivationChange event whenever the
/// sub-window becomes or stops being the active one), else a window of its own. Returns the
/// window's frame.
QWidget* AddChildWindow(QWidget* parent, QWidget* window);
/// A close of `window` asked while a loop runs below the program's main loop hides it at once
/// and closes it once the loops have ended (`platform::WhenLoopsEnd`): what the loop's code
/// holds of it stays. Every child window AddChildWindow makes is kept so.
void CloseOnlyAfterLoops(QWidget* window);
/// Shows a child window (as AddChildWindow returned it) with room for `content` inside its
/// frame, or over the whole client area when `fullSize`; a sub-window stays inside the client
/// area, however large the content asks to be. A sub-window opened from another (the active one
/// when it is shown) is placed by PlaceBesideOpener, the bottom right corner first (a page fills
/// from its top left).
void ShowChildWindow(QWidget* outer, QSize content, bool fullSize = false);
/// The sub-window a child window of `parent` opens from when it is shown now: the active one of
/// `parent`'s MDI area when it is shown and not minimised; else null.
QWidget* OpeningFrom(QWidget* parent);
/// Moves `outer`, a sub-window opened from the sub-window `opener`, as ShowChildWindow places
/// one: beside it where the area has room, else where it leaves the opener's title bar in view
/// and covers the fewest title bars the user sees, then the least of the opener, then the least
/// of what the other windows show.
void PlaceBesideOpener(QWidget* outer, QWidget* opener);
/// Brings a sub-window (as AddChildWindow returned it) wholly into its client area: moved back
/// from an edge it passes, and no larger than the area. A maximised or minimised window, or a
/// window of its own, is left as it is.
void KeepInsideClientArea(QWidget* outer);
/// Marks a child window (as AddChildWindow returned it) as one the user works in throughout, as
/// a design's map page: Tile minimises others before it.
void KeepOutOfTheMinimised(QWidget* outer);
/// Marks a child window (as AddChildWindow returned it, before ShowChildWindow) as one the user
/// works in together with the window it opens from, as the panel's Button Setup beside the map
/// page whose controls go onto its keys. Opened where every place would cover a title bar the
/// user sees or some of that window, it makes room: it goes where it covers least of that window,
/// and the windows marked MinimisedToMakeRoom it would then hide wait minimised in the row along
/// the bottom. Over an opener that fills the client area it is placed as any other.
void MakeRoomWhenOpened(QWidget* outer);
/// Marks a child window (as AddChildWindow returned it) as one picked from and put away, as a
/// control panel: a window that makes room (MakeRoomWhenOpened) minimises it rather than hide it.
void MinimisedToMakeRoom(QWidget* outer);
/// Brings a child window up as the Window menu does: to the front (BringToFront), and, when it
/// would then cover a title bar the user sees where another place in the client area covers
/// none, moved there, the place that covers least of what the other windows show first.
void BringUpFromWindowMenu(QWidget* window);
/// Brings a child window to the front: restored when minimised (inside the room the other
/// minimised windows' title bars leave, when it fits), raised, and made the active sub-window of
/// its MDI area.
void BringToFront(QWidget* window);
/// Whether a child window is the one the user works in: the current sub-window of its MDI area
/// (whether or not the main window has the focus), or else the active window.
bool IsActiveChild(const QWidget* window);
/// How wide a sub-window must be for its title bar to show the whole title beside its buttons,
/// in the fonts and style the frame is drawn with.
int TitleWidthNeeded(const QMdiSubWindow& sub);
/// The frame a child window stands in: its sub-window, or the window itself.
QWidget* OuterFrameOf(QWidget* window);

}  // namespace korvalin::uikit::ui
