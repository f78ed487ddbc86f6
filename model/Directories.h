#pragma once

#include <string>

namespace korvalin {

class CStringList;

/// Deletes every file below path and the directories whose names do not begin with "."; then
/// removes path itself (which fails, silently, when a hidden directory kept it from emptying).
/// Deletes nothing when path cannot be entered; single failures are ignored. Symbolic links are
/// removed, never followed.
void DeleteDirectoryTree(const std::string& path);

/// Appends to list the name (without directory) of every entry matching the wildcard pattern
/// ("dir/*.KDI", "*.KMC") that is not a directory. Names match without regard to case, as the
/// library and macro files were named on a case-blind file system; the names come sorted
/// without regard to case (then byte by byte), so that loading order does not depend on the
/// file system.
void ListMatchingFiles(const std::string& pattern, CStringList& list);

}  // namespace korvalin
