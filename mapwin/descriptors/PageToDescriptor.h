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

/// Writes the page as the records of a dialog-box descriptor: its background (the image by
/// its name's string id, else a solid colour, else nothing), then the own record of every
/// object the page accepts, in list order. Returns the number of records written.
int WriteDialogDescriptor(CCVSDataSet& page, ByteOrderArchive& ar, MapMacroBuilder& builder);

/// An element's style as the class library's property tokens (without the end token, which
/// each record writes itself), the way the library's reader takes them back.
void WriteLibraryElementStyle(ByteOrderArchive& ar, const DialogBoxElement& element);

}  // namespace korvalin::mapwin
