#include "loader/ui/LoaderWindow.h"

#include <QMenuBar>

namespace korvalin::loader_ui {

LoaderWindow::LoaderWindow(CTestApp& app) : app_(app), commands_(app.MainFrame(), this)
{
    setCentralWidget(new QWidget(this));
    commands_.BuildMenuBar(*menuBar(), CMainFrame::Menu());
    // The File menu names Ctrl+D, but the program's keys are its table's alone.
    commands_.ApplyAccelerators(CMainFrame::Accelerators(), *this, uikit::ui::QtCommandBinding::MenuTextKeys::ShownOnly);
    setWindowTitle(QString::fromStdString(app.MainFrame().Title()));
    resize(420, 240);
    app_.onExit = [this] { close(); };
}

}  // namespace korvalin::loader_ui
