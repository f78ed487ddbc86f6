/*
 * Stands in for the real windows behind DocumentWindows, so that a document can be driven without
 * a screen. Opening, showing and closing pages append a short text to calls, which a test can
 * compare in order, while questions are answered from fields the test sets beforehand.
 * OpenMapFrame adds pages to viewed, HasViewOf answers from that list, and CloseFrameOf takes the
 * page out again and passes the closing on to the document if one is set.
 */
#pragma once

// The windows of a design as a test stands them in.

#include "document/DocumentWindows.h"
#include "document/KorvalinDoc.h"

#include <algorithm>
#include <string>
#include <vector>

namespace korvalin::testing_doc {

/// The windows of a design as the document sees them: every call written down.
struct FakeWindows : DocumentWindows {
    std::vector<std::string> calls;
    std::vector<const DesignPage*> viewed;
    DesignPage* active = nullptr;
    int views = 2;
    // Indexed by the Combo value cast to int, as comboItems is, so only the values 0 and 1 fit. It
    // starts at -1 and changes only through SelectComboItem or the test itself.
    int comboSelection[2] = {-1, -1};
    std::vector<std::string> comboItems[2];
    const BoxDescriptorRecord* pick = nullptr;
    std::string typedName;
    bool asked = false;

    void OpenMapFrame(CMapWindowRecord* record, DesignPage* page, const RecordRect* placement) override
    {
        // The frame's views show the record's pages and the next view's page.
        std::vector<DesignPage*> shown;
        if (record)
            for (const auto& entry : record->pages)
                if (entry.page)
                    shown.push_back(entry.page);
        // A page that is already in the record is not shown twice: a record with pages A and B
        // opened with page B gives "open A B".
        if (page && std::find(shown.begin(), shown.end(), page) == shown.end())
            shown.push_back(page);
        std::string text = "open";
        for (DesignPage* p : shown) {
            text += " " + p->GetTitle(false);
            viewed.push_back(p);
            p->windowOpen = true;
        }
        // Only the fact that a placement was given is noted, not its rectangle.
        calls.push_back(text + (placement ? " placed" : ""));
    }
    bool HasViewOf(const DesignPage& page) override
    {
        return std::find(viewed.begin(), viewed.end(), &page) != viewed.end();
    }
    void ShowViewOf(DesignPage& page) override { calls.push_back("show " + page.GetTitle(false)); }
    void SelectTabOf(DesignPage& page) override { calls.push_back("tab " + page.GetTitle(false)); }
    void CloseFrameOf(DesignPage& page) override
    {
        calls.push_back("close " + page.GetTitle(false));
        // Drops every entry of the page, since opening it twice lists it twice. This comes before
        // the document is told, so a HasViewOf asked during RemoveDataSet already answers false.
        std::erase(viewed, &page);
        if (doc)
            doc->RemoveDataSet(&page);
    }
    void RemoveTabOf(DesignPage& page) override { calls.push_back("untab " + page.GetTitle(false)); }
    void ClearUndoHistory() override { calls.push_back("undo cleared"); }
    DesignPage* ActiveMapPage() override { return active; }
    int ViewCount() override { return views; }
    bool ActivateWindow(Window) override { return false; }
    void OpenWindow(Window) override { calls.push_back("window"); }
    void SetComboItems(Combo combo, const std::vector<std::string>& items) override
    {
        comboItems[static_cast<int>(combo)] = items;
    }
    int ComboSelection(Combo combo) override { return comboSelection[static_cast<int>(combo)]; }
    void SelectComboItem(Combo combo, int index) override { comboSelection[static_cast<int>(combo)] = index; }
    void EnableCombos(bool on) override { calls.push_back(on ? "combos on" : "combos off"); }
    // Both record arguments are ignored and the answer comes from pick and typedName. A null pick
    // acts as a cancelled dialog, though chosen and name are written even then.
    bool AskNewDevice(const std::vector<const BoxDescriptorRecord*>&, const BoxDescriptorRecord*,
                      const BoxDescriptorRecord*& chosen, std::string& name) override
    {
        asked = true;
        chosen = pick;
        name = typedName;
        return pick != nullptr;
    }

    CAPPKorvalinDoc* doc = nullptr;
};

}  // namespace korvalin::testing_doc
