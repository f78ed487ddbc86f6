#pragma once

#include "gfx/GfxTypes.h"

#include <cstdint>

namespace korvalin::mapwin {

class cCVSControl;
class cCVSObjectList;
struct DialogBoxElement;

/// Whether Morph may act on the page: Design mode and a single selected object the page
/// accepts. Outside Design mode the page takes no new object, so a replaced control would be
/// lost.
bool CanMorph(cCVSObjectList& page);

/// The Morph command: offers the types the selected bound control may become ("Select object
/// to morph to") and makes them, bound to the same value. True when the page changed; Cancel,
/// no choice or the control's own type change nothing.
bool Morph(cCVSObjectList& page, gfx::Point offset);

/// A new control of `typeId` bound as `source` is, at the source's top-left with its own
/// default size, taking `element`'s settings when given; the source moves down below it.
/// Null (nothing changed) when no such control can be made.
cCVSControl* MorphAdd(cCVSObjectList& page, cCVSControl& source, std::int32_t typeId, DialogBoxElement* element,
                      gfx::Point offset);
/// As MorphAdd, but the source leaves the page (deleted) instead of moving.
cCVSControl* MorphReplace(cCVSObjectList& page, cCVSControl& source, std::int32_t typeId, DialogBoxElement* element,
                          gfx::Point offset);

}  // namespace korvalin::mapwin
