#include "mapwin/ui/MapPrinting.h"

#include "gfx/ui/QtDeviceContext.h"
#include "mapwin/view/CCVSView.h"

#include <QPageSetupDialog>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <memory>

namespace korvalin::mapwin::ui {

namespace {

/// The printable area of a printer in its own pixels.
gfx::Size PrintablePixels(QPrinter& printer)
{
    const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
    return {area.width(), area.height()};
}

void PrintOrPreview(QWidget* parent, CCVSView& view, PrintAction action)
{
    QPrinter& printer = ProgramPrinter();
    if (action == PrintAction::Preview) {
        QPrintPreviewDialog preview(&printer, parent);
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, [&view](QPrinter* target) {
            target->setPrintRange(QPrinter::AllPages);
            PrintMapView(view, *target);
        });
        preview.exec();
        return;
    }
    const int dpi = printer.resolution();
    const auto tiling = view.PreparePrinting(PrintablePixels(printer), {dpi, dpi});
    const int last = tiling ? tiling->PageCount() : 1;
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(1, last);
    printer.setFromTo(1, last);
    if (dialog.exec() == QDialog::Accepted)
        PrintMapView(view, printer);
}

}  // namespace

QPrinter& ProgramPrinter()
{
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

int PrintMapView(CCVSView& view, QPrinter& printer)
{
    const int dpi = printer.resolution();
    const gfx::Size printable = PrintablePixels(printer);
    const auto tiling = view.PreparePrinting(printable, {dpi, dpi});
    if (!tiling)
        return 0;
    // The title block's frame and a background picture take the printer's page.
    view.printablePage = {printable.cx * 100 / dpi, printable.cy * 100 / dpi};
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
        view.PrintPage(dc, *tiling, page, printable);
        ++printed;
    }
    painter.end();
    return printed;
}

bool RunPrintSetup(QWidget* parent)
{
    QPageSetupDialog dialog(&ProgramPrinter(), parent);
    return dialog.exec() == QDialog::Accepted;
}

void InstallMapPrinting(QWidget* parent)
{
    SetMapPrinter([window = QPointer<QWidget>(parent)](CCVSView& view, PrintAction action) {
        PrintOrPreview(window.data(), view, action);
    });
}

}  // namespace korvalin::mapwin::ui
