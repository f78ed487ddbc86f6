#pragma once

#include "uikit/Window.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvalin {

/// @brief A list with a three-state square before each item (0 empty, 1 ticked, 2 mixed),
/// several items selectable, and, where the owner allows it, renaming an item in place.
///
/// The owner lends the check states (one byte per item) and, for renaming, the texts; the
/// list changes them in place. Clicks on the squares follow the Shift and Ctrl rules of the
/// event-filter pages: with either held, the selected items all become ticked, or all
/// cleared when all were ticked already.
class CheckListBox : public uikit::Window {
public:
    static constexpr int kDefaultItemHeight = 16;
    /// Items shown before the owner lends the states draw no square.
    static constexpr int kInitialStateCount = 1000;

    int AddString(std::string text);
    void ResetContent();
    const std::vector<std::string>& Items() const { return items_; }
    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int height) { itemHeight_ = height > 0 ? height : kDefaultItemHeight; }

    /// Lends the check states (null: none) and how many items have one.
    void SetStates(std::vector<std::uint8_t>* states, int count = kInitialStateCount);
    /// Lends the texts that renaming updates.
    void SetTexts(std::vector<std::string>* texts) { texts_ = texts; }
    void AllowRenaming(bool allowed) { renamingAllowed_ = allowed; }

    bool IsSelected(int index) const;
    std::vector<int> Selection() const;
    void SetSel(int index, bool on);  ///< Only tests call it.
    /// The state of an item (0 when it has none).
    int State(int index) const;

    /// Where the texts begin (the square's width), as last drawn.
    int TextOffset() const { return textOffset_; }
    /// The item being renamed, or -1.
    int RenamingItem() const { return renaming_; }
    /// Shows the in-place edit over an item's text: index, rectangle and text. Without one the
    /// window's host opens its own edit.
    void SetRenameEditor(std::function<void(int, gfx::Rect, const std::string&)> show) { showEditor_ = std::move(show); }
    /// The in-place edit committed its text: the item and the owner's text take it.
    void CommitRename(const std::string& text);
    void CancelRename() { renaming_ = -1; }

    void OnPaint(gfx::DeviceContext& dc) override;
    void OnLButtonDown(unsigned flags, gfx::Point p) override;

private:
    int ItemAt(gfx::Point p) const;
    gfx::Rect ItemRect(int index) const;
    void DrawItem(gfx::DeviceContext& dc, int index);
    void StartRename(int index);

    std::vector<std::string> items_;
    std::vector<bool> selected_;
    std::vector<std::uint8_t>* states_ = nullptr;
    int stateCount_ = kInitialStateCount;
    std::vector<std::string>* texts_ = nullptr;
    bool renamingAllowed_ = false;
    int itemHeight_ = kDefaultItemHeight;
    int textOffset_ = kDefaultItemHeight;
    int renaming_ = -1;
    std::function<void(int, gfx::Rect, const std::string&)> showEditor_;
};

}  // namespace korvalin
