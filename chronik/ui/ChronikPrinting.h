#pragma once

#include "chronik/CChronikView.h"

#include <QString>

class QPrinter;

namespace korvalin::ui {

/// Prints the list page by page in Courier 8 points from the top left of the printable area;
/// returns the number of pages.
int PrintEventList(QPrinter& printer, const std::vector<EventRow>& rows, CChronikViewRS* query, bool usable);

/// Writes the export text to a file in one piece; false with the reason when it could not be
/// written whole (the file is then left as it was).
bool WriteExportFile(const QString& path, const std::string& text, QString* error = nullptr);

}  // namespace korvalin::ui
