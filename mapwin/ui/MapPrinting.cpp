#include "mapwin/ui/MapPrinting.h"

#include "gfx/ui/QtDeviceContext.h"
#include "mapwin/view/CCVSView.h"
#include "platform/ModalWatch.h"
#include "platform/UiServices.h"
#include "uikit/ui/ProgramPrinter.h"

#include <QPageSetupDialog>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <memory>

namespace korvalin::mapwin::ui {

namespace {

TiledDocument DocumentOf(CCVSView& view)
{
    return {[&view](gfx::Size printable, gfx::Size dpi) {
                auto tiling = view.PreparePrinting(printable, dpi);
                // The title block's frame and a background picture take the printer's page.
                if (tiling)
                    view.printablePage = {printable.cx * 100 / dpi.cx, printable.cy * 100 / dpi.cy};
                return tiling;
            },
            [&view](gfx::DeviceContext& dc, const PrintTiling& tiling, int page, gfx::Size printable) {
                view.PrintPage(dc, tiling, page, printable);
            }};
}

}  // namespace

QPrinter& ProgramPrinter() { return uikit::ui::ProgramPrinter(); }

gfx::Size PrintablePixels(QPrinter& printer)
{
    const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
    return {area.width(), area.height()};
}

int PrintTiled(const TiledDocument& document, QPrinter& printer)
{
    const int dpi = printer.resolution();
    const gfx::Size printable = PrintablePixels(printer);
    const auto tiling = document.tiles(printable, {dpi, dpi});
    if (!tiling)
        return 0;
    const bool range = printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0;
    const int first = range ? std::max(1, printer.fromPage()) : 1;
    const int last = range ? std::min(tiling->PageCount(), std::max(first, printer.toPage())) : tiling->PageCount();
    QPainter painter;
    if (!painter.begin(&printer))
        return 0;
    int printed = 0;
    for (int page = first; page <= last; ++page) {
        if (page > first)
            printer.newPage();
        gfx::QtDeviceContext dc(painter, printable);
        document.printPage(dc, *tiling, page, printable);
        ++printed;
    }
    painter.end();
    return printed;
}

void PrintOrPreview(QWidget* parent, const TiledDocument& document, bool preview)
{
    // Owned by the main window: the window printed goes with its design, and would take a
    // dialog it owned, which lives on this stack, with it.
    if (parent)
        parent = parent->window();
    QPrinter& printer = ProgramPrinter();
    if (preview) {
        QPrintPreviewDialog dialog(&printer, parent);
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, [&document](QPrinter* target) {
            target->setPrintRange(QPrinter::AllPages);
            PrintTiled(document, *target);
        });
        // What it shows may go while it is open (see platform::ModalWatch).
        platform::RunningModal running([&dialog] { dialog.reject(); });
        if (!running.Refused())
            dialog.exec();
        return;
    }
    const int dpi = printer.resolution();
    const auto tiling = document.tiles(PrintablePixels(printer), {dpi, dpi});
    const int last = tiling ? tiling->PageCount() : 1;
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(1, last);
    printer.setFromTo(1, last);
    platform::RunningModal running([&dialog] { dialog.reject(); });
    if (!running.Refused() && dialog.exec() == QDialog::Accepted && PrintTiled(document, printer) == 0)
        platform::Ui().MessageBox("Could not start print job.", platform::kMbOk | platform::kMbIconError);
}

int PrintMapView(CCVSView& view, QPrinter& printer) { return PrintTiled(DocumentOf(view), printer); }

bool RunPrintSetup(QWidget* parent)
{
    QPageSetupDialog dialog(&ProgramPrinter(), parent);
    // It holds only the program's printer, under the main window; it is a modal loop all the
    // same, which a watch whose object goes ends as Cancel.
    platform::RunningModal running([&dialog] { dialog.reject(); });
    return !running.Refused() && dialog.exec() == QDialog::Accepted;
}

void InstallMapPrinting(QWidget* parent)
{
    SetMapPrinter([window = QPointer<QWidget>(parent)](CCVSView& view, PrintAction action) {
        PrintOrPreview(window.data(), DocumentOf(view), action == PrintAction::Preview);
    });
}

}  // namespace korvalin::mapwin::ui
