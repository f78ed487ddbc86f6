#include "chronik/ChronikExport.h"

#include "chronik/AutomationDate.h"
#include "chronik/CChronikViewRS.h"
#include "chronik/ChronikClock.h"
#include "chronik/CChronikView.h"
#include "platform/Text.h"

#include <cctype>
#include <cstdio>

namespace korvalin {

namespace {

std::string CountLine(std::size_t n, const char* tail)
{
    return Format(n == 1 ? "%d Event%s" : "%d Events%s", static_cast<int>(n), tail);
}

/// "Log No", "Event" and "Device" of a record's event line.
std::string EventLineStart(const CChronikViewRS& r)
{
    return Format("%-7s  %-40s ", std::to_string(r.m_LogId).c_str(), r.m_SubtypeName.c_str()) +
           Format(" %-30s ", r.m_Device.c_str());
}

std::string DateAndTime(const CChronikViewRS& r, const char* eol)
{
    if (r.m_TimeDate == 0.0)
        return Format(" %-30s%s", Format("Unknown - delta %d", r.m_Milliseconds).c_str(), eol);
    const std::tm tm = AutomationDateToTm(r.m_TimeDate);
    return Format(" %-10s  %-9s%s", FormatTime("%d/%m/%Y", tm).c_str(), FormatTime("%H:%M %Ss", tm).c_str(), eol);
}

/// Walks the query backwards from its last record, finding the record of each row in turn.
class RecordFinder {
public:
    explicit RecordFinder(CChronikViewRS& query, bool fromLast = true) : query_(query)
    {
        if (fromLast)
            query_.MoveLast();
    }
    /// Moves to the row's record; false when the query holds it no more.
    bool Find(std::int32_t logId)
    {
        while (!query_.IsBOF()) {
            const bool match = !query_.IsRecordGone() && query_.m_LogId == logId;
            if (match)
                return true;
            query_.MovePrev();
        }
        return false;
    }
    /// The search for the next row goes on before the record found.
    void Next()
    {
        if (!query_.IsBOF())
            query_.MovePrev();
    }

private:
    CChronikViewRS& query_;
};

}  // namespace

std::string ChronikExport::ExportText(const std::vector<EventRow>& rows, CChronikViewRS& query)
{
    std::string text = "KORVALIN EVENT LOG\r\n";
    text += CountLine(rows.size(), "\r\n\r\n");
    text += Format("%-7s  %-40s  %-30s  %-10s  %-9s\r\n", "Log No", "Event", "Device", "Date", "Time");
    text += Format("%-7s  %-40s\r\n", "+Type", "+Info");
    text += std::string(110, '-') + "\r\n";
    if (query.GetRecordCount() == 0)
        return text;
    RecordFinder finder(query);
    for (const EventRow& row : rows) {
        if (!finder.Find(row.data.logId))
            break;
        text += EventLineStart(query);
        text += DateAndTime(query, "\r\n");
        text += Format("%-8s Info: %s\r\n", Upper(query.m_TypeName).c_str(), query.m_Details.c_str());
        if (!query.m_Notes.empty())
            text += Format(" %-7s Notes: %s\r\n\r\n", " ", query.m_Notes.c_str());
        else
            text += "\r\n";
        finder.Next();
    }
    return text;
}

std::vector<std::string> ChronikExport::PageHeads(int page, std::size_t rowCount)
{
    return {Format("KORVALIN EVENT LOG - Page %d", page), CountLine(rowCount, "\r\n"),
            Format("%-7s  %-40s  %-30s  %-10s  %-9s", "Log No", "Event", "Device", "Date", "Time"),
            std::string(130, '-')};
}

std::vector<std::string> ChronikExport::PrintedRow(const CChronikViewRS& r)
{
    return {EventLineStart(r) + DateAndTime(r, ""), Format(" %-7s Info: %s\r\n", " ", r.m_Details.c_str())};
}

ChronikPrintJob::ChronikPrintJob(const std::vector<EventRow>& rows, CChronikViewRS* query, bool usable)
    : rows_(rows), query_(query), usable_(usable)
{
}

std::vector<ChronikPrintJob::Line> ChronikPrintJob::NextPage(int pageHeight, int lineHeight)
{
    std::vector<Line> lines;
    if (finished_)
        return lines;
    ++page_;
    if (!usable_ || !query_ || query_->GetRecordCount() == 0) {
        finished_ = true;  // one empty page ends the job
        return lines;
    }
    int y = 0;
    auto print = [&](const std::string& text) {
        lines.push_back({text, y});
        const bool twoLines = text.find("\r\n") != std::string::npos;
        y += lineHeight * (twoLines ? 2 : 1);
    };
    for (const std::string& head : ChronikExport::PageHeads(page_, rows_.size()))
        print(head);
    // The query stays where the previous page left it: the record before the last one printed.
    if (position_ < 0)
        query_->MoveLast();
    RecordFinder finder(*query_, false);
    for (int i = position_ + 1; i < static_cast<int>(rows_.size()); ++i) {
        if (!finder.Find(rows_[static_cast<std::size_t>(i)].data.logId))
            break;
        position_ = i;
        for (const std::string& line : ChronikExport::PrintedRow(*query_))
            print(line);
        finder.Next();
        // Page full: the job goes on with the next row, unless this was the last one (no page
        // of heads alone at the end).
        if (y > pageHeight - kBottomReserve && i + 1 < static_cast<int>(rows_.size()))
            return lines;
    }
    position_ = -1;
    finished_ = true;
    return lines;
}

}  // namespace korvalin
