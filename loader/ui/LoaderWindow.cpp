#include "loader/ui/LoaderWindow.h"

#include <QMenuBar>

namespace korvalin::loader_ui {

LoaderWindow::LoaderWindow(CTestApp& app) : app_(app), commands_(app.MainFrame(), this)
{
    setCentralWidget(new QWidget(this));
    commands_.BuildMenuBar(*menuBar(), CMainFrame::Menu());
    commands_.ApplyAccelerators(CMainFrame::Accelerators(), *this);
    setWindowTitle(QString::fromStdString(app.MainFrame().Title()));
    resize(420, 240);
    app_.onExit = [this] { close(); };
}

}  // namespace korvalin::loader_ui
