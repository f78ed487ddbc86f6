/*
 * Keeps one program-wide pointer to the open document and uses it as the fallback when choosing a
 * design-file version.
 */
#include "model/CurrentDocument.h"

namespace korvalin {

namespace {
platform::ArchiveDocument* currentDocument = nullptr;
}

platform::ArchiveDocument* GetCurrentDocument()
{
    return currentDocument;
}

void SetCurrentDocument(platform::ArchiveDocument* document)
{
    currentDocument = document;
}

int DesignFileVersion(const platform::Archive& archive)
{
    // The archive's own document wins even while another one is current.
    if (const platform::ArchiveDocument* document = archive.GetDocument())
        return document->GetFileVersion();
    if (currentDocument)
        return currentDocument->GetFileVersion();
    return kCurrentDesignFileVersion;
}

}  // namespace korvalin
