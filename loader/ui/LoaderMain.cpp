// The program loader: loads firmware into the devices and runs test scripts on them.
#include "loader/app/CTestApp.h"
#include "loader/app/LoaderPaths.h"
#include "loader/ui/LoaderWindow.h"
#include "platform/ProgramPath.h"
#include "platform/TerminationSignals.h"
#include "host/ui/ProgramUiLayer.h"
#include "host/ui/QtUiServices.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("loader"));

    korvalin::ui::QtUiServices services;
    korvalin::platform::SetUi(&services);
    services.SetProductTitle(korvalin::kLoaderTitle);
    // Asked to end: leave the event loop as closing the window does, so the connection stops.
    korvalin::platform::TerminationSignalWatcher endRequests(
        [&services](int) { services.PostToUiThread([] { QApplication::quit(); }); });
    int result = 0;
    korvalin::ui::ProgramUiLayer uiLayer;
    if (!uiLayer.Start(korvalin::platform::ExecutableDirectory())) {
        korvalin::platform::SetUi(nullptr);
        return 1;
    }
    {
        korvalin::CTestApp app(korvalin::LoaderSettingsPath());
        korvalin::loader_ui::LoaderWindow window(app);
        services.SetMainWindow(&window);
        window.show();
        result = QApplication::exec();
        services.SetMainWindow(nullptr);
    }
    korvalin::platform::SetUi(nullptr);
    return result;
}
