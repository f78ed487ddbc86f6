#pragma once

#include "uikit/Dialog.h"

#include <functional>
#include <string>
#include <vector>

namespace korvalin::uikit {

/// @brief One page of a property sheet: a dialog whose window is created the first time the
/// page is shown, that may refuse to be left, and that applies its data on OK only when it
/// was ever shown.
class PropertyPage : public Dialog {
public:
    using Dialog::Dialog;

    /// The page becomes the current one (after its creation on first show).
    virtual bool OnSetActive() { return true; }
    /// The page is about to be left (another page, or OK): false keeps it. The default takes
    /// and validates its data.
    virtual bool OnKillActive() { return UpdateData(true); }
    /// OK of the sheet, for every page that was created.
    virtual void OnApply() {}
};

/// @brief A property sheet without Apply and Help: a title and its pages, the current one,
/// OK and Cancel. Pages are not owned.
class PropertySheet {
public:
    explicit PropertySheet(std::string title) : title_(std::move(title)) {}

    const std::string& Title() const { return title_; }
    void AddPage(PropertyPage& page) { pages_.push_back(&page); }
    std::size_t PageCount() const { return pages_.size(); }
    PropertyPage& Page(std::size_t index) { return *pages_.at(index); }
    int ActiveIndex() const { return active_; }

    /// Shows the first page (the host calls it when the window opens).
    void Open();
    /// Moves to page `index`: false when the current page refuses to be left.
    bool SetActivePage(int index);
    /// OK: the current page must let go; then every created page applies. True when ended.
    bool PressOk();
    void PressCancel();
    bool IsEnded() const { return ended_; }
    int Result() const { return result_; }

    /// Ends the sheet as Cancel does, from outside its window: what it shows went away while
    /// it was open. The window closes (through the closer its host set) and nothing is applied.
    void Close();
    /// How the host closes the sheet's window while it runs; empty when it has none.
    void SetCloser(std::function<void()> closer) { closer_ = std::move(closer); }

    /// Runs the sheet modally through the installed dialog host; a `platform::ModalWatch`
    /// whose object goes meanwhile closes it (`Close`), and so does a going, which tells the
    /// user when a page held their entries (`TellNotAppliedAfterGoing`).
    int DoModal();

private:
    std::function<void()> closer_;
    std::string title_;
    std::vector<PropertyPage*> pages_;
    int active_ = -1;
    bool ended_ = false;
    int result_ = 0;
};

}  // namespace korvalin::uikit
