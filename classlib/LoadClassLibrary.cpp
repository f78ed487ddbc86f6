/*
 * Gathers library file paths from one or two directories, feeds them one after another into a
 * single PRSInfo, then announces the device types and lets the library complete itself. The
 * listing decides what is read: macro files are looked for only once a device file has been
 * listed. Completion comes last because macros are built from classes that may sit in other files.
 */
#include "classlib/LoadClassLibrary.h"

#include "model/CStringList.h"
#include "model/Directories.h"
#include "platform/File.h"
#include "platform/UiServices.h"

#include <filesystem>
#include <system_error>

namespace korvalin {

namespace fs = std::filesystem;

std::vector<std::string> ListLibraryFiles(const std::string& directory, const std::string& extension)
{
    CStringList names;
    ListMatchingFiles((fs::path(directory) / ("*" + extension)).string(), names);
    std::vector<std::string> paths;
    for (names.First(); names.IsValid(); names.Next()) {
        // Only regular files: opening a pipe or a device named like a library would block.
        fs::path path = fs::path(directory) / names.GetCurrent();
        std::error_code ec;
        // With the error code, a file that vanishes after the listing is skipped instead of
        // throwing.
        if (fs::is_regular_file(path, ec))
            paths.push_back(path.string());
    }
    return paths;
}

namespace {
void ReadListedFiles(PRSInfo& library, const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        platform::DiskFile file;
        if (!file.TryOpen(path, platform::DiskFile::Mode::Read))
            continue;
        // Declared after the file, so it is destroyed before the file it reads from. The swap mode
        // has to be set before the first read.
        ByteOrderArchive archive(file, platform::Archive::Mode::Load, 4096);
        archive.SetSwap(true);
        // Messages name the file as it was listed, not the long path of the folder it is in.
        library.FileName = fs::path(path).filename().string();
        library.ReadFile(archive);
    }
}

bool SameDirectory(const std::string& a, const std::string& b)
{
    std::error_code ea, eb;
    fs::path pa = fs::weakly_canonical(a, ea), pb = fs::weakly_canonical(b, eb);
    // If either path cannot be resolved, the plain strings decide, and two spellings of one folder
    // then count as different.
    return !ea && !eb ? pa == pb : a == b;
}
}  // namespace

bool LoadClassLibrary(PRSInfo& library, const ClassLibraryLocations& where)
{
    std::vector<std::string> files = ListLibraryFiles(where.programDirectory, ".KDI");
    // Taken from the listing, so the result is true even if no listed file could be opened.
    bool foundLibrary = !files.empty();
    if (foundLibrary) {
        std::vector<std::string> macros = ListLibraryFiles(where.programDirectory, ".KMC");
        files.insert(files.end(), macros.begin(), macros.end());
    }
    ReadListedFiles(library, files);

    // Without the directory comparison, macros in a shared folder would be read twice.
    if (foundLibrary && !where.macroDirectory.empty() && !SameDirectory(where.macroDirectory, where.programDirectory)) {
        std::error_code ec;
        if (fs::is_directory(where.macroDirectory, ec))
            ReadListedFiles(library, ListLibraryFiles(where.macroDirectory, ".KMC"));
        else
            platform::Ui().MessageBox("Macro directory not found, using working directory", platform::kMbOk);
    }
    // An empty function would throw when called, hence the test. The listener runs before
    // completion.
    if (where.deviceTypesLoaded)
        where.deviceTypesLoaded(library.GetBoxes());
    if (library.NeedsCompleting())
        library.CompleteLoad();
    return foundLibrary;
}

}  // namespace korvalin
