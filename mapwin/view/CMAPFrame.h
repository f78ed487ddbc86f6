#pragma once

#include "mapwin/view/CCVSView.h"
#include "uikit/CommandTarget.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace korvalin {
class CAPPKorvalinDoc;
class CMapWindowRecord;
struct RecordRect;
}  // namespace korvalin

namespace korvalin::mapwin {

/// @brief A map window: one view per page in tabs, over its window record (which lists the
/// pages and keeps the window's open state and current tab). Closing the frame only clears the
/// record's open flag; the record and its pages stay with the design.
class CMAPFrame : public uikit::CommandTarget {
public:
    /// The frame of `record`: a tab for each of its pages that exists.
    CMAPFrame(CAPPKorvalinDoc& document, CMapWindowRecord& record);
    ~CMAPFrame() override;
    CMAPFrame(const CMAPFrame&) = delete;
    CMAPFrame& operator=(const CMAPFrame&) = delete;

    CMapWindowRecord* Record() const { return record_; }
    int TabCount() const { return static_cast<int>(views_.size()); }
    CCVSView& ViewAt(int index) const { return *views_.at(static_cast<std::size_t>(index)); }
    /// The tab showing `page`, or -1.
    int TabOf(const DesignPage& page) const;
    /// The page's title without suffix; its background colour is the tab's colour, but for
    /// white, which would vanish on the bar: a white page's tab is the bar's grey.
    std::string TabTitle(int index) const;
    std::uint32_t TabColour(int index) const;
    /// The colour the tab's title is drawn in: white on a dark tab, black on any other, so
    /// that every title can be read.
    std::uint32_t TabTitleColour(int index) const;
    int CurrentTab() const { return current_; }
    /// Selects a tab; the record keeps it as its current tab.
    void SelectTab(int index);

    /// "New Tab": a new "Map Window" page of the design, listed by the record, in a new tab.
    CCVSView& NewTab();
    /// "Rename...": asks a new name for the current page (a control-panel page becomes a
    /// map-window page first; a control panel's window first becomes a map window of the
    /// design, when the user agrees). False when nothing changed (Cancel, an empty name, no tab).
    bool RenameCurrentPage();
    /// A control panel's window: its record is not one of the design's map windows.
    bool IsControlPanel() const;
    /// Turns a control panel's window into a map window of the design, when the user agrees:
    /// a new record of the design lists its pages, each page's title takes its suffix and the
    /// page becomes a map-window page. False on Cancel.
    bool TurnIntoMapWindow();
    /// The page is leaving the design: its tab goes first, so no view keeps pointing at it.
    void RemovePage(const DesignPage& page);
    /// How the window stands on screen.
    enum class Shown { Normal, Maximised, Minimised };
    /// The window moved or changed size: the record keeps `rect` (its frame in the coordinates
    /// the window opens in) and how it is shown, and every page of a normal window keeps `rect`
    /// as its own placement, so that a page opened alone opens there too.
    void FramePlaced(const RecordRect& rect, Shown shown);
    /// Where the window opens: the record's normal rectangle once it has been placed, else null
    /// (the window's default place).
    const RecordRect* StoredPlacement() const;

    /// A window that sizes itself to its pages (a control panel's) takes the size of its
    /// largest page again: its pages were made again and may have grown or shrunk.
    void SizeToPages();
    /// How the host fits the window round a page extent (width, height); none: nothing changes.
    std::function<void(std::pair<std::int32_t, std::int32_t>)> fitToPages;

    /// The host is told of every tab added (its index), removed and retitled.
    std::function<void(int)> tabAdded;
    std::function<void(int)> tabRemoved;
    std::function<void(int)> tabRetitled;

protected:
    /// The view of the current tab takes a command before the frame, as an MDI child's does.
    std::vector<uikit::CommandTarget*> RouteBefore() override;

private:
    CCVSView& AddTab(CCVSDataSet& page);

    CAPPKorvalinDoc& document_;
    CMapWindowRecord* record_;
    std::vector<std::unique_ptr<CCVSView>> views_;
    int current_ = -1;
};

}  // namespace korvalin::mapwin
