#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvalin {

class CChronikViewRS;
struct EventRow;

/// @brief The event list written out: the export text and the printed pages. Both take the
/// rows from the top and each row's data from the list's query, which the rows follow in
/// reverse; a row whose event the query no longer holds ends the output there.
class ChronikExport {
public:
    /// The whole export file: CR LF lines, counts, heads, a rule and one block per row.
    static std::string ExportText(const std::vector<EventRow>& rows, CChronikViewRS& query);

    /// The heads printed at the top of every page.
    static std::vector<std::string> PageHeads(int page, std::size_t rowCount);
    /// The two printed lines of the query's current record.
    static std::vector<std::string> PrintedRow(const CChronikViewRS& record);
};

/// @brief A print job of the event list, page by page.
///
/// Lines hold "\r\n" where the printout leaves an empty line; `LineHeight` tells how high a
/// printed text is. A page is full once the next position passes the page height less the
/// reserve at the bottom; every page carries at least one row, so a job always ends.
class ChronikPrintJob {
public:
    static constexpr int kBottomReserve = 160;

    ChronikPrintJob(const std::vector<EventRow>& rows, CChronikViewRS* query, bool usable);

    /// The lines of the next page with their top positions; empty and finished when there is
    /// nothing (more) to print.
    struct Line {
        std::string text;
        int y = 0;
    };
    std::vector<Line> NextPage(int pageHeight, int lineHeight);
    bool IsFinished() const { return finished_; }
    int PageNumber() const { return page_; }

private:
    const std::vector<EventRow>& rows_;
    CChronikViewRS* query_;
    bool usable_;
    int position_ = -1;  ///< last row printed
    bool finished_ = false;
    int page_ = 0;
};

}  // namespace korvalin
