// The designer program.
#include "app/DesignerApp.h"
#include "app/DesignerPaths.h"
#include "chronik/ui/ChronikDBus.h"
#include "platform/ProgramPath.h"
#include "ui/MainWindow.h"
#include "ui/ProgramUiLayer.h"
#include "ui/QtUiServices.h"
#include "platform/TerminationSignals.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvalin"));

    // While this name is held on the session bus, the event-log viewers started for this
    // designer stay; the bus drops it however the designer ends.
    korvalin::ui::DesignerPresence presence;
    korvalin::ui::QtUiServices services;
    korvalin::platform::SetUi(&services);
    // Asked to end (SIGTERM, or Ctrl+C in a terminal): leave the event loop as a closed
    // window would, so that the link stops and its shared names and child go with it.
    korvalin::platform::TerminationSignalWatcher endRequests(
        [&services](int) { services.PostToUiThread([] { QApplication::quit(); }); });
    int result = 0;
    korvalin::ui::ProgramUiLayer uiLayer;
    if (!uiLayer.Start(korvalin::platform::ExecutableDirectory())) {
        korvalin::platform::SetUi(nullptr);
        return 1;
    }
    {
        korvalin::DesignerApp app(korvalin::DesignerProfilePath());
        // The program runs on with an empty library when no device-type file exists.
        app.LoadClassLibrary();

        korvalin::ui::MainWindow window(app);
        services.SetMainWindow(&window);
        app.SetChangeListener([&window] { window.RefreshNetwork(); });
        window.show();
        app.CompleteClassLibrary();
        window.RefreshLibrary();
        services.SetStatusText("Ready");

        result = QApplication::exec();
        app.SetChangeListener({});
        services.SetMainWindow(nullptr);
    }
    korvalin::platform::SetUi(nullptr);
    return result;
}
