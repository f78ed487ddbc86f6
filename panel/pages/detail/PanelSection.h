#pragma once

#include "model/ByteOrderArchive.h"

namespace korvalin::detail
{

/// Writes one block as the panel reads it: the 2-character tag, a 32-bit length of what
/// follows it (back-patched), a 16-bit 0, the body, then "**".
template <class Body> void WritePanelSection(ByteOrderArchive& ar, const char* tag, Body&& body)
{
    WriteTag(ar, tag);
    ArchiveSection section;
    section.Begin(ar);
    ar.WriteShort(0);
    body();
    WriteTag(ar, "**");
    section.End();
}

} // namespace korvalin::detail
