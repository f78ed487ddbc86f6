#pragma once

#include "uikit/CommandTarget.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvalin::uikit {

class View;

/// @brief The window-free document: the views that show it, the hint-carrying update of
/// every other view, the modified flag and the title. Commands reach it after its active view.
class Document : public CommandTarget {
public:
    ~Document() override;

    const std::vector<View*>& Views() const { return views_; }
    /// Tells every view except `sender` (null: all) that the document changed.
    void UpdateAllViews(View* sender, std::intptr_t hint = 0, void* object = nullptr);

    bool IsModified() const { return modified_; }
    /// Sets the modified flag; a change of it is told to `modifiedChanged`.
    void SetModified(bool modified = true);
    const std::string& Title() const { return title_; }
    void SetTitle(std::string title) { title_ = std::move(title); }

    /// Called after the modified flag changed, whoever changed it, so that what shows the flag
    /// (the frame's caption) never tells an old state.
    std::function<void()> modifiedChanged;

private:
    friend class View;
    void Attach(View& view);
    void Detach(View& view);

    std::vector<View*> views_;
    bool modified_ = false;
    std::string title_;
};

}  // namespace korvalin::uikit
