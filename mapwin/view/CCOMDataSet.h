#pragma once

#include "document/MapWindowRecord.h"

#include <string>

namespace korvalin::mapwin {

/// @brief What the document keeps of any window of the design (type and number, title,
/// placement, extent, levels: `DesignPage`), with whether the window's caption has been set.
class CCOMDataSet : public DesignPage {
public:
    static constexpr const char* kMapWindowType = "Map Window";
    static constexpr const char* kMacroWindowType = "Macro Window";

    explicit CCOMDataSet(std::string type) : DesignPage(std::move(type)) { number = -1; }

    /// The user's title (with the suffix when asked), or the type name and number, which never
    /// shows the suffix.
    std::string GetTitle(bool withSuffix) const
    {
        if (title.empty())
            return typeName + " " + std::to_string(number);
        return withSuffix ? title + suffix : title;
    }

    /// The window closed: its caption is set again and it counts as not shown.
    void MarkClosed()
    {
        titleApplied = false;
        windowOpen = false;
    }

    /// The frame caption has been set from the title; not stored.
    bool titleApplied = false;
};

}  // namespace korvalin::mapwin
