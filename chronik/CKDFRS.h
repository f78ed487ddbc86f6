#pragma once

#include "chronik/TableRecordset.h"

namespace korvalin {

/// @brief Table recordset on KDFs: one row per design file of the designer.
class CKDFRS : public TableRecordset {
public:
    explicit CKDFRS(ChronikDatabase& database) : TableRecordset(database, "KDFs") {}

    std::int32_t m_KDFId = 0;
    std::string m_KDFName;

protected:
    void DoFieldExchange(FieldExchange& fx) override
    {
        fx.Long("KDFId", m_KDFId);
        fx.Text("KDFName", m_KDFName);
    }
};

}  // namespace korvalin
