#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace korvalin {

/// @brief An error of the event database, carrying the engine's error number when the engine
/// gave one.
///
/// The numbers that the document tells apart keep the values the program has always used:
/// `kInUse` and `kInUseElsewhere` for a file another program holds, `kWriteProtected` for a
/// file or folder that cannot be written; every other failure carries a number of its own.
class DatabaseError : public std::runtime_error {
public:
    static constexpr int kInUse = 3045;
    static constexpr int kInUseElsewhere = 3356;
    static constexpr int kWriteProtected = 3051;
    static constexpr int kNotFound = 3024;
    static constexpr int kCorrupt = 3343;
    static constexpr int kDiskFull = 3026;
    static constexpr int kNoSuchIndex = 3800;
    static constexpr int kGeneral = 3000;
    /// The open file was removed or replaced since it was opened (`FileGone`).
    static constexpr int kFileGone = 3044;

    DatabaseError(std::optional<int> number, const std::string& what)
        : std::runtime_error(what), number_(number)
    {
    }
    /// The refusal to write to an open file that was removed or replaced at `path`.
    static DatabaseError FileGone(const std::string& path)
    {
        return DatabaseError(kFileGone, "The Event Log database file was removed or replaced while Chronik had it "
                                        "open:\n" +
                                            path + "\n\nNothing more is written to it. Open a database to go on.");
    }
    /// The engine's error number; empty for a failure that did not come from the engine.
    std::optional<int> Number() const { return number_; }

private:
    std::optional<int> number_;
};

/// The engine error number for an SQLite result code and the system error behind it.
int EngineErrorNumber(int sqliteCode, int systemErrno);

}  // namespace korvalin
