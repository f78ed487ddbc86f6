#pragma once

#include "uikit/CommandTarget.h"
#include "uikit/MenuTable.h"

#include <string>
#include <vector>

namespace korvalin::uikit {

class View;

/// @brief A frame window without its window: the views in its panes (one, or the panes of a
/// static splitter in row order) and the active one. Commands go to the active view (and on to
/// its document) before the frame's own table; F6 and Shift+F6 move between the panes.
class Frame : public CommandTarget {
public:
    Frame();
    ~Frame() override;

    /// Adds a pane; the first pane becomes the active view.
    void AddPane(View& view);
    const std::vector<View*>& Panes() const { return panes_; }
    View* ActiveView() const { return active_; }
    void SetActiveView(View* view);

    const std::string& Title() const { return title_; }
    void SetTitle(std::string title) { title_ = std::move(title); }

protected:
    std::vector<CommandTarget*> RouteBefore() override;

private:
    void StepPane(int direction);

    std::vector<View*> panes_;
    View* active_ = nullptr;
    std::string title_;
};

/// @brief The main frame of a multiple-document program without its window: the child frames
/// with the active one, the application behind it, and the frame's accelerators. Route of a
/// command: the active child frame (its active view, that view's document, the child frame),
/// then the main frame, then the application.
class MdiMainFrame : public CommandTarget {
public:
    explicit MdiMainFrame(CommandTarget* application = nullptr) : application_(application) {}

    void SetApplication(CommandTarget* application) { application_ = application; }
    void AddChild(Frame& child);  ///< Only tests call it.
    void RemoveChild(Frame& child);  ///< Only tests call it.
    void Activate(Frame* child);
    Frame* ActiveChild() const { return active_; }
    const std::vector<Frame*>& Children() const { return children_; }

    void SetAccelerators(AcceleratorTable table) { accelerators_ = std::move(table); }
    const AcceleratorTable& Accelerators() const { return accelerators_; }
    /// A key pressed in the frame: its accelerator's command is routed; false when the key
    /// has no accelerator. Only tests call it.
    bool TranslateAccelerator(int key, unsigned modifiers);

protected:
    std::vector<CommandTarget*> RouteBefore() override { return {active_}; }
    std::vector<CommandTarget*> RouteAfter() override { return {application_}; }

private:
    CommandTarget* application_;
    std::vector<Frame*> children_;
    Frame* active_ = nullptr;
    AcceleratorTable accelerators_;
};

}  // namespace korvalin::uikit
