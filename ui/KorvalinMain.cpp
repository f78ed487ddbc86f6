// The designer program.
#include "app/DesignerApp.h"
#include "app/DesignerMapServices.h"
#include "app/DesignerPaths.h"
#include "cfgedit/dialogs/CompileDevices.h"
#include "chronik/ui/ChronikDBus.h"
#include "document/SecurityDialogs.h"
#include "eventlog/LogViewerClient.h"
#include "platform/HeapPages.h"
#include "platform/ProgramPath.h"
#include "platform/TerminationSignals.h"
#include "host/ui/IdlePump.h"
#include "mapwin/ui/InPlaceEdit.h"
#include "mapwin/ui/MapWindow.h"
#include "mapwin/view/CCVSView.h"
#include "ui/MainWindow.h"
#include "ui/DesignerUiLayer.h"
#include "host/ui/QtUiServices.h"
#include "ui/ShellPageWindows.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QUrl>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv)
{
    // A show-size design is a hundred megabytes of small objects: on a kernel that gives huge
    // pages only when asked, the designer starts again at once with an allocator that asks.
    korvalin::platform::RestartWithHugePageHeapIfUseful(argv);
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvalin"));

    // While this name is held on the session bus, the event-log viewers started for this
    // designer stay; the bus drops it however the designer ends.
    korvalin::ui::DesignerPresence presence;
    korvalin::ui::QtUiServices services;
    korvalin::platform::SetUi(&services);
    // Asked to end (SIGTERM, or Ctrl+C in a terminal): leave the event loop as a closed
    // window would, so that the link stops and its shared names and child go with it.
    // A request that comes during start-up closes whatever dialog start-up shows then or later
    // (the Welcome dialog, a message) and keeps the event loop from starting at all.
    bool endRequested = false;
    korvalin::platform::TerminationSignalWatcher endRequests([&services, &endRequested](int) {
        services.PostToUiThread([&endRequested] {
            if (endRequested)
                return;
            endRequested = true;
            auto* closer = new QTimer(qApp);
            QObject::connect(closer, &QTimer::timeout, [] {
                if (QWidget* modal = QApplication::activeModalWidget())
                    modal->close();
                QApplication::quit();
            });
            closer->start(50);
            QApplication::quit();
        });
    });
    int result = 0;
    korvalin::ui::DesignerUiLayer uiLayer;
    if (!uiLayer.Start(korvalin::platform::ExecutableDirectory())) {
        korvalin::platform::SetUi(nullptr);
        return 1;
    }
    {
        korvalin::CAPPDesignerApp app(korvalin::DesignerProfilePath());
        // The document's own login dialog, drawn by the installed dialog host.
        korvalin::DialogLoginPrompt login;
        // The preferences, file properties, gallery and kit list open over the main window.
        korvalin::ui::ShellPageWindows shellWindows;
        // The sheets, menus and status panes the map pages ask for, over the active map window.
        korvalin::CAPPMapWindowServices mapServices(app, [] { return korvalin::mapwin::ui::ActiveMapView(); });
        // The controls' in-place edits open in the window of their view.
        korvalin::mapwin::ui::InstallInPlaceEdits();
        korvalin::LoginThrottle throttle;
        // Every compile of devices (going online, loading) shows the compile dialog and asks
        // the compiler's questions through its error report.
        korvalin::CompileDialogInstallation compileDialog(app.Profile());
        app.SetLoginPrompt(&login);
        // The event log goes to a viewer on the session bus, started by the bus when none runs
        // (the one beside the designer, registered here when it is not); without one the
        // designer says so once and goes on.
        korvalin::ui::RegisterViewerForDesigner(korvalin::platform::ExecutableDirectory() + "/Chronik",
                                                QDBusConnection::sessionBus());
        korvalin::CLogViewerClient logClient(korvalin::ui::ChronikDBusClient::Factory(), app.Profile(),
                                             [](const std::string& text) {
                                                 korvalin::platform::Ui().MessageBox(text);
                                             });
        korvalin::ViewerEventLog eventLog(logClient);
        app.SetEventLog(&eventLog);
        // The Welcome dialog's help, the guide, opens in the desktop's viewer for it.
        app.SetDocumentOpener([](const std::string& path) {
            return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
        });
        app.SetLoginThrottle(&throttle);

        korvalin::ui::MainWindow* window = nullptr;
        std::vector<std::string> args(argv, argv + argc);
        bool started = app.InitInstance(args, [&](korvalin::CAPPMainFrame& frame) {
            window = new korvalin::ui::MainWindow(app, frame);
            shellWindows.SetParent(window);
            services.SetMainWindow(window);
            app.SetChangeListener([window] { window->RefreshState(); });
            return window;
        });
        if (!started) {
            result = 1;
        } else if (!endRequested) {
            services.SetStatusText("Ready");
            korvalin::ui::IdlePump idle([&app] { app.OnIdle(); });
            result = QApplication::exec();
        }
        // Asked to end by a signal: the frame keeps its state, without questions.
        if (window && window->isVisible())
            window->CloseForEnd();
        app.ExitInstance();
        app.SetChangeListener({});
        app.SetEventLog(nullptr);
        services.SetMainWindow(nullptr);
    }
    korvalin::platform::SetUi(nullptr);
    return result;
}
