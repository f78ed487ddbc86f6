#pragma once

#include "chronik/BackupPreferences.h"
#include "chronik/CClassesViewRS.h"
#include "chronik/CEventsEditRS.h"
#include "chronik/CKDFRS.h"
#include "chronik/CStringGroupsViewRS.h"
#include "chronik/CSubtypesViewRS.h"
#include "chronik/ChronikDatabase.h"

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace korvalin {

class ChronikClock;
class ChronikSettings;

/// @brief The texts of the notice shown after a backup.
struct BackupNotice {
    std::string caption;
    std::string heading;
    std::string fileName;  ///< "File Name: " and the backup file's name
    std::string time;  ///< "Time: " and the time of the backup
};

/// What one run of the daily backup did.
enum class BackupOutcome { NotDue, Made, Failed };

/// @brief The event-log document without its windows: the open event database with its five
/// table recordsets, and every change of stored events (opening with the table checks, marking
/// read or deleted, notes, purging, deleting all, the daily backup and its preferences).
///
/// The Qt program hosts it; message boxes go through the program's UI services.
class CChronikDoc {
public:
    /// Copies one file to another; true on success. Replaceable so that tests can make it fail.
    using CopyFunction = std::function<bool(const std::string& source, const std::string& destination)>;
    /// The birth time of a file, empty when the file system keeps none or the file cannot be
    /// found.
    using CreationTimeFunction = std::function<std::optional<std::time_t>(const std::string& path)>;
    /// Writes a compacted copy of the open database into a new file. Replaceable so that tests
    /// can make it fail or lie.
    using CompactFunction = std::function<void(ChronikDatabase& database, const std::string& destination)>;
    /// Puts the emptied copy in place of the live file (a rename); false when it failed.
    using ReplaceFunction = std::function<bool(const std::string& from, const std::string& to)>;

    CChronikDoc(ChronikSettings& settings, const ChronikClock& clock, std::string defaultDatabasePath);
    ~CChronikDoc();
    CChronikDoc(const CChronikDoc&) = delete;
    CChronikDoc& operator=(const CChronikDoc&) = delete;

    // Creation and databases.
    /// Reads the preferences, runs the daily backup and opens the default database with its
    /// checks; always true: the document exists, usable or not. No failure of a step escapes:
    /// a damaged file leaves the document unusable with the message of a corrupt database, a
    /// full disk is reported and leaves the database as it was.
    bool OnNewDocument();
    /// Opens or reopens the five table recordsets; throws DatabaseError when a table cannot be
    /// opened. Empty reference tables are reported but do not fail.
    void OpenRecordsets();
    /// Switches to another database file, keeping the current one when the new one fails.
    /// With no database open, `fallback` is the file to go back to.
    void OpenDatabase(const std::string& path, const std::string& fallback = {});
    /// Closes the recordsets and the database.
    void CloseDatabase();
    /// Closes a database that can no longer be read and leaves the document unusable: opening
    /// another database is the way out.
    void Abandon();
    /// Closes a database whose file was removed or replaced while open (nothing more is
    /// written to it) and leaves the document unusable, remembering the file until another
    /// database opens.
    void LoseFile();
    /// The file let go by `LoseFile`; empty while a database opened since.
    const std::string& LostFile() const { return lostFile_; }

    // Events.
    bool MarkEventDeleted(std::int32_t logId);
    bool MarkEventRead(std::int32_t logId);
    std::string GetEventNotes(std::int32_t logId);
    void SetEventNotes(std::int32_t logId, const std::string& notes);
    void PurgeDeleted();
    void DeleteAllEvents();
    void PurgeUnusedKDFs();
    void MarkAllRead();

    /// Stores one event from the designer; texts longer than their columns are cut.
    void AddEvent(std::int32_t subtypeId, double timeDate, std::int32_t milliseconds, const std::string& device,
                  const std::string& details, std::int32_t kdfId);
    /// Adds a design-file row, or renames the row of that id.
    void AddKDF(const std::string& name, std::int32_t kdfId);

    // The event vocabulary the designer reads (CChronikDocQuery.cpp). An unusable document or
    // an empty table answers 0, -1 or the empty text.
    std::int32_t GetNumClasses();
    std::string GetClassName(std::int32_t classIndex);
    std::int32_t GetNumSubtypesInClass(std::int32_t classIndex, std::int32_t model);
    std::string GetSubtypeName(std::int32_t classIndex, std::int32_t subtypeIndex, std::int32_t model);
    std::int32_t GetSubtypeID(std::int32_t classIndex, std::int32_t subtypeIndex, std::int32_t model);
    std::string GetSubtypeFormatString(std::int32_t subtypeId);
    /// Whether the vocabulary has that event subtype, and the design files table that id:
    /// an event lacking either is never listed.
    bool HasSubtype(std::int32_t subtypeId);
    bool HasKDF(std::int32_t kdfId);
    std::string GetString(std::int32_t stringCode);
    /// The ClassId at a class index, or -1 for all classes (-1 or an index past the end).
    std::int32_t SelectClass(std::int32_t classIndex);
    /// True when the current Subtypes row belongs to the class (-1: any) and to the model.
    bool SubtypeOnModel(std::int32_t classId, std::int32_t model);
    /// The part of a "|"-separated text: 255 gives "", a part past the last gives the last.
    static std::string SplitStringGroup(const std::string& text, int part);

    // Daily backup.
    /// Makes the backup when it is due; true when it made one. The caller then deletes all
    /// events of the reopened database.
    bool BackupDatabase();
    BackupOutcome RunBackup();
    /// Copies a file through a 64 KiB buffer; true on success.
    static bool CopyFile(const std::string& source, const std::string& destination);
    /// The Preferences dialog's OK: empty and stored when valid, else the range message and
    /// nothing changes.
    std::optional<std::string> ApplyPreferences(const BackupPreferences& prefs);
    const BackupPreferences& GetPreferences() const { return prefs_; }
    void LoadPreferences();

    // State.
    bool IsUnusable() const { return unusable_; }
    bool HasNewEvents() const { return newEvents_; }
    void ClearNewEvents() { newEvents_ = false; }
    int GetDayOpened() const { return dayOpened_; }
    void SetDayOpened(int day) { dayOpened_ = day; }
    const std::string& GetDefaultDatabasePath() const { return defaultPath_; }
    void SetDefaultDatabasePath(std::string path) { defaultPath_ = std::move(path); }
    ChronikDatabase& GetDatabase() { return database_; }
    CEventsEditRS* GetEvents() { return events_.get(); }
    CClassesViewRS* GetClasses() { return classes_.get(); }
    CSubtypesViewRS* GetSubtypes() { return subtypes_.get(); }
    CStringGroupsViewRS* GetStringGroups() { return stringGroups_.get(); }
    CKDFRS* GetKDFs() { return kdfs_.get(); }

    // Seams for the backup.
    void SetCopyFunction(CopyFunction copy) { copy_ = std::move(copy); }
    void SetCreationTimeFunction(CreationTimeFunction creationTime) { creationTime_ = std::move(creationTime); }
    void SetCompactFunction(CompactFunction compact) { compact_ = std::move(compact); }
    void SetReplaceFunction(ReplaceFunction replace) { replace_ = std::move(replace); }
    /// Receives the notice after each backup when BackupInform is 1 (the viewer shows it).
    void SetBackupNoticeSink(std::function<void(const BackupNotice&)> sink) { noticeSink_ = std::move(sink); }

private:
    /// Positions the events recordset on the event; false when there is none.
    bool SeekEvent(std::int32_t logId);
    /// Sets Read or Deleted of the event; false when there is no such event.
    bool SetEventFlag(std::int32_t logId, bool CEventsEditRS::*flag);
    bool EventsEmpty() const;
    /// Throws DatabaseError::FileGone before a store when the open file was removed or
    /// replaced: nothing is written to a file that is gone.
    void RefuseGoneFile() const;
    void ResetDeclaredSizes();
    /// Moves Subtypes to the matching row of that position; false when there is none.
    bool SeekSubtype(std::int32_t classIndex, std::int32_t subtypeIndex, std::int32_t model);
    /// Compacts the default database into the backup file and puts a checked, emptied copy of
    /// it in place.
    bool RotateDefaultDatabase(const std::string& backupPath, std::string& failure);
    /// Removes what a backup that was killed part way left in the folder, unless another
    /// program holds the default database (and may be making a backup now). A backup killed
    /// after it was named is finished first: its events leave the live database.
    void RemoveBackupLeftovers(const std::string& folder);
    /// Deletes from the live database the events that the named backup holds.
    void FinishNamedBackup(const std::string& backupPath);
    /// When the default database came to be: its birth time, or where the file system keeps
    /// none the time this program first saw that file (kept in the settings); empty when the
    /// file cannot be found.
    std::optional<std::time_t> DatabaseBirthTime();
    /// Remembers that the default database file as it is now came to be at `when`.
    void RecordDatabaseBirth(std::time_t when);
    /// Runs steps of opening that change the database (emptying after a backup, purging
    /// design-file rows, marking read). A full disk is reported and the document stays usable,
    /// its recordsets back on the database as the undone change left it; any other failure
    /// shows `failureText` and closes the database, leaving the document unusable.
    /// Returns false when the document was made unusable.
    bool RunChangingSteps(const std::function<void()>& steps, const char* failureText);

    ChronikSettings& settings_;
    const ChronikClock& clock_;
    std::string defaultPath_;

    ChronikDatabase database_;
    bool newEvents_ = false;
    bool unusable_ = false;
    std::string lostFile_;
    std::unique_ptr<CEventsEditRS> events_;
    std::unique_ptr<CClassesViewRS> classes_;
    std::unique_ptr<CSubtypesViewRS> subtypes_;
    std::unique_ptr<CStringGroupsViewRS> stringGroups_;
    std::unique_ptr<CKDFRS> kdfs_;
    std::optional<double> lastEventTime_;
    std::int32_t lastMilliseconds_ = -1;
    std::int32_t orderCounter_ = 0;
    BackupPreferences prefs_;
    int dayOpened_ = 0;

    // Declared sizes of the texts from the designer, read once per opened database.
    int deviceSize_ = -1;
    int detailsSize_ = -1;
    int notesSize_ = -1;
    int kdfNameSize_ = -1;

    CopyFunction copy_;
    CreationTimeFunction creationTime_;
    CompactFunction compact_;
    ReplaceFunction replace_;
    std::function<void(const BackupNotice&)> noticeSink_;
};

}  // namespace korvalin
