/*
 * Deletes directory trees and collects file names by wildcard, using error codes so that a
 * directory that cannot be opened ends the call quietly. Deletion recurses depth first, while
 * listing looks at a single directory and sorts before appending.
 */
#include "model/Directories.h"

#include "model/CStringList.h"

#include <algorithm>
#include <filesystem>
#include <fnmatch.h>
#include <strings.h>
#include <vector>

namespace korvalin {

namespace fs = std::filesystem;

void DeleteDirectoryTree(const std::string& path)
{
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(path, ec)))
        return;
    fs::directory_iterator it(path, ec);
    if (ec)
        return;
    for (const auto& entry : it) {
        std::string name = entry.path().filename().string();
        std::error_code entryError;
        // is_directory follows links, so the symlink test sends a link to a directory to the plain
        // removal below, which takes only the link.
        if (entry.is_directory(entryError) && !entry.is_symlink(entryError)) {
            if (!name.empty() && name[0] != '.')
                DeleteDirectoryTree(entry.path().string());
        } else {
            fs::remove(entry.path(), entryError);
        }
    }
    fs::remove(path, ec);
}

void ListMatchingFiles(const std::string& pattern, CStringList& list)
{
    fs::path p(pattern);
    fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    std::string wildcard = p.filename().string();
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec)
        return;
    for (const auto& entry : it) {
        std::error_code entryError;
        if (entry.is_directory(entryError))
            continue;
        std::string name = entry.path().filename().string();
        // Without FNM_PERIOD, a leading "*" also matches names that begin with a dot.
        if (name != "." && fnmatch(wildcard.c_str(), name.c_str(), FNM_CASEFOLD) == 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        int c = strcasecmp(a.c_str(), b.c_str());
        return c != 0 ? c < 0 : a < b;
    });
    for (const auto& name : names)
        list.AddTail(name);
}

}  // namespace korvalin
