#pragma once

#include "gfx/GfxTypes.h"
#include "gfx/LogFont.h"

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvalin::uikit {

/// @brief What a file dialog is asked: open or save, the title, the filter in the framework's
/// form ("Description|*.ext;*.ex2|Other|*.*||"), the default extension (added to a name
/// without one on saving), the starting folder or file, and whether saving over a file asks.
struct FileDialogRequest {
    bool open = true;
    std::string title;
    std::string filter;
    std::string defaultExtension;
    std::string initialPath;
    bool overwritePrompt = true;
    /// Chooses a folder instead of a file (only folders shown; the answer is the folder).
    bool directory = false;
};

/// The (description, patterns) pairs of a framework filter text; an empty text gives none.
std::vector<std::pair<std::string, std::string>> ParseFileFilter(const std::string& filter);
/// The chosen file with the default extension added when it names none (saving only).
std::string ApplyDefaultExtension(const std::string& path, const std::string& extension);

/// A font with the colour the font dialog's effects choose.
struct FontChoice {
    gfx::LogFont font;
    gfx::Colour colour = gfx::kBlack;
};

/// @brief The common file, colour and font dialogs behind one interface, so the Parts'
/// commands that ask for a file or a colour are testable: the Qt program installs its dialogs,
/// tests queue answers. Each returns none when the user cancels.
class CommonDialogs {
public:
    virtual ~CommonDialogs() = default;
    virtual std::optional<std::string> AskFile(const FileDialogRequest& request) = 0;
    virtual std::optional<gfx::Colour> AskColour(gfx::Colour initial) = 0;
    virtual std::optional<FontChoice> AskFont(const FontChoice& initial) = 0;
};

/// The installed common dialogs; until a program installs its own every dialog is cancelled.
CommonDialogs& Common();
void SetCommonDialogs(CommonDialogs* dialogs);

/// @brief Common dialogs for tests: answers queued per kind, requests recorded; a dialog with
/// no queued answer is cancelled.
class ScriptedCommonDialogs : public CommonDialogs {
public:
    std::deque<std::optional<std::string>> files;
    std::deque<std::optional<gfx::Colour>> colours;
    std::deque<std::optional<FontChoice>> fonts;
    std::vector<FileDialogRequest> fileRequests;

    std::optional<std::string> AskFile(const FileDialogRequest& request) override;
    std::optional<gfx::Colour> AskColour(gfx::Colour initial) override;
    std::optional<FontChoice> AskFont(const FontChoice& initial) override;
};

}  // namespace korvalin::uikit
