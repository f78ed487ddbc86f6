#pragma once

#include "uikit/ScrollView.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvalin {

class PRSInfo;

/// @brief One item of the class tree: its text, its data (a class id; 0 for a group) and its
/// children.
struct ClassTreeItem {
    std::string text;
    std::uint32_t classId = 0;
    std::vector<ClassTreeItem> children;
    bool expanded = true;
};

/// @brief Where a dragged class can go: the pane that owns the tree tells which of its windows
/// lies under a screen point and drops a class onto its layout view.
class ClassDropSite {
public:
    enum class Kind { Elsewhere, Tree, Pane, LayoutView };
    virtual ~ClassDropSite() = default;
    virtual Kind WindowAt(gfx::Point screen) const = 0;
    virtual gfx::Point ScreenToLayout(gfx::Point screen) const = 0;
    virtual void DropProcessingObject(std::uint32_t classId, gfx::Point layoutClient) = 0;
};

/// @brief The tree of processing-object classes grouped by their library groups, from which a
/// class is dragged (or, after a double click, placed with the next click) onto a layout view.
/// Drawn through the device context with buttons and lines; rows scroll vertically.
class CCFGClassTreeCtrl : public uikit::ScrollView {
public:
    enum class Mode { None, Dragging, Placing };
    static constexpr int kDragCursor = 105;
    static constexpr int kNoDropCursor = 162;
    static constexpr int kRowHeight = 16;
    static constexpr int kIndent = 19;

    /// `library` answers whether an item's id names a class; `site` (may be null while the
    /// tree has no pane) takes the drops.
    CCFGClassTreeCtrl(const PRSInfo* library, ClassDropSite* site) : library_(library), site_(site) {}
    void SetLibrary(const PRSInfo* library) { library_ = library; }
    void SetDropSite(ClassDropSite* site) { site_ = site; }

    /// Fills the tree with the classes of `classIds` (unknown ids skipped) under their groups'
    /// names, classes without a known group at the root; children and the root sorted.
    void Fill(const std::vector<std::uint32_t>& classIds);
    /// Every class id of the library, macros included: the tree of the whole library. Only tests call it.
    static std::vector<std::uint32_t> AllClassIds(const PRSInfo& library);
    void DeleteAllItems();

    const std::vector<ClassTreeItem>& Roots() const { return roots_; }
    struct Row {
        const ClassTreeItem* item;
        int depth;
    };
    /// The rows shown, top to bottom (children of collapsed items left out).
    std::vector<Row> VisibleRows() const;
    const ClassTreeItem* Selected() const { return selected_; }
    Mode GetMode() const { return mode_; }

    void OnDraw(gfx::DeviceContext& dc) override;
    void OnLButtonDown(unsigned flags, gfx::Point p) override;
    void OnLButtonDblClk(unsigned flags, gfx::Point p) override;
    void OnMouseMove(unsigned flags, gfx::Point p) override;
    void OnLButtonUp(unsigned flags, gfx::Point p) override;
    bool OnKeyDown(int key, unsigned modifiers) override;
    void OnCaptureChanged() override;

private:
    struct Hit {
        ClassTreeItem* item = nullptr;
        bool onButton = false;
    };
    Hit HitTest(gfx::Point client);
    bool NamesClass(const ClassTreeItem* item) const;
    void Drop(gfx::Point client);
    void EndMode();
    void UpdateScrollSizes();

    const PRSInfo* library_;
    ClassDropSite* site_;
    std::vector<ClassTreeItem> roots_;
    const ClassTreeItem* selected_ = nullptr;
    Mode mode_ = Mode::None;
    ClassDropSite::Kind under_ = ClassDropSite::Kind::Elsewhere;
};

}  // namespace korvalin
