#pragma once

#include "chronik/ChronikDatabase.h"

namespace korvalin::detail {

/// @brief A transaction for one document operation. It joins one already running (a batch of
/// events stored together), and rolls back when the operation ends by an exception.
class Transaction {
public:
    explicit Transaction(ChronikDatabase& database) : database_(database), began_(!database.InTransaction())
    {
        if (began_)
            database_.BeginTrans();
    }
    ~Transaction()
    {
        if (began_) {
            try {
                database_.Rollback();
            } catch (...) {
                // Already failing: the first error is the one that is reported.
            }
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void Commit()
    {
        if (began_) {
            began_ = false;
            database_.CommitTrans();
        }
    }

private:
    ChronikDatabase& database_;
    bool began_;
};

}  // namespace korvalin::detail
