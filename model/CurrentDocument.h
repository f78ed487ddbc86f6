#pragma once

#include "platform/Archive.h"

namespace korvalin {

/// The design-file version this program writes.
constexpr int kCurrentDesignFileVersion = 46;

/// The design document open now (not owned), or null. The real document registers itself
/// here; readers of this part of the system only ask it for the design-file version.
platform::ArchiveDocument* GetCurrentDocument();
void SetCurrentDocument(platform::ArchiveDocument* document);

/// The design-file version a reader or writer works to: that of the archive's document, else
/// that of the current document, else the current version.
int DesignFileVersion(const platform::Archive& archive);

}  // namespace korvalin
