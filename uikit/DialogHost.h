#pragma once

#include <deque>
#include <functional>

namespace korvalin::uikit {

class Dialog;
class PropertySheet;

/// @brief Opens the windows of dialogs and property sheets. The Qt program installs one that
/// builds real windows; tests install a scripted one. Without one, a modal dialog initialises
/// and ends at once with Cancel.
class DialogHost {
public:
    virtual ~DialogHost() = default;
    /// Shows the dialog modally; returns its result once it ended.
    virtual int RunModal(Dialog& dialog) = 0;
    virtual void ShowModeless(Dialog& dialog) = 0;
    virtual void CloseModeless(Dialog& dialog) = 0;
    virtual int RunSheet(PropertySheet& sheet) = 0;
};

DialogHost& Dialogs();
/// Installs `host` (not owned); null restores the default.
void SetDialogHost(DialogHost* host);

/// @brief A dialog host for tests: each modal run initialises the dialog and hands it to the
/// next queued script, which plays the user; a dialog the script leaves open is cancelled.
class ScriptedDialogHost : public DialogHost {
public:
    using Script = std::function<void(Dialog&)>;
    using SheetScript = std::function<void(PropertySheet&)>;

    void Queue(Script script) { scripts_.push_back(std::move(script)); }
    void QueueSheet(SheetScript script) { sheetScripts_.push_back(std::move(script)); }
    int Runs() const { return runs_; }

    int RunModal(Dialog& dialog) override;
    void ShowModeless(Dialog& dialog) override;
    void CloseModeless(Dialog&) override {}
    int RunSheet(PropertySheet& sheet) override;

private:
    std::deque<Script> scripts_;
    std::deque<SheetScript> sheetScripts_;
    int runs_ = 0;
};

}  // namespace korvalin::uikit
