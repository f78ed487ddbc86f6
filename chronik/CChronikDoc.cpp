/*
 * Opens, switches and closes the event database, and changes its stored events through five
 * recordsets that share one connection. Opening goes in a fixed order: the file, then
 * OpenRecordsets with its table checks, then the changing steps under RunChangingSteps. A failure
 * that cannot be recovered closes the file and sets unusable_, which turns the event methods into
 * no-ops until OpenDatabase succeeds. Before a store, the methods call RefuseGoneFile, and the
 * long walks run in one Transaction.
 */
#include "chronik/CChronikDoc.h"

#include "chronik/BackupFiles.h"
#include "chronik/CChronikViewRS.h"
#include "chronik/ChronikBusy.h"
#include "chronik/ChronikClock.h"
#include "chronik/ChronikTexts.h"
#include "chronik/DatabaseError.h"
#include "chronik/TextLimits.h"
#include "chronik/detail/Transaction.h"
#include "platform/UiServices.h"

#include <cstdio>

namespace korvalin {

namespace texts = chronik_texts;
using detail::Transaction;

namespace {

void Box(const char* text)
{
    platform::Ui().MessageBox(text, platform::kMbOk);
}

bool IsNoSuchIndex(const DatabaseError& e)
{
    return e.Number() == DatabaseError::kNoSuchIndex;
}

// An existing recordset is closed and opened again rather than replaced, so pointers handed out by
// getters such as GetEvents stay valid across a reopening.
template <class Recordset>
void OpenTable(std::unique_ptr<Recordset>& recordset, ChronikDatabase& database)
{
    if (!recordset)
        recordset = std::make_unique<Recordset>(database);
    else
        recordset->Close();
    recordset->Open();
}

}  // namespace

CChronikDoc::CChronikDoc(ChronikSettings& settings, const ChronikClock& clock, std::string defaultDatabasePath)
    : settings_(settings), clock_(clock), defaultPath_(std::move(defaultDatabasePath)), copy_(&CChronikDoc::CopyFile),
      creationTime_(&FileCreationTime),
      compact_([](ChronikDatabase& database, const std::string& destination) { database.CompactInto(destination); }),
      replace_([](const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; })
{
}

CChronikDoc::~CChronikDoc()
{
    CloseDatabase();
}

bool CChronikDoc::OnNewDocument()
{
    // The order matters: the backup needs the preferences to know whether it is due, and it must
    // finish before the open below, because it locks the default file and may put another file in
    // its place.
    LoadPreferences();
    const bool backedUp = BackupDatabase();
    dayOpened_ = clock_.LocalTime(clock_.Now()).tm_mday;

    // Remembers whether the open already failed with an engine number, which decides the second
    // message: "could not open" after such a failure, "invalid" when the file opened but its
    // tables did not.
    std::optional<int> openError;
    try {
        database_.Open(defaultPath_);
    } catch (const DatabaseError& e) {
        openError = e.Number();
        if (e.Number()) {
            const int n = *e.Number();
            Box(n == DatabaseError::kInUse || n == DatabaseError::kInUseElsewhere ? texts::kDefaultInUse
                : n == DatabaseError::kWriteProtected                             ? texts::kDefaultWriteProtected
                                                                                   : texts::kDefaultMissingOrCorrupt);
        }
        unusable_ = true;
    } catch (const std::exception&) {
        // A failure that did not come from the engine has no number and no message.
        unusable_ = true;
    }
    try {
        OpenRecordsets();
    } catch (const std::exception&) {
        Box(openError.has_value() ? texts::kCouldNotOpen : texts::kDefaultInvalid);
        // Unusable, and not holding the file either.
        CloseDatabase();
        unusable_ = true;
    }
    if (!unusable_) {
        RunChangingSteps(
            [&] {
                // The deletion comes first so that the later steps do not walk events that are
                // about to go. PurgeUnusedKDFs does nothing without events, so the design-file
                // rows outlast an emptied log.
                if (backedUp)
                    DeleteAllEvents();
                PurgeUnusedKDFs();
                MarkAllRead();
            },
            texts::kDefaultMissingOrCorrupt);
    }
    return true;
}

// True means that the document is still usable, not that the steps were completed: after a full
// disk they were cut short, yet the result is true if the recordsets open again.
bool CChronikDoc::RunChangingSteps(const std::function<void()>& steps, const char* failureText)
{
    try {
        steps();
        return true;
    } catch (const std::exception& e) {
        // An exception of another type gives a null pointer here and is handled like any other
        // failure, with failureText.
        const auto* error = dynamic_cast<const DatabaseError*>(&e);
        if (error && error->Number() == DatabaseError::kDiskFull) {
            Box(texts::kDiskFull);
            try {
                OpenRecordsets();
                return true;
            } catch (const std::exception&) {
                // Not even readable any more: unusable, as below.
            }
        } else {
            Box(failureText);
        }
    }
    CloseDatabase();
    unusable_ = true;
    return false;
}

void CChronikDoc::OpenRecordsets()
{
    // The column sizes of the file opened before must not decide where texts for this one are cut.
    ResetDeclaredSizes();
    OpenTable(events_, database_);
    OpenTable(classes_, database_);
    if (classes_->GetRecordCount() == 0)
        Box(texts::kNoClasses);
    OpenTable(subtypes_, database_);
    if (subtypes_->GetRecordCount() == 0)
        Box(texts::kNoSubtypes);
    OpenTable(stringGroups_, database_);
    if (stringGroups_->GetRecordCount() == 0)
        Box(texts::kNoStringGroups);
    OpenTable(kdfs_, database_);
    if (kdfs_->GetRecordCount() == 0)
        Box(texts::kNoKdfs);
    // The list also reads Types, which no recordset edits: a file without it would open here
    // and fail only when the list is shown.
    CChronikViewRS::CheckTables(database_);
}

void CChronikDoc::CloseDatabase()
{
    // The recordsets' statements must go before the connection, or the file stays locked.
    for (TableRecordset* rs : {static_cast<TableRecordset*>(events_.get()), static_cast<TableRecordset*>(classes_.get()),
                               static_cast<TableRecordset*>(subtypes_.get()),
                               static_cast<TableRecordset*>(stringGroups_.get()), static_cast<TableRecordset*>(kdfs_.get())})
        if (rs)
            rs->Close();
    database_.Close();
}

void CChronikDoc::Abandon()
{
    CloseDatabase();
    unusable_ = true;
}

void CChronikDoc::LoseFile()
{
    // The name has to be taken before Abandon closes the database. If it is closed already, the
    // file remembered earlier is kept.
    if (database_.IsOpen())
        lostFile_ = database_.GetName();
    Abandon();
}

// Tries the new file and, if it fails, goes back to the previous one, which is the open database
// or else the fallback. A document that was unusable beforehand does not go back when the new file
// fails to open or lacks its tables. Whichever file ends up open has its events marked read.
void CChronikDoc::OpenDatabase(const std::string& path, const std::string& fallback)
{
    std::string previous = fallback;
    if (database_.IsOpen()) {
        previous = database_.GetName();
        CloseDatabase();
    }
    // Back to the file that worked, when there was one.
    auto reopenPrevious = [&]() -> bool {
        try {
            // The new file may be open with only some of its recordsets, so it is let go first.
            CloseDatabase();
            database_.Open(previous);
            OpenRecordsets();
            return true;
        } catch (const DatabaseError&) {
            CloseDatabase();
            unusable_ = true;
            return false;
        }
    };

    try {
        database_.Open(path);
    } catch (const DatabaseError& e) {
        if (e.Number()) {
            const int n = *e.Number();
            Box(n == DatabaseError::kInUse || n == DatabaseError::kInUseElsewhere ? texts::kOtherInUse
                : n == DatabaseError::kWriteProtected                             ? texts::kOtherWriteProtected
                                                                                   : texts::kOtherMissingOrCorrupt);
        }
        // The tests run from left to right, so the previous file is reopened only when the
        // document was usable and there is a file to return to.
        if (unusable_ || previous.empty() || !reopenPrevious())
            return;
        RunChangingSteps([this] { MarkAllRead(); }, texts::kOtherMissingOrCorrupt);
        return;
    }
    try {
        OpenRecordsets();
    } catch (const DatabaseError&) {
        Box(texts::kOtherInvalid);
        if (unusable_ || previous.empty() || !reopenPrevious())
            return;
    }
    // Must be cleared before the steps run, because MarkAllRead returns at once while it is set.
    // This point is also reached with the previous file, after the new one failed its table
    // checks.
    unusable_ = false;
    lostFile_.clear();
    // Going back makes sense only to a different file: when previous equals path, the file that
    // just failed would be opened again.
    if (RunChangingSteps([this] { MarkAllRead(); }, texts::kOtherMissingOrCorrupt) || previous.empty() ||
        previous == path || !reopenPrevious())
        return;
    // The failed steps set the flag again, though the previous file is now open.
    unusable_ = false;
    RunChangingSteps([this] { MarkAllRead(); }, texts::kOtherMissingOrCorrupt);
}

void CChronikDoc::ResetDeclaredSizes()
{
    // -1 means not read yet; the next text to be stored fetches the size of its column.
    deviceSize_ = detailsSize_ = notesSize_ = kdfNameSize_ = -1;
}

void CChronikDoc::RefuseGoneFile() const
{
    if (database_.FileIsGone())
        throw DatabaseError::FileGone(database_.GetName());
}

bool CChronikDoc::EventsEmpty() const
{
    return !events_ || !events_->IsOpen() || events_->IsEmpty();
}

bool CChronikDoc::SeekEvent(std::int32_t logId)
{
    if (unusable_ || EventsEmpty())
        return false;
    try {
        // The current index decides which column Seek compares. PurgeUnusedKDFs leaves the events
        // on idxKDFId, where a log id of 5 would find an event of design file 5.
        if (events_->GetCurrentIndex() != "idxLogId")
            events_->SetCurrentIndex("idxLogId");
        return events_->Seek(logId);
    } catch (const DatabaseError& e) {
        if (!IsNoSuchIndex(e))
            throw;
    }
    // A file without the index is searched row by row; the walk stops on the match, so the
    // recordset is positioned as after a Seek.
    for (events_->MoveFirst(); !events_->IsEOF(); events_->MoveNext())
        if (events_->m_LogId == logId)
            return true;
    return false;
}

// The member pointer picks the column, so both flags share one way of seeking and storing. An
// unknown event gives false and no write.
bool CChronikDoc::SetEventFlag(std::int32_t logId, bool CEventsEditRS::*flag)
{
    if (!SeekEvent(logId))
        return false;
    RefuseGoneFile();
    events_->Edit();
    (*events_).*flag = true;
    events_->Update();
    return true;
}

bool CChronikDoc::MarkEventDeleted(std::int32_t logId)
{
    return SetEventFlag(logId, &CEventsEditRS::m_Deleted);
}

bool CChronikDoc::MarkEventRead(std::int32_t logId)
{
    return SetEventFlag(logId, &CEventsEditRS::m_Read);
}

std::string CChronikDoc::GetEventNotes(std::int32_t logId)
{
    if (!SeekEvent(logId))
        return {};
    // An event whose notes are null reads the same as one that does not exist: empty.
    return events_->m_Notes.value_or("");
}

void CChronikDoc::SetEventNotes(std::int32_t logId, const std::string& notes)
{
    if (!SeekEvent(logId))
        return;
    RefuseGoneFile();
    if (notesSize_ < 0)
        notesSize_ = events_->GetFieldSize("Notes");
    events_->Edit();
    // Notes longer than the column lose their end.
    events_->m_Notes = KeepFirstChars(notes, notesSize_);
    events_->Update();
}

void CChronikDoc::PurgeDeleted()
{
    // A call that comes while the program is busy is dropped, not postponed.
    if (unusable_ || IsChronikBusy() || EventsEmpty())
        return;
    RefuseGoneFile();
    // One transaction for the whole walk: SQLite would otherwise make every deletion durable
    // on its own, which takes a disk flush per row.
    Transaction transaction(database_);
    for (events_->MoveFirst(); !events_->IsEOF(); events_->MoveNext()) {
        if (events_->m_Deleted)
            events_->Delete();
        PumpChronikMessages();
    }
    // Reached only when the whole walk succeeded; an exception on the way leaves without the
    // commit.
    transaction.Commit();
}

void CChronikDoc::DeleteAllEvents()
{
    if (unusable_ || IsChronikBusy() || EventsEmpty())
        return;
    RefuseGoneFile();
    Transaction transaction(database_);
    for (events_->MoveFirst(); !events_->IsEOF(); events_->MoveNext())
        events_->Delete();
    transaction.Commit();
}

// Deletes the design-file rows that no event refers to. With rows 0, 3, 4 and 5 and events of
// design files 3 and 5, only row 4 goes. The test for empty events matters: without it, an empty
// log would cost every row but 0.
void CChronikDoc::PurgeUnusedKDFs()
{
    if (unusable_ || IsChronikBusy() || !kdfs_ || !kdfs_->IsOpen() || kdfs_->IsEmpty() || EventsEmpty())
        return;
    RefuseGoneFile();
    bool indexed = true;
    try {
        events_->SetCurrentIndex("idxKDFId");
    } catch (const DatabaseError& e) {
        if (!IsNoSuchIndex(e))
            throw;
        // A missing index only makes the search slower: the user is told, and each row is checked
        // by a walk.
        indexed = false;
    }
    if (!indexed)
        Box(texts::kNoKdfIndex);
    // The design-file row 0 stands for all design files in the list's filter and always stays.
    for (kdfs_->MoveFirst(); !kdfs_->IsEOF(); kdfs_->MoveNext()) {
        const std::int32_t id = kdfs_->m_KDFId;
        bool used = false;
        if (indexed) {
            used = id == 0 || events_->Seek(id);
        } else {
            // Walks the events once for each design-file row and stops at the first match, hence
            // the message pumping below in this case only.
            for (events_->MoveFirst(); !events_->IsEOF() && !used; events_->MoveNext())
                used = events_->m_KDFId == id;
            used = used || id == 0;
        }
        if (!used)
            kdfs_->Delete();
        if (!indexed)
            PumpChronikMessages();
    }
}

void CChronikDoc::MarkAllRead()
{
    if (unusable_ || IsChronikBusy() || EventsEmpty())
        return;
    RefuseGoneFile();
    Transaction transaction(database_);
    for (events_->MoveFirst(); !events_->IsEOF(); events_->MoveNext()) {
        // Rows already read are skipped, so a log with nothing new costs no row writes.
        if (!events_->m_Read) {
            events_->Edit();
            events_->m_Read = true;
            events_->Update();
        }
        PumpChronikMessages();
    }
    transaction.Commit();
}

}  // namespace korvalin
