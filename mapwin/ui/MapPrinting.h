#pragma once

#include "gfx/GfxTypes.h"

#include <functional>
#include <optional>

class QPrinter;
class QWidget;

namespace korvalin::gfx {
class DeviceContext;
}
namespace korvalin::mapwin {
class CCVSView;
struct PrintTiling;
}  // namespace korvalin::mapwin

namespace korvalin::mapwin::ui {

/// The program's printer: what Print Setup chose stays with it for every later print.
QPrinter& ProgramPrinter();

/// Prints the view's page on `printer`, the pages of the printer's range (all when none is
/// set), one printer page per tile of the page's printable size. Returns the pages printed;
/// 0 when the printer could not be started. Only tests call it.
int PrintMapView(CCVSView& view, QPrinter& printer);

/// The printable area of a printer in its own pixels.
gfx::Size PrintablePixels(QPrinter& printer);

/// What a printed document tells the printing: its tiles on a printer of a printable size and
/// resolution (none: no usable printer), and how to draw printer page n on a printing context.
struct TiledDocument {
    std::function<std::optional<PrintTiling>(gfx::Size printablePixels, gfx::Size dotsPerInch)> tiles;
    std::function<void(gfx::DeviceContext&, const PrintTiling&, int page, gfx::Size printablePixels)> printPage;
};
/// Prints the document's tiles on `printer`: the pages of the printer's range (all when none
/// is set). Returns the pages printed; 0 when the printer could not be started.
int PrintTiled(const TiledDocument& document, QPrinter& printer);
/// Print (the print dialog over the document's pages, then the pages chosen; a printer that
/// cannot be started is reported) or Print Preview, over `parent` on the program's printer.
void PrintOrPreview(QWidget* parent, const TiledDocument& document, bool preview);

/// Print Setup: the page setup dialog on the program's printer; true on OK.
bool RunPrintSetup(QWidget* parent);

/// Makes the print commands of every map view work: Print asks with the print dialog, Print
/// Preview shows the preview window, both over `parent` and on the program's printer.
void InstallMapPrinting(QWidget* parent);

}  // namespace korvalin::mapwin::ui
