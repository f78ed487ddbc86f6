#pragma once

#include "chronik/TableRecordset.h"

#include <optional>

namespace korvalin {

/// @brief Table recordset on Events: one row per logged event.
class CEventsEditRS : public TableRecordset {
public:
    explicit CEventsEditRS(ChronikDatabase& database) : TableRecordset(database, "Events") {}

    std::int32_t m_LogId = 0;  ///< assigned by the database; never written
    std::int32_t m_SubtypeId = 0;
    std::int32_t m_KDFId = 0;
    std::string m_Device;
    double m_TimeDate = 0.0;  ///< 0: an event without a time
    std::int16_t m_Milliseconds = 0;
    std::int16_t m_Order = 0;
    std::string m_Details;
    std::optional<std::string> m_Notes;  ///< null for a new event
    bool m_Read = false;
    bool m_Deleted = false;

protected:
    void DoFieldExchange(FieldExchange& fx) override
    {
        fx.Long("LogId", m_LogId, true);
        fx.Long("SubtypeId", m_SubtypeId);
        fx.Long("KDFId", m_KDFId);
        fx.Text("Device", m_Device);
        fx.Date("TimeDate", m_TimeDate);
        fx.Short("Milliseconds", m_Milliseconds);
        fx.Short("Order", m_Order);
        fx.Text("Details", m_Details);
        fx.NullableText("Notes", m_Notes);
        fx.Bool("Read", m_Read);
        fx.Bool("Deleted", m_Deleted);
    }
};

}  // namespace korvalin
