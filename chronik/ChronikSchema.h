#pragma once

#include <string>

namespace korvalin {

/// @brief The tables of the event database as the delivered database file holds them.
///
/// The program itself never creates or alters a table: this builds the file that is delivered
/// with the system (and the files of the tests and benchmarks), with empty reference tables.
///
/// SQLite keeps index names per database, not per table, so an index stands under the name
/// "<table>.<index>" (Events.idxKDFId beside KDFs.idxKDFId); ChronikDatabase looks indexes up
/// by table and index name alike.
class ChronikSchema {
public:
    /// The statements that create the six tables and their indexes.
    static const char* CreationSql();
    /// Creates a new database file with the six tables; throws DatabaseError when the file
    /// exists already or cannot be written.
    static void CreateDatabase(const std::string& path);
    /// The stored name of a table's index.
    static std::string StoredIndexName(const std::string& table, const std::string& index);
};

}  // namespace korvalin
