#pragma once

#include "classlib/CAES24Path.h"
#include "document/MapWindowRecord.h"
#include "model/Identity.h"
#include "network/NetworkDeviceEntry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvalin {
class CAPPKorvalinDoc;
}
namespace korvalin::uikit {
struct MenuItem;
}

namespace korvalin::mapwin {

class cCVSObjectList;

// The linking and page operations that the map view runs from its commands and menus. Each
// works on the objects of one page that are selected.

/// "Links controls using a law" and the context menu's "Link".
inline constexpr std::uint32_t kCmdLink = 32912;
/// The context menu's "Unlink".
inline constexpr std::uint32_t kCmdUnlink = 49153;

/// @brief A link button as linking makes it: it switches the link it is given.
class MapLinkTarget {
public:
    virtual ~MapLinkTarget() = default;
    /// The button targets the link and shows it on.
    virtual void SetLinkTarget(const Identity& link) = 0;
};

/// @brief A window link button as its page refreshes it.
class MapWindowListOwner {
public:
    virtual ~MapWindowListOwner() = default;
    /// Rebuilds the list of windows the button opens.
    virtual void RefreshWindowList() = 0;
    /// Titles still waiting without a suffix take the suffix of the panel the page belongs to
    /// (" : " and its owner's path).
    virtual void CompleteTitles(const std::string& panelSuffix) = 0;
};

/// @brief A port connector as the cable collection reads it: its label names the far port as
/// device, separator, port.
class MapPortConnector {
public:
    virtual ~MapPortConnector() = default;
    virtual std::string GetLabel() const = 0;
};

/// Links the values of the selected controls under a law the user picks (and, when the law
/// asks for it, the roles the user gives them): a new enabled link "Ass<n>" with a link
/// button at the page's top left in Design mode. Refused with a message when a value is
/// linked already or two controls share a value, or when no law fits; silently when a
/// selected object is not accepted or bound. With a design, the design is marked changed and
/// from 100 links on its configurations' link counts are checked. True when a link was made;
/// the view then clears the undo history.
bool LinkSelectedControls(cCVSObjectList& page, CAPPKorvalinDoc* design = nullptr);

/// Dissolves the link of the first selected control's value.
void UnlinkSelectedControls(cCVSObjectList& page);

/// Appends "Link" or, when every selected value is in one link, "Unlink" to a context menu;
/// nothing when the selection holds an unaccepted or unbound object, values of different
/// links, or two values of one processing object of the classes that take one link per
/// object.
void AddLinkMenuItem(cCVSObjectList& page, std::vector<uikit::MenuItem>& menu);

/// Every window link button of the page rebuilds its list of windows; on a control panel's
/// page (`panelSuffix` not empty) its titles still waiting name that panel's pages first.
void RefreshWindowLinkButtons(cCVSObjectList& page, const std::string& panelSuffix = {});

/// The status bar shows the position and size of the one selected object the page accepts.
void ShowSelectionInStatusBar(cCVSObjectList& page);
/// Clears the status bar's position and size.
void ClearStatusPositionAndSize();

/// One cable for the kit list: `first` is the end at the output (kind 5) port, `second` the
/// end at the input (kind 4) port.
using korvalin::CAES24PathPair;

/// The cables of the page's cross-map wires between device blocks and port connectors. A
/// cable drawn to another page appears on both pages, once as drawn and once as the mirror
/// wire the other page placed; only one of the two is counted.
std::vector<CAES24PathPair> CollectDeviceConnections(cCVSObjectList& page);

/// The page's cables as the kit list names them (a page's `CollectCables` answers with it).
void AppendDesignCables(cCVSObjectList& page, std::vector<DesignCable>& cables);

}  // namespace korvalin::mapwin
