#pragma once

#include "chronik/TableRecordset.h"

namespace korvalin {

/// @brief Table recordset on StringGroups: numbered groups of texts separated by "|".
class CStringGroupsViewRS : public TableRecordset {
public:
    explicit CStringGroupsViewRS(ChronikDatabase& database) : TableRecordset(database, "StringGroups") {}

    std::int32_t m_StringGroupId = 0;
    std::string m_String;

protected:
    void DoFieldExchange(FieldExchange& fx) override
    {
        fx.Long("StringGroupId", m_StringGroupId);
        fx.Text("String", m_String);
    }
};

}  // namespace korvalin
