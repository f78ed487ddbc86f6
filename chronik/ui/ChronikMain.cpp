// The event-log viewer: a window over the event log for the operator, or, started with the
// automation switch, the invisible automation object of one client on the session bus.
#include "chronik/ui/CChronikApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Qormix"));
    QApplication::setApplicationName(QStringLiteral("Chronik"));

    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    korvalin::ui::CChronikApp app;
    return app.Run(arguments);
}
