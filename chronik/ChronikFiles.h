#pragma once

namespace korvalin::chronik_files {

// The event database is an SQLite file, and its name says so: "Chronik.sqlite", and the daily
// backups "Chronik" + DDMMYYYY + ".sqlite" beside it.
inline constexpr const char* kBaseName = "Chronik";
inline constexpr const char* kExtension = ".sqlite";
inline constexpr const char* kDefaultName = "Chronik.sqlite";
/// Filter of the open-file dialog (description|pattern||).
inline constexpr const char* kFileFilter = "SQLite Event Databases (*.sqlite)|*.sqlite||";
inline constexpr const char* kDefaultExtension = "sqlite";

}  // namespace korvalin::chronik_files
