#pragma once

#include "mapwin/view/CCVSView.h"
#include "uikit/CommandTarget.h"

#include <functional>
#include <memory>
#include <vector>

namespace korvalin {
class CAPPKorvalinDoc;
class CMapWindowRecord;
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
    /// The page's title without suffix; its background colour is the tab's colour.
    std::string TabTitle(int index) const;
    std::uint32_t TabColour(int index) const;
    int CurrentTab() const { return current_; }
    /// Selects a tab; the record keeps it as its current tab.
    void SelectTab(int index);

    /// "New Tab": a new "Map Window" page of the design, listed by the record, in a new tab.
    CCVSView& NewTab();
    /// The page is leaving the design: its tab goes first, so no view keeps pointing at it.
    void RemovePage(DesignPage& page);

    /// The host is told of every tab added (its index) and removed.
    std::function<void(int)> tabAdded;
    std::function<void(int)> tabRemoved;

private:
    CCVSView& AddTab(CCVSDataSet& page);

    CAPPKorvalinDoc& document_;
    CMapWindowRecord* record_;
    std::vector<std::unique_ptr<CCVSView>> views_;
    int current_ = -1;
};

}  // namespace korvalin::mapwin
