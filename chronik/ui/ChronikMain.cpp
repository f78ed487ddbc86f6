// The event-log viewer: a window over the event log for the operator, or, started with the
// automation switch, the invisible automation object of one client on the session bus.
#include "chronik/CChronikDoc.h"
#include "chronik/ChronikAutomation.h"
#include "chronik/ChronikClock.h"
#include "chronik/ChronikEventList.h"
#include "chronik/ChronikStartup.h"
#include "chronik/ProfileChronikSettings.h"
#include "chronik/ui/ChronikDBus.h"
#include "chronik/ui/ChronikDialogs.h"
#include "chronik/ui/ChronikMainWindow.h"
#include "platform/ProgramPath.h"
#include "ui/QtUiServices.h"

#include <QApplication>
#include <QDBusConnection>

#include <cstdio>

using namespace korvalin;

int main(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Qormix"));
    QApplication::setApplicationName(QStringLiteral("Chronik"));

    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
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
    ui::QtUiServices services;
    services.SetProductTitle("Chronik");
    platform::SetUi(&services);
    // Every ordinary start renews the registration; the user hears of a failure.
    if (mode == ChronikStartup::Mode::Normal)
        ChronikStartup::RenewRegistration(program);
    int result = 0;
    {
        ProfileChronikSettings settings;
        SystemChronikClock clock;
        const std::string path = ChronikStartup::DefaultDatabasePath(settings, platform::ExecutableDirectory());
        CChronikDoc doc(settings, clock, path);
        doc.SetBackupNoticeSink([](const BackupNotice& notice) { ui::ShowBackupNotice(notice); });
        doc.OnNewDocument();
        ChronikEventList list(doc, clock);
        const bool automation = mode == ChronikStartup::Mode::Automation;
        ui::ChronikMainWindow window(doc, list, settings, automation);
        services.SetMainWindow(&window);

        ChronikAutomation object(doc, [&window](bool show) { window.ShowFromAutomation(show); });
        std::unique_ptr<ui::ChronikDBusService> service;
        if (automation) {
            // The client holds the object: closing the window only hides it.
            QApplication::setQuitOnLastWindowClosed(false);
            service = std::make_unique<ui::ChronikDBusService>(object, QDBusConnection::sessionBus());
            QObject::connect(service.get(), &ui::ChronikDBusService::ClientGone, &qtApp, &QApplication::quit);
            QObject::connect(&window, &ui::ChronikMainWindow::DesignerGone, &qtApp, &QApplication::quit);
            QString why;
            if (!service->Start(&why)) {
                std::fprintf(stderr, "Chronik: %s\n", why.toLocal8Bit().constData());
                result = 1;
            }
        } else {
            window.show();
            window.InitialUpdate();
        }
        if (result == 0)
            result = QApplication::exec();
        service.reset();
        services.SetMainWindow(nullptr);
    }
    platform::SetUi(nullptr);
    return result;
}
