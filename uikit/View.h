#pragma once

#include "uikit/CommandTarget.h"
#include "uikit/Window.h"

#include <cstdint>
#include <vector>

namespace korvalin::uikit {

class Document;

/// @brief The window-free view: draws its document through the device context, takes the
/// mouse and keys as a window does, takes commands before its document, and may forward the
/// commands it does not take (with their update rules) to another pane's view.
class View : public Window, public CommandTarget {
public:
    ~View() override;

    /// Attaches the view to `document` (null detaches).
    void SetDocument(Document* document);
    Document* GetDocument() const { return document_; }

    /// Commands this view does not handle go next to `target` (another pane's view), before
    /// this view's document.
    void ForwardCommandsTo(View* target) { forward_ = target; }

    /// The document changed; `sender` is the view that changed it (or null).
    virtual void OnUpdate(View* sender, std::intptr_t hint, void* object);
    /// The view is shown for the first time with its document.
    virtual void OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
    /// The view became (or stopped being) the active view of its frame.
    virtual void OnActivateView(bool) {}

    /// Shows a context menu at a client point: its items take their enabled state, check mark
    /// and text from this view's route, and the chosen command runs along it. Returns the
    /// command chosen (0: none).
    CommandId TrackContextMenu(MenuItem menu, gfx::Point client);

protected:
    std::vector<CommandTarget*> RouteAfter() override;
    /// The pane forwarded to is asked for its own table only, so the document is asked once
    /// and two panes that forward to each other cannot loop.
    bool RouteOwnCommand(CommandId id) override;
    bool RouteOwnUpdate(CommandUi& ui) override;

private:
    Document* document_ = nullptr;
    View* forward_ = nullptr;
};

}  // namespace korvalin::uikit
