#include "chronik/ui/CChronikApp.h"

#include "chronik/CChronikDoc.h"
#include "chronik/CChronikView.h"
#include "chronik/ChronikAutomation.h"
#include "chronik/ChronikClock.h"
#include "chronik/ChronikStartup.h"
#include "chronik/ProfileChronikSettings.h"
#include "chronik/ui/ChronikDBus.h"
#include "chronik/ui/ChronikDialogs.h"
#include "chronik/ui/ChronikMainWindow.h"
#include "platform/ProgramPath.h"
#include "host/ui/QtUiServices.h"

#include <QApplication>
#include <QDBusConnection>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace korvalin::ui {

namespace {

/// The UI services of a viewer the bus starts, while it starts: nobody sees its window, and a
/// modal box would hold the client's call until the bus gives up on it, so what the start-up
/// has to say goes to the standard error, answered as a user closing the box would.
class UnattendedStartUpServices : public platform::UiServices {
public:
    explicit UnattendedStartUpServices(platform::UiServices& screen) : screen_(screen) {}

    platform::MessageBoxResult MessageBox(const std::string& text, unsigned style) override
    {
        std::fprintf(stderr, "Chronik: %s\n", text.c_str());
        said_.push_back(text);
        const unsigned buttons = style & 0xF;
        return buttons == platform::kMbOk ? platform::MessageBoxResult::Ok
               : buttons == platform::kMbYesNo ? platform::MessageBoxResult::No
                                               : platform::MessageBoxResult::Cancel;
    }
    void SetStatusText(const std::string& text) override { screen_.SetStatusText(text); }
    void PumpPendingMessages() override { screen_.PumpPendingMessages(); }
    void BeginWaitCursor() override { screen_.BeginWaitCursor(); }
    void EndWaitCursor() override { screen_.EndWaitCursor(); }
    void PostToUiThread(std::function<void()> task) override { screen_.PostToUiThread(std::move(task)); }
    TimerId StartTimer(std::chrono::milliseconds interval, std::function<void()> tick) override
    {
        return screen_.StartTimer(interval, std::move(tick));
    }
    void StopTimer(TimerId id) override { screen_.StopTimer(id); }
    void Beep() override { screen_.Beep(); }
    /// What the start-up said, in order, joined on one line.
    std::string Said() const
    {
        std::string all;
        for (const std::string& text : said_)
            all += (all.empty() ? "" : "; ") + text;
        return all;
    }

private:
    platform::UiServices& screen_;
    std::vector<std::string> said_;
};

}  // namespace

int CChronikApp::Run(const std::vector<std::string>& arguments)
{
    const auto mode = ChronikStartup::ParseCommandLine(arguments);
    const std::string program = QCoreApplication::applicationFilePath().toStdString();

    std::string error;
    if (mode == ChronikStartup::Mode::RegisterServer) {
        if (!ChronikStartup::RegisterServer(program, &error)) {
            std::fprintf(stderr, "Chronik: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    // One viewer for the operator: a second start brings the first to the front and ends,
    // rather than finding the database in use.
    std::unique_ptr<ViewerPresence> presence;
    if (mode == ChronikStartup::Mode::Normal) {
        presence = std::make_unique<ViewerPresence>();
        if (!presence->IsHeld() && ViewerPresence::RaiseRunningViewer()) {
            std::fprintf(stderr, "Chronik: already running; its window was brought to the front\n");
            return 0;
        }
    }
    QtUiServices services;
    services.SetProductTitle("Chronik");
    UnattendedStartUpServices unattended(services);
    unattended.SetProductTitle("Chronik");
    startedByAutomation_ = mode == ChronikStartup::Mode::Automation;
    const bool automation = startedByAutomation_;
    platform::SetUi(automation ? static_cast<platform::UiServices*>(&unattended) : &services);
    // Every ordinary start renews the registration; the user hears of a failure.
    if (mode == ChronikStartup::Mode::Normal)
        ChronikStartup::RenewRegistration(program);
    int result = 0;
    bool refusing = false;
    {
        ProfileChronikSettings settings;
        SystemChronikClock clock;
        defaultDatabasePath_ = ChronikStartup::DefaultDatabasePath(settings, platform::ExecutableDirectory());
        const std::string& path = defaultDatabasePath_;
        CChronikDoc doc(settings, clock, path);
        doc.SetBackupNoticeSink([](const BackupNotice& notice) { ShowBackupNotice(notice); });
        doc.OnNewDocument();
        CChronikView list(doc, clock);
        ChronikMainWindow window(doc, list, settings, automation);
        services.SetMainWindow(&window);

        ChronikAutomation object(doc, [&window](bool show) { window.ShowFromAutomation(show); });
        std::unique_ptr<ChronikDBusService> service;
        if (automation && doc.IsUnusable()) {
            // Most often the user's own viewer, or another designer's, holds the database. The
            // name is taken only to answer the client that started this viewer with the reason
            // (its call waits for the name), and the viewer ends once it has answered; without
            // a bus, or when no call comes, it ends as well.
            std::fprintf(stderr, "Chronik: the event database %s cannot be used; no viewer is offered on the bus\n",
                         path.c_str());
            const std::string said = unattended.Said();
            service = std::make_unique<ChronikDBusService>(object, QDBusConnection::sessionBus());
            service->Refuse(QString::fromStdString("the event database " + path + " cannot be used" +
                                                   (said.empty() ? std::string() : ": " + said)));
            QObject::connect(service.get(), &ChronikDBusService::ClientGone, qApp, &QApplication::quit);
            constexpr int kWaitForTheCallMs = 10000;
            QTimer::singleShot(kWaitForTheCallMs, qApp, &QApplication::quit);
            refusing = service->Start();
            result = 1;
        } else if (automation) {
            platform::SetUi(&services);
            // The client holds the object: closing the window only hides it.
            QApplication::setQuitOnLastWindowClosed(false);
            service = std::make_unique<ChronikDBusService>(object, QDBusConnection::sessionBus());
            QObject::connect(service.get(), &ChronikDBusService::ClientGone, qApp, &QApplication::quit);
            QObject::connect(&window, &ChronikMainWindow::DesignerGone, qApp, &QApplication::quit);
            QString why;
            if (!service->Start(&why)) {
                std::fprintf(stderr, "Chronik: %s\n", why.toLocal8Bit().constData());
                result = 1;
            }
        } else {
            if (presence)
                QObject::connect(presence.get(), &ViewerPresence::RaiseRequested, &window, [&window] {
                    window.showNormal();
                    window.raise();
                    window.activateWindow();
                });
            window.show();
            window.InitialUpdate();
        }
        if (result == 0)
            result = QApplication::exec();
        else if (refusing)
            QApplication::exec();  // until the refusal is said; the viewer then ends with status 1
        service.reset();
        services.SetMainWindow(nullptr);
    }
    platform::SetUi(nullptr);
    return result;
}

}  // namespace korvalin::ui
