// Guards the automation object on the session bus (each test runs on a bus of its own under
// dbus-run-session): the ten methods from a client with events arriving in the list, errors
// reaching the client, a viewer started by the bus for each client, its end when the client
// lets go or the designer's name vanishes, and the client's re-creation after a viewer died.
#include "ChronikActivation.h"
#include "ChronikFixture.h"
#include "ChronikWindowDriving.h"

#include "chronik/CChronikDoc.h"
#include "chronik/ChronikAutomation.h"
#include "chronik/ChronikDatabase.h"
#include "chronik/CChronikView.h"
#include "chronik/ChronikSettings.h"
#include "chronik/ChronikStartup.h"
#include "chronik/ChronikTexts.h"
#include "chronik/ProfileChronikSettings.h"
#include "chronik/ChronikBusy.h"
#include "chronik/ui/ChronikDBus.h"
#include "chronik/ui/ChronikMainWindow.h"
#include "host/ui/QtUiServices.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <sstream>
#include <thread>

using namespace korvalin;
using namespace korvalin::testing;

namespace {

const QString kChronik = QStringLiteral(KORVALIN_BINARY_DIR "/bin/Chronik");
constexpr const char* kKdfs = R"(INSERT INTO "KDFs" VALUES (7, 'show.kdf'))";

/// Spins the event loop until `done` holds or a minute has passed (a loaded machine is slow).
bool WaitFor(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    return true;
}

bool HasOwner(const QString& name)
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value();
}

class ChronikDBusTest : public ChronikFixture {
public:
    void SetUp() override
    {
        ChronikFixture::SetUp();
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus: run under dbus-run-session";
    }
    /// Points the viewers the bus starts at this test's settings, with the default database.
    void PrepareActivation() { PrepareChronikActivation((folder / "config").string(), dbPath, kChronik); }
    static qint64 ProcessOf(const QString& name)
    {
        return QDBusConnection::sessionBus().interface()->servicePid(name).value();
    }
};

}  // namespace

TEST_F(ChronikDBusTest, TenMethodsFromAClientReachTheList)
{
    CreateDatabase(kKdfs);
    MemoryChronikSettings settings;
    FakeClock clock;
    CChronikDoc doc(settings, clock, dbPath);
    doc.OnNewDocument();
    CChronikView list(doc, clock);
    ASSERT_TRUE(list.OnInitialUpdate());
    std::vector<bool> shown;
    ChronikAutomation object(doc, [&](bool show) { shown.push_back(show); });
    ui::ChronikDBusService service(object, QDBusConnection::sessionBus());
    QString error;
    ASSERT_TRUE(service.Start(&error)) << error.toStdString();

    // The client blocks on its calls, so it runs beside the viewer's event loop.
    struct Results {
        std::int32_t classes = 0, subtypes = 0, id = 0;
        std::string className, subtypeName, format, string;
        int invalidArguments = 0;
        bool claimedTwice = false;
        std::string failure;
    } r;
    std::atomic<bool> done{false};
    std::thread client([&] {
        try {
            auto bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client"));
            {
                ui::ChronikDBusClient c(bus);
                c.AddKDF("show.kdf", 7);
                c.AddEvent(10, 45000.5, 0, "Amp 1", "first", 7);
                c.AddEvent(11, 45000.5, 0, "Amp 2", "second", 7);
                c.SetVisible(true);
                r.classes = c.GetNumClasses();
                r.className = c.GetClassName(1);
                r.subtypes = c.GetNumSubtypesInClass(0, 4760);
                r.subtypeName = c.GetSubtypeName(-1, 2, -1);
                r.format = c.GetSubtypeFormatString(10);
                r.string = c.GetString(769);
                r.id = c.GetSubtypeID(0, 1, -1);
                for (double t : {std::nan(""), 1e9})
                    try {
                        c.AddEvent(10, t, 0, "x", "y", 7);
                    } catch (const ChronikMethodError& e) {
                        r.invalidArguments += e.GetKind() == ChronikMethodError::Kind::InvalidArgument;
                    }
                // The viewer serves one client: a second claim is refused.
                auto other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
                QDBusMessage call = QDBusMessage::createMethodCall(c.Viewer(), QStringLiteral("/Document"),
                                                                   QStringLiteral("Chronik.Document"),
                                                                   QStringLiteral("GetNumClasses"));
                r.claimedTwice = other.call(call).type() == QDBusMessage::ReplyMessage;
                QDBusConnection::disconnectFromBus(QStringLiteral("other"));
            }
            QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        } catch (const std::exception& e) {
            r.failure = e.what();
        }
        done = true;
    });
    bool clientGone = false;
    QObject::connect(&service, &ui::ChronikDBusService::ClientGone, [&] { clientGone = true; });
    EXPECT_TRUE(WaitFor([&] { return done.load() && clientGone; }));
    client.join();
    ASSERT_EQ(r.failure, "");
    EXPECT_EQ(r.classes, 2);
    EXPECT_EQ(r.className, "Network");
    EXPECT_EQ(r.subtypes, 2);
    EXPECT_EQ(r.subtypeName, "Link");
    EXPECT_EQ(r.format, "ch %d");
    EXPECT_EQ(r.string, "on");
    EXPECT_EQ(r.id, 11);
    EXPECT_EQ(r.invalidArguments, 2);
    EXPECT_FALSE(r.claimedTwice);
    EXPECT_EQ(shown, std::vector<bool>{true});
    // Claimed, the viewer gave its name up for the next client's own viewer.
    EXPECT_FALSE(HasOwner(QStringLiteral("Chronik.Document")));

    ASSERT_TRUE(list.CanUpdateList());
    list.OnUpdateList();
    ASSERT_EQ(list.Rows().size(), 2u);
    EXPECT_EQ(list.Rows()[0].texts[CChronikView::kDevice], "Amp 2");  // same time: the later one on top
    EXPECT_EQ(list.Rows()[0].data.read, 0);
}

TEST_F(ChronikDBusTest, BusStartsAViewerPerClientThatEndsWithItsClientOrTheDesigner)
{
    CreateDatabase(kKdfs);
    PrepareActivation();
    ui::DesignerPresence designer;
    ASSERT_TRUE(designer.IsHeld());

    QString viewer;
    {
        ui::ChronikDBusClient client;
        viewer = client.Viewer();
        EXPECT_EQ(client.GetNumClasses(), 2);
        client.AddKDF("show.kdf", 7);
        client.AddEvent(20, 45001.0, 5, "Panel", "up", 7);
        EXPECT_TRUE(HasOwner(viewer));
        EXPECT_FALSE(HasOwner(QStringLiteral("Chronik.Document")));  // the next client gets its own
    }
    // Let go: the viewer ends, and its database is free again.
    EXPECT_TRUE(WaitFor([&] { return !HasOwner(viewer); }));
    EXPECT_EQ(QueryInt(dbPath, R"(SELECT count(*) FROM "Events" WHERE "Device" = 'Panel')"), 1);

    // A viewer whose designer vanishes (even without letting go) ends at its next watch tick.
    ui::ChronikDBusClient second;
    viewer = second.Viewer();
    EXPECT_EQ(second.GetString(770), "auto");
    QDBusConnection::sessionBus().unregisterService(QString::fromLatin1(ChronikStartup::kDesignerName));
    EXPECT_TRUE(WaitFor([&] { return !HasOwner(viewer); }));
}

TEST_F(ChronikDBusTest, ClientStartsAnotherViewerWhenItsViewerDied)
{
    CreateDatabase(kKdfs);
    PrepareActivation();
    ui::DesignerPresence designer;
    ChronikAutomationClient client(ui::ChronikDBusClient::Factory());
    int creations = 0;
    client.SetOnCreated([&] { ++creations; });
    ASSERT_TRUE(client.Create());
    std::int32_t n = 0;
    ASSERT_TRUE(client.Call([&](IChronikAutomation& a) { n = a.GetNumClasses(); }));
    EXPECT_EQ(n, 2);

    // The viewer crashes; the next call starts a new one and succeeds.
    QString viewer;
    ASSERT_TRUE(client.Call([&](IChronikAutomation& a) { viewer = static_cast<ui::ChronikDBusClient&>(a).Viewer(); }));
    const qint64 pid = ProcessOf(viewer);
    ASSERT_GT(pid, 0);
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    EXPECT_TRUE(WaitFor([&] { return !HasOwner(viewer); }));
    EXPECT_TRUE(client.Call([](IChronikAutomation& a) { a.AddEvent(10, 45002.0, 0, "after", "restart", 7); }));
    EXPECT_EQ(creations, 2);
    client.Release();
}

TEST_F(ChronikDBusTest, AViewerWhoseDatabaseIsInUseFailsTheClientAtOnce)
{
    // The user's own viewer holds the default database.
    CreateDatabase(kKdfs);
    PrepareActivation();
    ui::DesignerPresence designer;
    ChronikDatabase usersViewer;
    usersViewer.Open(dbPath);

    // The viewer the bus starts ends without a box in its way, and the client hears its reason
    // from it at once: not a time-out of its call, nor only the bus's word that it exited.
    std::string error;
    try {
        ui::ChronikDBusClient client;
        ADD_FAILURE() << "a viewer was had on a database in use: " << client.Viewer().toStdString();
    } catch (const ChronikUnusableError& e) {
        error = e.what();
    }
    EXPECT_NE(error.find("cannot start the event log viewer"), std::string::npos) << error;
    EXPECT_NE(error.find(chronik_texts::kDefaultInUse), std::string::npos) << error;
    EXPECT_NE(error.find(dbPath), std::string::npos) << "which database: " << error;
    EXPECT_TRUE(WaitFor([] { return !HasOwner(QStringLiteral("Chronik.Document")); })) << "the viewer ended";

    // Once the database is free, the next client gets a viewer.
    usersViewer.Close();
    ui::ChronikDBusClient client;
    EXPECT_EQ(client.GetNumClasses(), 2);
}

TEST_F(ChronikDBusTest, AViewerWhoseDatabaseCannotBeListedFailsTheClientAtOnce)
{
    // A file that passes the checks of the five edited tables but lacks the one the list reads.
    CreateDatabase(kKdfs);
    Exec(dbPath, R"(DROP TABLE "Types")");
    PrepareActivation();
    ui::DesignerPresence designer;

    // The viewer ends by itself, saying why, instead of storing events and then dying on the
    // client's SetVisible.
    std::string error;
    try {
        ui::ChronikDBusClient client;
        client.AddKDF("show.kdf", 7);
        client.SetVisible(true);
        ADD_FAILURE() << "a viewer was had on a database that cannot be listed";
    } catch (const ChronikUnusableError& e) {
        error = e.what();
    }
    EXPECT_NE(error.find(chronik_texts::kDefaultInvalid), std::string::npos) << error;
}

TEST_F(ChronikDBusTest, ASecondViewerBringsTheFirstToTheFrontAndEnds)
{
    CreateDatabase(kKdfs);
    const std::string config = (folder / "config").string();
    std::filesystem::create_directories(config);
    ProfileChronikSettings settings(config + "/Qormix/Chronik.conf");
    ASSERT_TRUE(settings.WriteString("DBPath", dbPath));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(config));

    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(kChronik, {});
    ASSERT_TRUE(WaitFor([] { return HasOwner(QString::fromLatin1(ui::ViewerPresence::kName)); }));

    // The second start finds the first and ends at once, without a box about the database.
    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(kChronik, {});
    ASSERT_TRUE(second.waitForFinished(60000)) << "the second viewer waits on nothing";
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_NE(second.readAllStandardError().toStdString().find("already running"), std::string::npos);
    EXPECT_EQ(first.state(), QProcess::Running) << "the first viewer goes on";

    first.kill();
    first.waitForFinished(60000);
}

// The designer's AddEvent arrives while a command of the viewer's window walks the events and
// processes pending events on the way (Open Database marks every event read): it is handled
// once the command is done, so the new event stays unread and is stored after the command's
// work, instead of being added in the middle of the walk and marked read by it.
TEST_F(ChronikDBusTest, AnAddEventDuringACommandOfTheWindowIsHandledAfterIt)
{
    std::ostringstream sql;
    sql << kKdfs << R"(; INSERT INTO "Events" ("SubtypeId", "KDFId", "Device", "TimeDate", "Details") VALUES )";
    for (int i = 0; i < 20; ++i)
        sql << (i ? "," : "") << "(10, 7, 'Amp', " << 45000 + i << ", 'before')";
    CreateDatabase(sql.str());
    ui::QtUiServices services;
    services.SetProductTitle("Chronik");
    platform::SetUi(&services);
    MemoryChronikSettings settings;
    FakeClock clock;
    CChronikDoc doc(settings, clock, dbPath);
    doc.OnNewDocument();
    CChronikView list(doc, clock);
    ui::ChronikMainWindow window(doc, list, settings, false);
    services.SetMainWindow(&window);
    window.InitialUpdate();
    ChronikAutomation object(doc, {});
    ui::ChronikDBusService service(object, QDBusConnection::sessionBus());
    ASSERT_TRUE(service.Start());
    // Sees each call reach the viewer, before it is served.
    struct Arrivals : QObject {
        int calls = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            calls += e->type() == QEvent::MetaCall;
            return false;
        }
    } arrivals;
    service.installEventFilter(&arrivals);

    std::atomic<bool> claimed{false}, go{false}, done{false}, commandDone{false}, answeredAfterCommand{false};
    std::string failure;
    std::thread client([&] {
        try {
            auto bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client"));
            {
                ui::ChronikDBusClient c(bus);
                claimed = true;
                while (!go)
                    QThread::msleep(5);
                c.AddEvent(11, 46000.0, 0, "Desk", "during the command", 7);
                answeredAfterCommand = commandDone.load();
            }
            QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        } catch (const std::exception& e) {
            failure = e.what();
        }
        done = true;
    });
    ASSERT_TRUE(WaitFor([&] { return claimed || done; }));
    const int arrived = arrivals.calls;

    // In the first pass of pending events of the walk, the call is let go and waited for.
    std::function<void()> inTheWalk = [&] {
        if (!IsChronikBusy()) {
            QTimer::singleShot(0, inTheWalk);
            return;
        }
        go = true;
        QElapsedTimer waited;
        waited.start();
        while (arrivals.calls == arrived && !done && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    QTimer::singleShot(0, inTheWalk);
    ChooseInNextFileDialog(dbPath);
    window.Action(QStringLiteral("open"))->trigger();
    commandDone = true;
    ASSERT_TRUE(go.load()) << "the command processed pending events";

    EXPECT_TRUE(WaitFor([&] { return done.load(); }));
    client.join();
    ASSERT_EQ(failure, "");
    EXPECT_TRUE(answeredAfterCommand) << "the call was served in the middle of the command";
    ASSERT_TRUE(list.CanUpdateList());
    list.OnUpdateList();
    ASSERT_EQ(list.Rows().size(), 21u);
    EXPECT_EQ(list.Rows()[0].texts[CChronikView::kInfo], "during the command");
    EXPECT_EQ(list.Rows()[0].data.read, 0) << "the event arrived after the database was opened: unread";
    services.SetMainWindow(nullptr);
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qDBusRegisterMetaType<QMap<QString, QString>>();
    return RUN_ALL_TESTS();
}
