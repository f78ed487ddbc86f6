#pragma once
// The recent files as the profile keeps them: shared by the application's start action, its
// File menu and its file commands.

namespace korvalin::detail {

/// The profile's section of the recent files, and how many of them the File menu lists.
inline constexpr const char* kRecentSection = "Recent File List";
inline constexpr int kRecentCount = 4;

}  // namespace korvalin::detail
