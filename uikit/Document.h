#pragma once

#include "uikit/CommandTarget.h"

#include <cstdint>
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
    void SetModified(bool modified = true) { modified_ = modified; }
    const std::string& Title() const { return title_; }
    void SetTitle(std::string title) { title_ = std::move(title); }

private:
    friend class View;
    void Attach(View& view);
    void Detach(View& view);

    std::vector<View*> views_;
    bool modified_ = false;
    std::string title_;
};

}  // namespace korvalin::uikit
