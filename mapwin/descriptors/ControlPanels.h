#pragma once

#include <cstddef>

namespace korvalin {
class CAPPKorvalinDoc;
class CDEVInstanceBase;
class DesignPage;
}  // namespace korvalin

namespace korvalin::mapwin {

/// Opens the control panel of a device or processing object: when a page of it is open in the
/// design, shows the one at `panelIndex` (or the first); otherwise makes one control-panel page
/// per dialog of the instance's class, titled with " : " and the instance's path, ties them to
/// the instance and opens them as the tabs of one window, `panelIndex` current. The window has
/// a record of its own that the design does not store; its pages are the design's. Returns the
/// page shown, or null when the instance has no panel.
DesignPage* OpenControlPanel(CAPPKorvalinDoc& doc, CDEVInstanceBase& owner, std::size_t panelIndex);

/// The instance's options changed: each of its control-panel pages that a window shows, in the
/// order of its dialogs and up to the first that none shows, is made again from its dialog under
/// the current options and bound to the instance's values, and the window takes the size of its
/// pages again.
void RefreshControlPanels(CAPPKorvalinDoc& doc, CDEVInstanceBase& owner);

}  // namespace korvalin::mapwin
