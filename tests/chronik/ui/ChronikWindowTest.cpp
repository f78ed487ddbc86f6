// Guards the viewer's main frame offscreen: the list shown from the window-free list with its
// filter boxes, printing to a PDF file page by page, and the export file.
#include "ChronikFixture.h"
#include "ChronikWindowDriving.h"
#include "FillableDisk.h"

#include "chronik/CChronikDoc.h"
#include "chronik/CChronikView.h"
#include "chronik/ChronikSettings.h"
#include "chronik/ChronikTexts.h"
#include "chronik/ui/ChronikDialogs.h"
#include "chronik/ui/ChronikMainWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QPlainTextEdit>
#include <QTimer>
#include <QFile>
#include <QLabel>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrinter>
#include <QScreen>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>

using namespace korvalin;
using namespace korvalin::testing;
namespace texts = korvalin::chronik_texts;

namespace {

/// The viewer as an ordinary start shows it: the document created on a database, its list
/// in the main frame.
struct ShownViewer {
    explicit ShownViewer(const std::string& path) : doc(settings, clock, path), list(doc, clock)
    {
        doc.OnNewDocument();
        window = std::make_unique<ui::ChronikMainWindow>(doc, list, settings, false);
        window->InitialUpdate();
    }
    int RowCount() const { return window->View()->model()->rowCount(); }

    MemoryChronikSettings settings;
    FakeClock clock;
    CChronikDoc doc;
    CChronikView list;
    std::unique_ptr<ui::ChronikMainWindow> window;
};

constexpr const char* kTwoEvents =
    R"(INSERT INTO "Events" ("SubtypeId", "KDFId", "Device", "TimeDate", "Details", "Deleted")
       VALUES (10, 0, 'Amp', 45000, 'one', 0), (11, 0, 'Desk', 45001, 'two', 0), (11, 0, 'Desk', 45002, 'gone', 1))";

/// A damaged database is refused both ways: opened from the File menu (its message, and the
/// database shown before stays) and as the default database (its message at the start, and an
/// empty list).
void ExpectRefusedAsDamage(ChronikFixture& f, const std::string& broken)
{
    ShownViewer shown(f.dbPath);
    ASSERT_EQ(shown.RowCount(), 2);
    f.ui.Clear();
    ChooseInNextFileDialog(broken);
    shown.window->Action(QStringLiteral("open"))->trigger();
    EXPECT_EQ(f.BoxTexts(), std::vector<std::string>{texts::kOtherInvalid});
    EXPECT_FALSE(shown.list.IsUnusable());
    EXPECT_EQ(shown.doc.GetDatabase().GetName(), f.dbPath);
    EXPECT_EQ(shown.RowCount(), 2);

    f.ui.Clear();
    ShownViewer atStart(broken);
    EXPECT_EQ(f.BoxTexts(), std::vector<std::string>{texts::kDefaultInvalid});
    EXPECT_TRUE(atStart.list.IsUnusable());
    EXPECT_EQ(atStart.RowCount(), 0);
}

}  // namespace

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

// On a screen narrower than the commands and the filters in one row (the offscreen one is 800
// pixels), the window opens no wider than the screen, its right-hand side (the title bar's
// buttons, the Time column) on it, and the filters take a second row: none waits unseen behind the bar's "»", each
// with its word, and View > Toolbar hides and shows both rows.
TEST_F(ChronikFixture, TheWindowOpensNoWiderThanItsScreenWithEveryFilterInView)
{
    CreateDatabase(kTwoEvents);
    ShownViewer shown(dbPath);
    ui::ChronikMainWindow& window = *shown.window;
    window.show();
    ASSERT_NE(window.screen(), nullptr);
    const QRect screen = window.screen()->availableGeometry();
    auto* commands = window.findChild<QToolBar*>(QStringLiteral("toolbar"));
    auto* filters = window.findChild<QToolBar*>(QStringLiteral("filterBar"));
    ASSERT_NE(filters, nullptr) << "a screen narrower than the bar in one row";
    EXPECT_LE(window.width(), screen.width());
    QApplication::processEvents();
    for (QToolBar* bar : {commands, filters}) {
        auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        EXPECT_FALSE(more && more->isVisibleTo(bar)) << bar->objectName().toStdString() << " hides buttons behind its \"»\"";
    }
    const std::pair<const char*, CChronikView::Box> words[] = {
        {"Show", CChronikView::kClassBox}, {"from", CChronikView::kDeviceBox}, {"and", CChronikView::kKdfBox}};
    for (const auto& [text, b] : words) {
        EXPECT_TRUE(window.FilterBox(b)->isVisibleTo(&window)) << text;
        int seen = 0;
        for (QLabel* word : filters->findChildren<QLabel*>())
            seen += word->text() == QString::fromLatin1(text) && word->isVisibleTo(&window) ? 1 : 0;
        EXPECT_EQ(seen, 1) << text;
    }
    QAction* toggle = commands->toggleViewAction();
    toggle->trigger();
    EXPECT_FALSE(commands->isVisible());
    EXPECT_FALSE(filters->isVisible());
    toggle->trigger();
    EXPECT_TRUE(commands->isVisible());
    EXPECT_TRUE(filters->isVisible());
}

TEST_F(ChronikFixture, ADatabaseWithoutItsTypesTableNeverEndsTheViewer)
{
    // The file passes the checks of the five tables the document edits, but the list also
    // reads Types.
    const std::string broken = (folder / "Broken.sqlite").string();
    CreateDatabase(kTwoEvents, broken);
    Exec(broken, R"(DROP TABLE "Types")");
    CreateDatabase(kTwoEvents);

    ExpectRefusedAsDamage(*this, broken);
}

// A date no calendar holds (another program's write, a damaged page) is damage like a missing
// table: the file is refused whole, and the viewer never turns the number into a day.
TEST_F(ChronikFixture, AnEventDatedOutsideTheCalendarIsRefusedAsDamage)
{
    const char* const dates[] = {"1e308", "-1e308", "9e999", "2958466", "-657435"};
    CreateDatabase(kTwoEvents);
    for (const char* date : dates) {
        SCOPED_TRACE(date);
        const std::string broken = (folder / "Broken.sqlite").string();
        std::filesystem::remove(broken);
        CreateDatabase(kTwoEvents, broken);
        Exec(broken, std::string(R"(UPDATE "Events" SET "TimeDate" = )") + date + R"( WHERE "Details" = 'two')");

        ExpectRefusedAsDamage(*this, broken);
    }
}

TEST_F(ChronikFixture, FullDiskDuringACommandIsToldAndTheListShowsWhatIsStored)
{
    FillableDisk disk;
    CreateDatabase(kTwoEvents);
    ShownViewer shown(dbPath);
    ui::ChronikMainWindow& window = *shown.window;
    ASSERT_EQ(shown.RowCount(), 2);

    struct Command {
        const char* name;
        std::function<void()> run;
    };
    const Command commands[] = {
        {"delete", [&] { window.Action(QStringLiteral("delete"))->trigger(); }},
        {"notes",
         [&] {
             QTimer::singleShot(0, [] {
                 auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                 ASSERT_NE(dialog, nullptr);
                 dialog->findChild<QPlainTextEdit*>(QStringLiteral("notes"))->setPlainText(QStringLiteral("typed"));
                 dialog->accept();
             });
             window.Action(QStringLiteral("details"))->trigger();
         }},
        {"clear out",
         [&] {
             AnswerNextBox(QMessageBox::Yes);
             window.Action(QStringLiteral("clearOut"))->trigger();
         }},
    };
    for (const Command& c : commands) {
        SCOPED_TRACE(c.name);
        window.View()->selectRow(0);
        ui.Clear();
        g_diskFull = true;
        c.run();
        g_diskFull = false;
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{texts::kDiskFull});
        EXPECT_FALSE(shown.list.IsUnusable());
        ASSERT_EQ(shown.RowCount(), 2);
        EXPECT_EQ(shown.doc.GetEventNotes(shown.list.Rows()[0].data.logId), "");
    }
    // With room again, the same commands work on the same database.
    window.View()->selectRow(0);
    window.Action(QStringLiteral("delete"))->trigger();
    EXPECT_EQ(shown.RowCount(), 1);
}

TEST_F(ChronikFixture, DayChangeKeepsTheShownDatabaseUntilTheDefaultOpens)
{
    const std::string other = (folder / "Other.sqlite").string();
    CreateDatabase(R"(INSERT INTO "Events" ("SubtypeId", "KDFId", "Device", "TimeDate", "Details")
                      VALUES (10, 0, 'Amp', 45000, 'other'))",
                   other);
    CreateDatabase(kTwoEvents);
    ShownViewer shown(dbPath);
    CChronikDoc& doc = shown.doc;
    ChooseInNextFileDialog(other);
    shown.window->Action(QStringLiteral("open"))->trigger();
    ASSERT_EQ(doc.GetDatabase().GetName(), other);

    // The default file cannot be listed by the time the day changes.
    Exec(dbPath, R"(DROP TABLE "Types")");
    ui.Clear();
    shown.clock.now += 86400;
    shown.list.OnTimer();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{texts::kOtherInvalid});
    EXPECT_FALSE(shown.list.IsUnusable());
    EXPECT_EQ(doc.GetDatabase().GetName(), other);
    ASSERT_EQ(shown.RowCount(), 1);
    EXPECT_EQ(shown.window->View()->model()->index(0, 2).data().toString(), QStringLiteral("other"));

    // A sound default is opened at the next day change, as always.
    Exec(dbPath, R"(CREATE TABLE "Types" ("TypeId" INTEGER PRIMARY KEY, "Name" VARCHAR(50), "Priority" INTEGER, "IconIndex" INTEGER);
                    INSERT INTO "Types" VALUES (1, 'Fault', 1, 0), (2, 'Info', 2, 1))");
    shown.clock.now += 86400;
    shown.list.OnTimer();
    EXPECT_EQ(doc.GetDatabase().GetName(), dbPath);
    EXPECT_EQ(shown.RowCount(), 2);
}

// The change of day comes while the user types notes in Details: it waits for the dialog, so
// the notes reach the event and go with it into the day's backup, instead of being stored into
// a database the backup had emptied meanwhile.
TEST_F(ChronikFixture, NotesTypedInDetailsOverTheDayChangeGoIntoTheDaysBackup)
{
    CreateDatabase(kTwoEvents);
    ShownViewer shown(dbPath);
    const std::time_t opened = shown.clock.now;
    // The database came to be on the day the viewer opened it; eight days on a backup is due.
    shown.doc.SetCreationTimeFunction([opened](const std::string&) { return std::optional<std::time_t>(opened); });
    shown.window->View()->selectRow(0);
    const std::int32_t logId = shown.list.Rows()[0].data.logId;

    bool typed = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QPlainTextEdit*>(QStringLiteral("notes"))->setPlainText(QStringLiteral("fan replaced"));
        // Midnight passes with the dialog open: the day timer fires in its loop.
        shown.clock.now += 8 * 86400;
        shown.list.OnTimer();
        typed = true;
        dialog->accept();
    });
    shown.window->Action(QStringLiteral("details"))->trigger();
    ASSERT_TRUE(typed);
    // The program's loop runs what waited for the dialog.
    ui.RunPosted();

    EXPECT_EQ(shown.doc.GetDayOpened(), shown.clock.LocalTime(shown.clock.now).tm_mday) << "the day changed";
    std::string backup;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("Chronik") && entry.path().string() != dbPath &&
            entry.path().extension() == ".sqlite")
            backup = entry.path().string();
    ASSERT_FALSE(backup.empty()) << "a backup was due";
    EXPECT_EQ(QueryInt(backup, "SELECT count(*) FROM \"Events\" WHERE \"LogId\" = " + std::to_string(logId) +
                                   " AND \"Notes\" = 'fan replaced'"),
              1)
        << "the notes typed reached the event before the backup took it";
    EXPECT_EQ(shown.RowCount(), 0) << "the default database holds the events since the backup";
    EXPECT_TRUE(BoxTexts().empty());
}

// The database file is removed, or replaced by another file, while the viewer shows it: the
// next command tells the user and writes nothing, neither into the file that went nor into the
// one now at its path; the list empties until another database is opened.
TEST_F(ChronikFixture, ADatabaseFileRemovedOrReplacedIsToldAndNothingIsWrittenToIt)
{
    struct Command {
        const char* name;
        std::function<void(ShownViewer&)> run;
    };
    const Command commands[] = {
        {"delete", [](ShownViewer& v) { v.window->Action(QStringLiteral("delete"))->trigger(); }},
        {"clear out",
         [](ShownViewer& v) {
             AnswerNextBox(QMessageBox::Yes);
             v.window->Action(QStringLiteral("clearOut"))->trigger();
         }},
        {"notes",
         [](ShownViewer& v) {
             QTimer::singleShot(0, [] {
                 // No dialog opens when the file went first.
                 if (auto* dialog = qobject_cast<ui::DetailsDialog*>(QApplication::activeModalWidget())) {
                     dialog->findChild<QPlainTextEdit*>(QStringLiteral("notes"))->setPlainText(QStringLiteral("typed"));
                     dialog->accept();
                 }
             });
             v.window->Action(QStringLiteral("details"))->trigger();
         }},
        // Without a command, the next tick of the day timer notices.
        {"day timer", [](ShownViewer& v) { v.list.OnTimer(); }},
    };
    const std::string moved = (folder / "Moved.sqlite").string();
    const std::string other = (folder / "Other.sqlite").string();
    for (const bool replaced : {false, true}) {
        for (const Command& c : commands) {
            SCOPED_TRACE(std::string(c.name) + (replaced ? ", file replaced" : ", file removed"));
            for (const std::string& path : {dbPath, moved, other})
                std::filesystem::remove(path);
            CreateDatabase(kTwoEvents);
            ShownViewer shown(dbPath);
            ASSERT_EQ(shown.RowCount(), 2);
            shown.window->View()->selectRow(0);
            // Moved away, the file that went can still be looked at afterwards.
            std::filesystem::rename(dbPath, moved);
            if (replaced) {
                CreateDatabase(R"(INSERT INTO "Events" ("SubtypeId", "KDFId", "Device", "TimeDate", "Details", "Deleted")
                                  VALUES (10, 0, 'Stage', 45100, 'restored', 1))",
                               other);
                std::filesystem::rename(other, dbPath);
            }
            ui.Clear();
            c.run(shown);

            ASSERT_EQ(BoxTexts().size(), 1u);
            EXPECT_NE(BoxTexts()[0].find("removed or replaced"), std::string::npos) << BoxTexts()[0];
            EXPECT_NE(BoxTexts()[0].find(dbPath), std::string::npos) << "which file: " << BoxTexts()[0];
            EXPECT_TRUE(shown.list.IsUnusable());
            EXPECT_EQ(shown.RowCount(), 0);
            EXPECT_FALSE(shown.window->Action(QStringLiteral("delete"))->isEnabled());
            // The viewer let the file go: both files stand as they were.
            EXPECT_EQ(QueryInt(moved, R"(SELECT count(*) FROM "Events" WHERE "Deleted" = 1)"), 1);
            EXPECT_EQ(QueryInt(moved, R"(SELECT count(*) FROM "Events" WHERE "Notes" IS NOT NULL)"), 0);
            if (replaced) {
                EXPECT_EQ(QueryInt(dbPath, R"(SELECT count(*) FROM "Events")"), 1);
                EXPECT_EQ(QueryInt(dbPath, R"(SELECT count(*) FROM "Events" WHERE "Deleted" = 1)"), 1);
            }

            // Opening a database is the way on.
            if (!replaced)
                std::filesystem::rename(moved, dbPath);
            ChooseInNextFileDialog(dbPath);
            shown.window->Action(QStringLiteral("open"))->trigger();
            EXPECT_FALSE(shown.list.IsUnusable());
            EXPECT_EQ(shown.RowCount(), replaced ? 0 : 2);
        }
    }
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
