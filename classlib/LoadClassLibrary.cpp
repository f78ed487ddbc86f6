#include "classlib/LoadClassLibrary.h"

#include "platform/File.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <filesystem>
#include <strings.h>
#include <system_error>

namespace korvalin {

namespace fs = std::filesystem;

std::string ProgramDirectory()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

std::vector<std::string> ListLibraryFiles(const std::string& directory, const std::string& extension)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.size() <= extension.size() ||
            strcasecmp(name.c_str() + name.size() - extension.size(), extension.c_str()) != 0)
            continue;
        std::error_code typeError;
        if (it->is_regular_file(typeError))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        int c = strcasecmp(a.c_str(), b.c_str());
        return c != 0 ? c < 0 : a < b;
    });
    std::vector<std::string> paths;
    for (const std::string& name : names)
        paths.push_back((fs::path(directory) / name).string());
    return paths;
}

namespace {
void ReadListedFiles(PRSInfo& library, const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        platform::DiskFile file;
        if (!file.TryOpen(path, platform::DiskFile::Mode::Read))
            continue;
        ByteOrderArchive archive(file, platform::Archive::Mode::Load, 4096);
        archive.SetSwap(true);
        library.FileName = path;
        library.ReadFile(archive);
    }
}

bool SameDirectory(const std::string& a, const std::string& b)
{
    std::error_code ea, eb;
    fs::path pa = fs::weakly_canonical(a, ea), pb = fs::weakly_canonical(b, eb);
    return !ea && !eb ? pa == pb : a == b;
}
}  // namespace

bool LoadClassLibrary(PRSInfo& library, const ClassLibraryLocations& where)
{
    std::vector<std::string> files = ListLibraryFiles(where.programDirectory, ".KDI");
    bool foundLibrary = !files.empty();
    if (foundLibrary) {
        std::vector<std::string> macros = ListLibraryFiles(where.programDirectory, ".KMC");
        files.insert(files.end(), macros.begin(), macros.end());
    }
    ReadListedFiles(library, files);

    if (foundLibrary && !where.macroDirectory.empty() && !SameDirectory(where.macroDirectory, where.programDirectory)) {
        std::error_code ec;
        if (fs::is_directory(where.macroDirectory, ec))
            ReadListedFiles(library, ListLibraryFiles(where.macroDirectory, ".KMC"));
        else
            platform::Ui().MessageBox("Macro directory not found, using working directory", platform::kMbOk);
    }
    if (where.deviceTypesLoaded)
        where.deviceTypesLoaded(library.GetBoxes());
    if (library.NeedsCompleting())
        library.CompleteLoad();
    return foundLibrary;
}

}  // namespace korvalin
