// Guards the viewer's main frame offscreen: the list shown from the window-free list with its
// filter boxes, printing to a PDF file page by page, and the export file.
#include "ChronikFixture.h"

#include "chronik/CChronikDoc.h"
#include "chronik/CChronikView.h"
#include "chronik/ChronikSettings.h"
#include "chronik/ui/ChronikMainWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QPlainTextEdit>
#include <QTimer>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrinter>
#include <QTableView>

#include <fstream>
#include <iterator>
#include <sstream>

using namespace korvalin;
using namespace korvalin::testing;

TEST_F(ChronikFixture, WindowShowsPrintsToPdfAndExports)
{
    std::ostringstream sql;
    sql << R"(INSERT INTO "Events" ("SubtypeId", "KDFId", "Device", "TimeDate", "Details") VALUES )";
    for (int i = 0; i < 300; ++i)
        sql << (i ? "," : "") << "(10, 0, 'Amp', " << 45000 + i << ", 'event " << i << "')";
    CreateDatabase(sql.str());
    MemoryChronikSettings settings;
    FakeClock clock;
    CChronikDoc doc(settings, clock, dbPath);
    doc.OnNewDocument();
    CChronikView list(doc, clock);
    ui::ChronikMainWindow window(doc, list, settings, false);
    window.InitialUpdate();
    EXPECT_TRUE(window.IsDayTimerActive());
    EXPECT_EQ(window.View()->model()->rowCount(), 300);
    EXPECT_EQ(window.View()->model()->index(0, 2).data().toString(), QStringLiteral("event 299"));
    EXPECT_EQ(window.FilterBox(CChronikView::kDeviceBox)->count(), 2);
    EXPECT_EQ(window.FilterBox(CChronikView::kClassBox)->currentText(), QStringLiteral("All classes of events"));

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = QString::fromStdString((folder / "events.pdf").string());
    printer.setOutputFileName(pdf);
    const int pages = window.PrintTo(printer);
    EXPECT_GT(pages, 1);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), pages);

    const QString exported = QString::fromStdString((folder / "Event Log.txt").string());
    EXPECT_TRUE(window.ExportTo(exported));
    QFile text(exported);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_TRUE(text.readAll().startsWith("KORVALIN EVENT LOG\r\n300 Events\r\n\r\n"));
}

TEST_F(ChronikFixture, ExportAsksBeforeReplacingTheFileItWrites)
{
    CreateDatabase(R"(INSERT INTO "Events" ("SubtypeId", "KDFId", "Device", "TimeDate", "Details")
                      VALUES (10, 0, 'Amp', 45000, 'event'))");
    MemoryChronikSettings settings;
    FakeClock clock;
    CChronikDoc doc(settings, clock, dbPath);
    doc.OnNewDocument();
    CChronikView list(doc, clock);
    ui::ChronikMainWindow window(doc, list, settings, false);
    window.InitialUpdate();
    const std::string kept = (folder / "report.txt").string();
    std::ofstream(kept) << "keep me";

    // The user types the name without its extension, then refuses to replace the file.
    bool asked = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(QString::fromStdString((folder / "report").string()));
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked = true;
                box->button(QMessageBox::No)->click();
            }
        });
        QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
        if (dialog->isVisible())
            dialog->reject();
    });
    window.Action(QStringLiteral("export"))->trigger();
    EXPECT_TRUE(asked);
    std::ifstream in(kept);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
}

TEST_F(ChronikFixture, DetailsStoreNotesOnlyOnOk)
{
    CreateDatabase(R"(INSERT INTO "Events" ("SubtypeId", "KDFId", "Device", "TimeDate", "Milliseconds", "Details")
                      VALUES (11, 0, 'Desk', 0, 250, ''))");
    MemoryChronikSettings settings;
    FakeClock clock;
    CChronikDoc doc(settings, clock, dbPath);
    doc.OnNewDocument();
    CChronikView list(doc, clock);
    ui::ChronikMainWindow window(doc, list, settings, false);
    window.InitialUpdate();
    window.View()->selectRow(0);
    auto details = list.GetDetails();
    ASSERT_TRUE(details);
    EXPECT_EQ(details->time, "Unknown Time - delta 250");
    EXPECT_EQ(details->date, "");
    EXPECT_EQ(details->details, "None");
    EXPECT_EQ(details->help, "None");

    // Types into the notes, then leaves by Escape (reject) or by OK (accept).
    auto edit = [](bool ok) {
        QTimer::singleShot(0, [ok] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QPlainTextEdit*>(QStringLiteral("notes"))->setPlainText(QStringLiteral("typed"));
            ok ? dialog->accept() : dialog->reject();
        });
    };
    edit(false);
    window.Action(QStringLiteral("details"))->trigger();
    EXPECT_EQ(doc.GetEventNotes(details->logId), "");
    edit(true);
    window.Action(QStringLiteral("details"))->trigger();
    EXPECT_EQ(doc.GetEventNotes(details->logId), "typed");
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
