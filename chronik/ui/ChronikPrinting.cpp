/*
 * Puts the rows of the event list on paper and writes its export text to disk. Printing lets a
 * ChronikPrintJob lay out one page after another and only draws the lines it returns. Both the
 * page size and the line positions are in the printer's device pixels.
 */
#include "chronik/ui/ChronikPrinting.h"

#include "chronik/ChronikExport.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QSaveFile>

namespace korvalin::ui {

int PrintEventList(QPrinter& printer, const std::vector<EventRow>& rows, CChronikViewRS* query, bool usable)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return 0;
    QFont font(QStringLiteral("Courier"), 8);
    font.setStyleHint(QFont::TypeWriter);
    painter.setFont(font);
    // Measured against the printer rather than the screen, so that line and page heights share one
    // unit.
    const int lineHeight = QFontMetrics(font, &printer).height();
    const int pageHeight = printer.pageLayout().paintRectPixels(printer.resolution()).height();
    ChronikPrintJob job(rows, query, usable);
    int pages = 0;
    while (!job.IsFinished()) {
        // Starting the painter has already opened the first page; a break before it would print an
        // empty sheet.
        if (pages > 0)
            printer.newPage();
        for (const auto& line : job.NextPage(pageHeight, lineHeight)) {
            QString text = QString::fromStdString(line.text);
            text.remove(QStringLiteral("\r\n"));  // the break only adds an empty line below
            // drawText takes the baseline, so the font's ascent is added to the top of the line.
            painter.drawText(0, line.y + QFontMetrics(font, &printer).ascent(), text);
        }
        ++pages;
    }
    painter.end();
    return pages;
}

bool WriteExportFile(const QString& path, const std::string& text, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // QSaveFile writes to a temporary file, and only commit puts it in place of the target. A
    // short write skips commit, so the old file stays.
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

}  // namespace korvalin::ui
