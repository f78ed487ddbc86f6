#pragma once

#include <optional>
#include <string>

namespace korvalin {

/// @brief What reading the class library shows on the way: progress on the splash window
/// while the program starts, otherwise in the main window's caption, and the resource
/// library's OEM texts. The program provides the real one; the default shows nothing.
class LibraryLoadFeedback {
public:
    virtual ~LibraryLoadFeedback() = default;
    /// True while the program loads the library at start-up (progress goes to the splash).
    virtual bool IsStartupLoading() const { return false; }
    virtual void SetSplashProgress(int percent) { (void)percent; }
    virtual void SetMainCaption(const std::string& text) { (void)text; }
    /// An entry of the resource library's OEM text table; none when it has no table.
    virtual std::optional<std::string> GetOemInfoText(int entry) const
    {
        (void)entry;
        return std::nullopt;
    }
};

}  // namespace korvalin
