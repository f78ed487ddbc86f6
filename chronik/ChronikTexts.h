#pragma once

namespace korvalin::chronik_texts {

// Message boxes of the document, all modal with an OK button and titled "Chronik".
inline constexpr const char* kTitle = "Chronik";
inline constexpr const char* kDefaultInUse = "Default database already in use";
inline constexpr const char* kDefaultWriteProtected = "Default path is write protected";
inline constexpr const char* kDefaultMissingOrCorrupt = "Default database non-existent or corrupt";
inline constexpr const char* kCouldNotOpen = "Could not open database";
inline constexpr const char* kDefaultInvalid = "Default Database is invalid";
inline constexpr const char* kNoClasses = "No class records present\nEvents cannot be displayed";
inline constexpr const char* kNoSubtypes = "No Subtype records present\nEvents cannot be displayed";
inline constexpr const char* kNoStringGroups = "No String Group records present";
inline constexpr const char* kNoKdfs = "No KDF File records present\nEvents cannot be displayed";
inline constexpr const char* kOtherInUse = "Database in use by another application - could not open";
inline constexpr const char* kOtherWriteProtected = "Database is write protected - could not open";
inline constexpr const char* kOtherMissingOrCorrupt = "Database non-existent or corrupt - could not open";
inline constexpr const char* kOtherInvalid = "Invalid Database - could not open";
inline constexpr const char* kNoKdfIndex = "Index idxKDFId not found";
/// Shown when a due backup could not be made; the live database is then as it was.
inline constexpr const char* kBackupFailed =
    "The Event Log database could not be backed up.\nThe database has been left as it was.";

/// Shown when the disk is full while the document changes the database; the change is undone
/// and the database stays as it was.
inline constexpr const char* kDiskFull = "Not enough space on disk\nThe Event Log database could not be changed.";
/// Shown, with the engine's own words below it, when a command fails on the database for
/// another reason (a damaged table); the list then shows what is stored.
inline constexpr const char* kDatabaseFailed = "The Event Log database could not be read or changed.";

// The backup notice.
inline constexpr const char* kNoticeCaption = "Event Log Backup ";
inline constexpr const char* kNoticeHeading = "The Event Log database file has been backed up";
inline constexpr const char* kNoticeFilePrefix = "File Name: ";
inline constexpr const char* kNoticeTimePrefix = "Time: ";
inline constexpr const char* kNoticeTimeFormat = "%B %d, %Y - %H:%M";

// The Preferences dialog.
inline constexpr const char* kPrefsCaption = "Chronik Preferences";
/// The standard message of a number outside its range (%1 and %2 are the limits).
inline constexpr const char* kIntegerRange = "Please enter an integer between %1 and %2.";

}  // namespace korvalin::chronik_texts
