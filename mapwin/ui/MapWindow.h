#pragma once

#include <QWidget>

#include <memory>

class QTabWidget;

namespace korvalin {
class CAPPKorvalinDoc;
class CMapWindowRecord;
class DesignPage;
struct RecordRect;
namespace mapwin {
class CCVSView;
class CMAPFrame;
}
namespace uikit::ui {
class QtScrollViewHost;
}
}  // namespace korvalin

namespace korvalin::mapwin::ui {

/// @brief A map window on screen: the frame's pages as tabs, each view in its scroll host.
/// Tabs follow the frame as it adds and removes them.
class MapWindow : public QWidget {
public:
    MapWindow(CAPPKorvalinDoc& document, CMapWindowRecord& record, QWidget* parent = nullptr);
    ~MapWindow() override;

    CAPPKorvalinDoc& Document() const { return document_; }
    CMAPFrame& Frame() { return *frame_; }
    QTabWidget& Tabs() { return *tabs_; }
    uikit::ui::QtScrollViewHost& HostAt(int index);

    /// The record and pages follow where `outer` (the window's frame on screen) stands from now on.
    void TrackPlacement(QWidget* outer);
    /// A control panel is its pages: never smaller than the largest of them with the tab strip.
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddTab(int index);
    void ShowCurrentTitle();
    /// The page shown takes the window's keyboard focus whenever the window is given it, and at
    /// once when the window had it.
    void FocusCurrentPage(bool hadFocus);

    CAPPKorvalinDoc& document_;
    std::unique_ptr<CMAPFrame> frame_;
    QWidget* outer_ = nullptr;
    QTabWidget* tabs_;
};

/// Opens a map window over `record`: a sub-window of `parent` when that is a QMdiArea, else a
/// window of its own; `placement` (may be null or empty) gives its frame's rectangle.
MapWindow* OpenMapWindow(QWidget* parent, CAPPKorvalinDoc& document, CMapWindowRecord& record,
                         const RecordRect* placement);
/// Whether map windows open at full size: the whole client area of the main window they open
/// in, or maximised when they are windows of their own.
void SetMapWindowsOpenFullSize(bool full);
/// The open map window with a tab for `page`, or null.
MapWindow* FindMapWindowOf(const DesignPage& page);
/// Brings the window showing `page` to the front (restored when minimised) and selects its tab.
void ShowMapWindowOf(const DesignPage& page);
/// Selects the page's tab in its window.
void SelectMapTabOf(const DesignPage& page);
/// Closes the window that shows `page`.
void CloseMapWindowOf(const DesignPage& page);
/// Closes every map window of the design (their views hold its pages).
void CloseMapWindows(const CAPPKorvalinDoc& document);
/// The view of the current tab in the map window the user works in (the active one, else the
/// one opened last), or null when no map window is open.
CCVSView* ActiveMapView();
/// The frame of the map window activated last (or else opened last) that is still open, or
/// null: the main window's commands go to it and its current view first.
CMAPFrame* ActiveMapFrame();
/// How many map views the design's open windows hold.
int MapViewCount(const CAPPKorvalinDoc& document);
/// The design's map window the user works in: inside a main window its active child window when
/// that is one of the design's map windows; as windows of their own, the one activated last (or
/// else opened last) that is still open. Null when there is none.
MapWindow* ActiveMapWindow(const CAPPKorvalinDoc& document);
/// The page of the active map window's current tab, or null.
DesignPage* ActiveMapPage(const CAPPKorvalinDoc& document);
/// Removes the page's tab from its window; a window left without tabs closes.
void RemoveMapTabOf(const DesignPage& page);

}  // namespace korvalin::mapwin::ui
