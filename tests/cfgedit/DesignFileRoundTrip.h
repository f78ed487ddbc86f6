#pragma once

// What opening a damaged design file must survive: the whole file read, what was read stored
// again, and the design closed, as File > Open, Save and Close do.

#include "document/KorvalinDoc.h"
#include "platform/Archive.h"
#include "platform/File.h"

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace korvalin::test {

/// Reads the bytes as a whole design file over `library`, stores what was read, then closes
/// the design; false when the file was refused. `errors`: what the read reported.
inline bool ReadStoreAndClose(PRSInfo& library, const std::vector<std::uint8_t>& bytes,
                              std::vector<std::string>* errors = nullptr)
{
    CAPPKorvalinDoc doc(&library);
    bool read = false;
    try {
        platform::MemFile file(bytes);
        platform::Archive in(file, platform::Archive::Mode::Load, 4096, &doc);
        doc.ReadDesignFile(in);
        read = true;
        if (errors)
            *errors = doc.errorsFound;
        platform::MemFile copy;
        platform::Archive out(copy, platform::Archive::Mode::Store, 4096, &doc);
        doc.WriteDesignFile(out);
        out.Close();
    } catch (const std::exception&) {
        // refused as the document refuses it on opening
    }
    doc.OnCloseDocument();
    return read;
}

}  // namespace korvalin::test
