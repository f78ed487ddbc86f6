#pragma once

#include "shell/Preferences.h"

#include <vector>

namespace korvalin {

class CAPPKorvalinDoc;
namespace platform {
class Profile;
}

/// The application's preferences (command 32914): the sheet "Korvalin Properties" with the
/// General, Directories and Comms pages; true on OK (the keys are written; the caller then
/// reads its preferences again).
bool RunPreferences(platform::Profile& profile);

/// The title block page of the design's properties; on OK the flags, the metafile and the
/// field values go back into the document. True on OK. Only tests call it.
bool RunTitleBlockPage(CAPPKorvalinDoc& document, platform::Profile* profile);

/// The event filters page of the design's properties over every device of the design; on OK
/// the choices are applied to each device's filter. True on OK. Only tests call it.
bool RunChronikFilters(CAPPKorvalinDoc& document, std::vector<EventClassEntry> classes);

/// The design's "File Properties" sheet: the design's Security page, then the Title Block and
/// Chronik Filters pages; on OK every page's choices go into the design. True on OK.
bool RunFileProperties(CAPPKorvalinDoc& document, platform::Profile* profile, std::vector<EventClassEntry> classes);


}  // namespace korvalin
