// Guards the viewer's main frame offscreen: the list shown from the window-free list with its
// filter boxes, printing to a PDF file page by page, and the export file.
#include "ChronikFixture.h"

#include "chronik/CChronikDoc.h"
#include "chronik/ChronikEventList.h"
#include "chronik/ChronikSettings.h"
#include "chronik/ui/ChronikMainWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPrinter>
#include <QTableView>

#include <sstream>

using namespace korvalin;
using namespace korvalin::testing;

// The steps build on one window: the 300 events must be shown before printing can fill several
// pages and the export can count them.
TEST_F(ChronikFixture, WindowShowsPrintsToPdfAndExports)
{
    std::ostringstream sql;
    sql << R"(INSERT INTO "Events" ("SubtypeId", "KDFId", "Device", "TimeDate", "Details") VALUES )";
    // The first row gets no leading comma, so all 300 rows join into one INSERT. Dates rise with
    // i, from 45000 to 45299, which makes "event 299" the latest.
    for (int i = 0; i < 300; ++i)
        sql << (i ? "," : "") << "(10, 0, 'Amp', " << 45000 + i << ", 'event " << i << "')";
    CreateDatabase(sql.str());
    MemoryChronikSettings settings;
    FakeClock clock;
    CChronikDoc doc(settings, clock, dbPath);
    doc.OnNewDocument();
    ChronikEventList list(doc, clock);
    ui::ChronikMainWindow window(doc, list, settings, false);
    window.InitialUpdate();
    EXPECT_TRUE(window.IsDayTimerActive());
    EXPECT_EQ(window.View()->model()->rowCount(), 300);
    // Row 0 holds the event with the highest date, so this checks newest-first order as well as
    // the text column.
    EXPECT_EQ(window.View()->model()->index(0, 2).data().toString(), QStringLiteral("event 299"));
    EXPECT_EQ(window.FilterBox(ChronikEventList::kDeviceBox)->count(), 2);
    EXPECT_EQ(window.FilterBox(ChronikEventList::kClassBox)->currentText(), QStringLiteral("All classes of events"));

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = QString::fromStdString((folder / "events.pdf").string());
    printer.setOutputFileName(pdf);
    const int pages = window.PrintTo(printer);
    EXPECT_GT(pages, 1);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // "/Type /Page" also begins "/Type /Pages", the page tree's node, so each pattern includes the
    // character after the word. One page object can match only one of the three, so the sum counts
    // it once.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), pages);

    const QString exported = QString::fromStdString((folder / "Event Log.txt").string());
    EXPECT_TRUE(window.ExportTo(exported));
    QFile text(exported);
    // Opened without QIODevice::Text, so the CRLF line ends reach the comparison untranslated.
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_TRUE(text.readAll().startsWith("KORVALIN EVENT LOG\r\n300 Events\r\n\r\n"));
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Must run before QApplication is built, because Qt picks its platform plugin there. A
    // non-empty value already in the environment is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
