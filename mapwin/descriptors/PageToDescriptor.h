#pragma once

#include "mapwin/MapMacroBuilder.h"

namespace korvalin {
class ByteOrderArchive;
}

namespace korvalin::mapwin {

class CCVSDataSet;
struct DialogBoxElement;

/// The record kind of a page's background in a descriptor.
inline constexpr std::uint16_t kBackgroundRecordKind = 19;

/// Writes the page's background record (the image by its name's string id, else a solid
/// colour); nothing, and 0 returned, for a page without either. Returns the records written.
int WriteDialogBackground(CCVSDataSet& page, ByteOrderArchive& ar, MapMacroBuilder& builder);

/// Writes the page as the records of a dialog-box descriptor: its background (the image by
/// its name's string id, else a solid colour, else nothing), then every object's own record
/// in list order. Returns the number of records written.
int WriteDialogDescriptor(CCVSDataSet& page, ByteOrderArchive& ar, MapMacroBuilder& builder);

/// An element's style as the class library's property tokens (without the end token, which
/// each record writes itself), the way the library's reader takes them back.
void WriteLibraryElementStyle(ByteOrderArchive& ar, const DialogBoxElement& element);

}  // namespace korvalin::mapwin
