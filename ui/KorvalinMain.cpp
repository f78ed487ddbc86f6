// The designer program.
#include "ui/MainWindow.h"
#include "ui/QtUiServices.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvalin"));
    korvalin::ui::MainWindow window;
    korvalin::ui::QtUiServices services(&window);
    korvalin::platform::SetUi(&services);
    window.show();
    int result = QApplication::exec();
    korvalin::platform::SetUi(nullptr);
    return result;
}
