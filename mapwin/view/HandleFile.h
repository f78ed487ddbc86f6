#pragma once

#include <string>

namespace korvalin {
class CAPPKorvalinDoc;
class CDEVInfo;
}  // namespace korvalin

namespace korvalin::mapwin {

/// The handle file of a design's network: a line "\"name\",\"handle\"\r\n" for each processing
/// object marked for export, device by device and configuration by configuration. The name is
/// the object's export name, or its object name when it has none; a quote in a name is doubled,
/// so a name with quotes or commas stays one field.
std::string HandleFileText(const CDEVInfo& network);

/// "Export Handle File...": asks where to save (the design's title as the proposed name) and
/// writes the handle file there. False when the user cancelled or the file could not be
/// written ("Could not open file" was shown).
bool ExportHandleFile(CAPPKorvalinDoc& document);

}  // namespace korvalin::mapwin
