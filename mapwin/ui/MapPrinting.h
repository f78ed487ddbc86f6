#pragma once

class QPrinter;
class QWidget;

namespace korvalin::mapwin {
class CCVSView;
}

namespace korvalin::mapwin::ui {

/// The program's printer: what Print Setup chose stays with it for every later print.
QPrinter& ProgramPrinter();

/// Prints the view's page on `printer`, the pages of the printer's range (all when none is
/// set), one printer page per tile of the page's printable size. Returns the pages printed;
/// 0 when the printer could not be started.
int PrintMapView(CCVSView& view, QPrinter& printer);

/// Print Setup: the page setup dialog on the program's printer; true on OK.
bool RunPrintSetup(QWidget* parent);

/// Makes the print commands of every map view work: Print asks with the print dialog, Print
/// Preview shows the preview window, both over `parent` and on the program's printer.
void InstallMapPrinting(QWidget* parent);

}  // namespace korvalin::mapwin::ui
