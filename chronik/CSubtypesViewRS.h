#pragma once

#include "chronik/TableRecordset.h"

namespace korvalin {

/// @brief Table recordset on Subtypes: the events' names, formats and help. The optional
/// twelfth column On47602 is not bound; it is read by name where a database has it.
class CSubtypesViewRS : public TableRecordset {
public:
    explicit CSubtypesViewRS(ChronikDatabase& database) : TableRecordset(database, "Subtypes") {}

    std::int32_t m_SubtypeId = 0;
    std::int32_t m_TypeId = 0;
    std::int32_t m_ClassId = 0;
    std::string m_Name;
    std::string m_Description;
    std::int32_t m_Priority = 0;
    bool m_On4760 = false;
    bool m_On4700 = false;
    bool m_On4730 = false;
    std::string m_FormatString;
    std::string m_Help;

protected:
    void DoFieldExchange(FieldExchange& fx) override
    {
        fx.Long("SubtypeId", m_SubtypeId);
        fx.Long("TypeId", m_TypeId);
        fx.Long("ClassId", m_ClassId);
        fx.Text("Name", m_Name);
        fx.Text("Description", m_Description);
        fx.Long("Priority", m_Priority);
        fx.Bool("On4760", m_On4760);
        fx.Bool("On4700", m_On4700);
        fx.Bool("On4730", m_On4730);
        fx.Text("FormatString", m_FormatString);
        fx.Text("Help", m_Help);
    }
};

}  // namespace korvalin
