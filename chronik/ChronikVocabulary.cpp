/*
 * Holds the event vocabulary as constant tables and copies it into the reference tables of an
 * event database. WriteInto opens the database, starts a transaction and hands each table to
 * InsertAll with its SQL and a small function that binds one row. Either every table is filled and
 * committed, or the transaction is rolled back and the exception goes on to the caller. The
 * accessors give read-only views of the same tables, so a reader sees just what WriteInto stores.
 */
#include "chronik/ChronikVocabulary.h"

#include "chronik/ChronikDatabase.h"
#include "chronik/detail/Statement.h"

namespace korvalin
{

namespace
{

// ---- The vocabulary ------------------------------------------------------------------------
// Subtype ids are grouped by class (class n uses n00..n99); the designer passes them with every
// event, so an id once shipped keeps its meaning.

constexpr VocabularyClass kClasses[] = {
    {1, "Power"}, {2, "Configuration"}, {3, "Audio"}, {4, "Cooling"}, {5, "Network"}, {6, "Control Panel"},
};

// Icon indexes: 0 red, 1 orange, 2 green, 3 blue.
constexpr VocabularyType kTypes[] = {
    {1, "Fault", 1, 0},
    {2, "Warning", 2, 1},
    {3, "Action", 3, 2},
    {4, "Information", 4, 3},
};

// These repeat the ids of kTypes so that the subtype rows can name them. Nothing checks that the
// two agree, so an id changed in one place must be changed in the other.
enum : std::int32_t { kFault = 1, kWarning = 2, kAction = 3, kInformation = 4 };
// The ids of kClasses, under the same rule; each is also the hundreds digit of its subtypes' ids,
// as kNetwork = 5 goes with 500 to 504.
enum : std::int32_t { kPower = 1, kConfiguration = 2, kAudio = 3, kCooling = 4, kNetwork = 5, kPanel = 6 };

// Models: every DSP device (both editions of the main device and the further family member),
// and the remote control panel.
constexpr unsigned kDsp = kOn4760 | kOn47602 | kOn4700;
// kDsp is 1 + 8 + 2 = 11, and the panel's 4 makes this 15. A new model flag has to be added to one
// of these two masks, or the rows that use them will not cover it.
constexpr unsigned kAll = kDsp | kOn4730;

// Each row gives id, type, class, name, description, priority, models, format string and help, in
// the order of the struct's fields. Priorities are unique over the whole table and run in bands by
// type: faults 1 to 7, warnings 10 to 17, actions 30 to 33, information 40 to 45. Sorting by
// priority therefore also keeps the types together, and a new row should take a free number in its
// type's band. An empty format string marks an event without directives.
constexpr VocabularySubtype kSubtypes[] = {
    {100, kInformation, kPower, "Power On", "The device was switched on and started", 40, kAll,
     "Running on %S", "No action needed."},
    {101, kInformation, kPower, "Power Off", "The device was switched off or lost its supply", 41, kAll, "",
     "If nobody switched the device off, check its mains connection."},
    {102, kFault, kPower, "Supply Failure", "One of the device's power supplies failed", 1, kDsp, "%S failed",
     "The device runs on its other supply. Have the failed supply replaced."},
    {103, kWarning, kPower, "Supply Voltage Low", "A supply rail fell below its lower limit", 10, kDsp,
     "Rail %C at %f V", "Check the mains voltage and the load on the supply."},

    {200, kAction, kConfiguration, "Configuration Loaded", "A configuration was loaded into the device", 30,
     kDsp, "Configuration %F", "No action needed."},
    {201, kAction, kConfiguration, "Preset Recalled", "A global preset was recalled", 31, kAll,
     "Preset %P from the %S", "No action needed."},
    {202, kFault, kConfiguration, "Configuration Load Failed", "The device could not load a configuration", 2,
     kDsp, "Configuration %F, error %D", "Load the design into the device again from the designer."},
    {203, kWarning, kConfiguration, "Configuration Checksum Mismatch",
     "The configuration stored in the device does not match its checksum", 11, kDsp, "Configuration %F",
     "Load the design into the device again; the stored copy may be damaged."},

    {300, kWarning, kAudio, "Input Clip", "An input signal reached full scale", 12, kDsp,
     "Input %C, %D times", "Lower the gain of the source or of the input stage."},
    {301, kWarning, kAudio, "Output Clip", "An output signal reached full scale", 13, kDsp,
     "Output %C, %D times", "Lower the level in the processing before the output."},
    {302, kFault, kAudio, "Output Overload", "An output stage limited its signal to protect its load", 3,
     kDsp, "Output %C for %L ms", "Check the load on the output and the levels feeding it."},
    {303, kInformation, kAudio, "Output Mute", "An output was muted or unmuted", 42, kDsp,
     "Output %C mute %S", "No action needed."},

    {400, kWarning, kCooling, "Temperature High", "The internal temperature passed its warning level", 14,
     kDsp, "%f degrees C at sensor %C", "Check the ventilation of the rack and the fans of the device."},
    {401, kFault, kCooling, "Over Temperature Shutdown", "The device muted its outputs to cool down", 4, kDsp,
     "%f degrees C at sensor %C", "Let the device cool and clear the air path before unmuting."},
    {402, kFault, kCooling, "Fan Failure", "A fan stopped or runs below its speed", 5, kDsp, "Fan %C %S",
     "Have the fan replaced; the device may overheat."},
    {403, kInformation, kCooling, "Fan State", "A fan changed its state", 43, kDsp, "Fan %C %S",
     "No action needed."},

    {500, kFault, kNetwork, "Network Handle Conflict", "Two devices on the network claim the same handle", 6,
     kAll, "Handle %D is used by another device", "Give one of the devices another handle in the designer."},
    {501, kWarning, kNetwork, "Network Link Down", "The device lost its network link", 15, kAll, "Port %C",
     "Check the network cable and the switch port."},
    {502, kInformation, kNetwork, "Network Link Up", "The device's network link came up", 44, kAll,
     "Port %C at %D Mbit/s", "No action needed."},
    {503, kWarning, kNetwork, "Message Retries", "Messages to the device had to be sent again", 16, kAll,
     "%L retries", "Check the network for faults or heavy traffic."},
    {ChronikVocabulary::kDamagedEventRecord, kWarning, kNetwork, "Damaged Event Record",
     "A record of the device's event log could not be read", 17, kAll, "",
     "If it happens again, have the device's event log checked; the record's bytes are in the details."},

    {600, kAction, kPanel, "Panel Keys Locked", "The keys of a control panel were locked", 32, kAll,
     "Locked from the %S", "Unlock the keys from the designer or with the panel's unlock sequence."},
    {601, kAction, kPanel, "Panel Keys Unlocked", "The keys of a control panel were unlocked", 33, kAll,
     "Unlocked from the %S", "No action needed."},
    {602, kInformation, kPanel, "Locked Key Pressed", "A key was pressed while the keys were locked", 45,
     kAll, "Key %C", "No action needed; the key did nothing."},
    {603, kFault, kPanel, "Panel Lost Its Device",
     "The remote control panel lost contact with the device it controls", 7, kOn4730, "Device handle %D",
     "Check the network between the panel and the device."},
};

// Texts a %S directive names by group and part (group * 256 + part).
constexpr VocabularyStringGroup kStringGroups[] = {
    {1, "off|on"},
    {2, "stopped|running|failed"},
    {3, "front panel|network|remote control panel"},
    {4, "primary supply|secondary supply"},
};

// Row 0 holds the events of no saved design and is never purged; the design-file box lists it
// with an "s" appended to its name.
constexpr VocabularyKdf kKdfs[] = {
    {0, "Unsaved design"},
};

}  // namespace

// The span points straight at the constant table, which lasts as long as the program, so callers
// may keep it. The same holds for the four accessors below.
std::span<const VocabularyClass> ChronikVocabulary::Classes()
{
    return kClasses;
}
std::span<const VocabularyType> ChronikVocabulary::Types()
{
    return kTypes;
}
std::span<const VocabularySubtype> ChronikVocabulary::Subtypes()
{
    return kSubtypes;
}
std::span<const VocabularyStringGroup> ChronikVocabulary::StringGroups()
{
    return kStringGroups;
}
std::span<const VocabularyKdf> ChronikVocabulary::Kdfs()
{
    return kKdfs;
}

namespace
{

/// Inserts every row of a table through one statement, its values bound by `bind`.
template <typename Row, std::size_t N, typename Bind>
void InsertAll(const ChronikDatabase& db, const char* sql, const Row (&rows)[N], Bind bind)
{
    // Prepared once and run again for each row; the array's length is deduced, so a row added to a
    // table is written without a change here.
    detail::Statement insert(db.Handle(), sql);
    for (const Row& row : rows) {
        // Every bind function sets all the parameters of its statement, so no value of the
        // previous row can carry over into the next.
        bind(insert, row);
        insert.Run();
    }
}

}  // namespace

// Expects the tables to exist and to lack these ids. A second call on the same file fails at the
// first class, since ClassId 1 is already taken as primary key, and the rollback leaves the stored
// rows as they were.
void ChronikVocabulary::WriteInto(const std::string& path)
{
    ChronikDatabase db;
    db.Open(path);
    // Begun outside the try block, so a failure to open the database or to begin goes to the
    // caller without a rollback of a transaction that never started.
    db.BeginTrans();
    try {
        // The schema declares no foreign keys, so the order of the tables is free, and SQLite will
        // not notice a subtype that names an unknown class or type.
        InsertAll(db, R"(INSERT INTO "Classes" ("ClassId", "Name") VALUES (?, ?))", kClasses,
                  [](detail::Statement& st, const VocabularyClass& c) {
                      st.BindInt(1, c.classId);
                      st.BindText(2, c.name);
                  });
        InsertAll(db,
                  R"(INSERT INTO "Types" ("TypeId", "Name", "Priority", "IconIndex") VALUES (?, ?, ?, ?))",
                  kTypes, [](detail::Statement& st, const VocabularyType& t) {
                      st.BindInt(1, t.typeId);
                      st.BindText(2, t.name);
                      st.BindInt(3, t.priority);
                      st.BindInt(4, t.iconIndex);
                  });
        InsertAll(db, R"(INSERT INTO "Subtypes"
            ("SubtypeId", "TypeId", "ClassId", "Name", "Description", "Priority",
             "On4760", "On4700", "On4730", "FormatString", "Help", "On47602")
            VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))",
                  kSubtypes, [](detail::Statement& st, const VocabularySubtype& s) {
                      // Parameter numbers start at 1 and follow the column list in the SQL, not
                      // the field order of the struct; a column added in the middle shifts all the
                      // numbers after it.
                      st.BindInt(1, s.subtypeId);
                      st.BindInt(2, s.typeId);
                      st.BindInt(3, s.classId);
                      st.BindText(4, s.name);
                      st.BindText(5, s.description);
                      st.BindInt(6, s.priority);
                      // The mask is split into one 0 or 1 per column; the comparison matters
                      // because the bare result would be the flag's own value, such as 8 for
                      // kOn47602. A kDsp row (11) stores 1, 1, 0 here and 1 in On47602.
                      st.BindInt(7, (s.models & kOn4760) != 0);
                      st.BindInt(8, (s.models & kOn4700) != 0);
                      st.BindInt(9, (s.models & kOn4730) != 0);
                      st.BindText(10, s.formatString);
                      st.BindText(11, s.help);
                      // On47602 is the last column of the table, behind Help, so its flag is bound
                      // apart from the other three.
                      st.BindInt(12, (s.models & kOn47602) != 0);
                  });
        // The texts of a group are stored as one string and told apart by position: code 3 * 256 +
        // 2 = 770 means "remote control panel". New texts belong at the end of a group, because
        // inserting one would change the meaning of the codes after it.
        InsertAll(db, R"(INSERT INTO "StringGroups" ("StringGroupId", "String") VALUES (?, ?))",
                  kStringGroups, [](detail::Statement& st, const VocabularyStringGroup& g) {
                      st.BindInt(1, g.stringGroupId);
                      st.BindText(2, g.texts);
                  });
        // KDFId is no primary key, so the id 0 is given explicitly and the table would not reject
        // a second row with it.
        InsertAll(db, R"(INSERT INTO "KDFs" ("KDFId", "KDFName") VALUES (?, ?))", kKdfs,
                  [](detail::Statement& st, const VocabularyKdf& k) {
                      st.BindInt(1, k.kdfId);
                      st.BindText(2, k.name);
                  });
        // Inside the try block, so that a failed commit is rolled back as well.
        db.CommitTrans();
    } catch (...) {
        // Undoes the tables already filled, then passes on the same exception, so the caller
        // learns the first cause.
        db.Rollback();
        throw;
    }
}

}  // namespace korvalin
