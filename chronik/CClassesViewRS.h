#pragma once

#include "chronik/TableRecordset.h"

namespace korvalin {

/// @brief Table recordset on Classes: the event classes.
class CClassesViewRS : public TableRecordset {
public:
    explicit CClassesViewRS(ChronikDatabase& database) : TableRecordset(database, "Classes") {}

    std::int32_t m_ClassId = 0;
    std::string m_Name;

protected:
    void DoFieldExchange(FieldExchange& fx) override
    {
        fx.Long("ClassId", m_ClassId);
        fx.Text("Name", m_Name);
    }
};

}  // namespace korvalin
