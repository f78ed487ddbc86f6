/*
 * Lets one list of members in a recordset serve four jobs: naming its columns, reading a row,
 * binding parameters and emptying the members. Each typed function hands Move a pair of lambdas;
 * Move asks Next whether the member takes part and at which position, then reads, binds or empties
 * it. The position lives only in counters that are not set back, so each pass needs a new object
 * and must list the members in the same order.
 */
#include "chronik/FieldExchange.h"

#include "chronik/AutomationDate.h"
#include "chronik/DatabaseError.h"
#include "chronik/detail/Statement.h"

#include <string>

namespace korvalin {

// Columns count from 0 and parameters from 1, hence the two kinds of increment. With a counter Id
// followed by Name, a read that has skipped the row id takes columns 1 and 2, while a write passes
// over Id and binds Name to parameter 1.
bool FieldExchange::Next(const char* column, bool counter, int& index)
{
    switch (op_) {
    case Op::Names:
        columns_.push_back({column, counter});
        return false;
    case Op::Read:
        index = column_++;
        return true;
    case Op::Write:
        if (counter)
            return false;
        index = ++parameter_;
        return true;
    case Op::Clear:
        index = 0;
        return true;
    }
    return false;
}

template <class T, class Read, class Write>
void FieldExchange::Move(const char* column, bool counter, T& value, Read read, Write write)
{
    int i = 0;
    if (!Next(column, counter, i))
        return;
    // Clearing ends in the last branch without using the statement, which may be null for that
    // job.
    if (op_ == Op::Read)
        value = read(*statement_, i);
    else if (op_ == Op::Write)
        write(*statement_, i, value);
    else
        value = T{};
}

void FieldExchange::Long(const char* column, std::int32_t& value, bool counter)
{
    Move(
        column, counter, value, [](detail::Statement& s, int i) { return static_cast<std::int32_t>(s.Int(i)); },
        [](detail::Statement& s, int i, std::int32_t v) { s.BindInt(i, v); });
}

void FieldExchange::Short(const char* column, std::int16_t& value)
{
    Move(
        column, false, value, [](detail::Statement& s, int i) { return static_cast<std::int16_t>(s.Int(i)); },
        [](detail::Statement& s, int i, std::int16_t v) { s.BindInt(i, v); });
}

void FieldExchange::Text(const char* column, std::string& value)
{
    Move(
        column, false, value, [](detail::Statement& s, int i) { return s.Text(i); },
        [](detail::Statement& s, int i, const std::string& v) { s.BindText(i, v); });
}

void FieldExchange::NullableText(const char* column, std::optional<std::string>& value)
{
    // Null is tested before the text is taken, because Statement::Text gives an empty string for
    // null as well.
    Move(
        column, false, value,
        [](detail::Statement& s, int i) { return s.IsNull(i) ? std::nullopt : std::optional<std::string>(s.Text(i)); },
        [](detail::Statement& s, int i, const std::optional<std::string>& v) {
            v ? s.BindText(i, *v) : s.BindNull(i);
        });
}

void FieldExchange::Bool(const char* column, bool& value)
{
    // Any nonzero number reads as true, so a stored -1 does too, but true is written as 1.
    Move(
        column, false, value, [](detail::Statement& s, int i) { return s.Int(i) != 0; },
        [](detail::Statement& s, int i, bool v) { s.BindInt(i, v ? 1 : 0); });
}

void FieldExchange::Date(const char* column, double& value)
{
    Move(
        column, false, value,
        [column](detail::Statement& s, int i) {
            // A date no calendar holds (written by another program, or a damaged page) is
            // refused as other damage is, before anything turns it into days and seconds.
            const double date = s.Double(i);
            if (!IsRepresentableDate(date))
                throw DatabaseError(DatabaseError::kCorrupt, std::string("a date outside the calendar in ") + column);
            return date;
        },
        [](detail::Statement& s, int i, double v) { s.BindDouble(i, v); });
}

}  // namespace korvalin
