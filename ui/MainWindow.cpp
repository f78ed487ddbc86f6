#include "ui/MainWindow.h"

#include <QLabel>
#include <QStatusBar>

namespace korvalin::ui {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Korvalin Designer"));
    auto* welcome = new QLabel(QStringLiteral("Korvalin Designer"), this);
    welcome->setAlignment(Qt::AlignCenter);
    setCentralWidget(welcome);
    statusBar()->showMessage(QStringLiteral("Ready"));
    resize(1024, 700);
}

}  // namespace korvalin::ui
