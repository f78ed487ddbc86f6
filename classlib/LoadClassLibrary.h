#pragma once

#include "classlib/PRSInfo.h"

#include <functional>
#include <string>
#include <vector>

namespace korvalin {

/// The paths of the regular files of `directory` whose name ends in `extension` in any letter case
/// (".KDI" matches "a.kdi"), in the order of `ListMatchingFiles`.
std::vector<std::string> ListLibraryFiles(const std::string& directory, const std::string& extension);

/// @brief Where the class-library files are and who hears of the device types read.
struct ClassLibraryLocations {
    std::string programDirectory;
    /// The macro directory; empty, or the program directory itself, reads no further folder.
    std::string macroDirectory;
    /// Receives the device types once every file is read (the event-log client).
    std::function<void(const std::vector<BoxDescriptorRecord*>&)> deviceTypesLoaded;
};

/// Reads the class library: the program directory's "*.KDI" files, then, only when there was
/// one, its "*.KMC" files and those of the macro directory. A file that cannot be opened is
/// skipped; one that fails shows its error and the next is read. A reload (after RemoveAll of
/// a completed library) completes the library again. True when a "*.KDI" file existed.
bool LoadClassLibrary(PRSInfo& library, const ClassLibraryLocations& where);

}  // namespace korvalin
