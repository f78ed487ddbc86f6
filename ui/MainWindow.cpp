#include "ui/MainWindow.h"

#include "app/DesignerApp.h"
#include "app/DesignerCommands.h"
#include "app/SplashWindow.h"
#include "cfgedit/ui/ConfigWindow.h"
#include "cfgedit/window/CCFGFrame.h"
#include "mapwin/ui/MapPrinting.h"
#include "mapwin/ui/MapWindow.h"
#include "mapwin/view/CMAPFrame.h"
#include "ui/MainFrameBars.h"
#include "uikit/CommandIds.h"
#include "uikit/Resources.h"
#include "uikit/ui/QtCommandBinding.h"
#include "uikit/ui/QtWindowHost.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QMenuBar>
#include <QPrinter>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QTimer>
#include <QUrl>

namespace korvalin::ui {

namespace {
gfx::Rect ToRect(const QRect& r)
{
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

QRect ToQRect(const gfx::Rect& r)
{
    return QRect(r.left, r.top, r.Width(), r.Height());
}
}  // namespace

MainWindow::MainWindow(CAPPDesignerApp& app, CAPPMainFrame& frame, QWidget* parent)
    : QMainWindow(parent), app_(app), frame_(frame)
{
    setWindowTitle(QStringLiteral("Korvalin Designer"));

    // The design's windows stand over the tiled background of the client area.
    clientArea_ = new uikit::ui::QtWindowHost(background_, this);
    clientArea_->setObjectName(QStringLiteral("clientArea"));
    setCentralWidget(clientArea_);

    // The page size comes from the program's printer, which Print Setup chooses.
    app_.SetPrinterQuery([]() -> std::optional<CAPPDesignerApp::PrinterResolution> {
        QPrinter& printer = mapwin::ui::ProgramPrinter();
        const QRect printable = printer.pageLayout().paintRectPixels(printer.resolution());
        if (!printer.isValid() || printable.isEmpty())
            return std::nullopt;
        return CAPPDesignerApp::PrinterResolution{printable.width(), printable.height(), printer.resolution(),
                                                  printer.resolution()};
    });
    app_.SetPrintSetup([this] { return mapwin::ui::RunPrintSetup(this); });

    bars_ = std::make_unique<MainFrameBars>(*this, frame_);

    // The map and configuration windows are the main window's children on the command route.
    frame_.SetOuterChildRoute([]() -> uikit::CommandTarget* {
        if (uikit::CommandTarget* configuration = cfgwin::ui::ActiveConfigFrame())
            return configuration;
        return mapwin::ui::ActiveMapFrame();
    });
    // The menus and keys of the frame's route; Exit closes the frame.
    frame_.OnCommand(uikit::cmd::kAppExit, [this] { close(); });
    frame_.OnCommandUpdate(uikit::cmd::kAppExit, [](uikit::CommandUi& ui) { ui.Enable(true); });
    commands_ = std::make_unique<uikit::ui::QtCommandBinding>(frame_, this);
    commands_->BuildMenuBar(*menuBar(), MainMenu());
    commands_->ApplyAccelerators(MainAccelerators(), *this);
    // The message pane is never left blank: when a prompt or a message ends (a menu's status tip
    // left, the status text cleared), the idle message comes back.
    const QString idle = QString::fromStdString(uikit::ProgramResources().StringOr(uikit::cmd::kIdleMessage, "Ready"));
    connect(statusBar(), &QStatusBar::messageChanged, this, [this, idle](const QString& message) {
        if (message.isEmpty())
            statusBar()->showMessage(idle);
    });
    statusBar()->showMessage(idle);
    resize(1024, 700);
    // Any key or mouse button anywhere closes the splash window.
    qApp->installEventFilter(this);
    RefreshState();
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
    if (lingeringSplash_)
        lingeringSplash_->close();
    if (CAPPSplashWindow::Current())
        CAPPSplashWindow::Destroy();
    // The bars' windows and the client area go while the logic they host still exists.
    bars_.reset();
    delete clientArea_;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress:
        if (lingeringSplash_ && lingeringSplash_->isVisible()) {
            lingeringSplash_->close();
            return true;
        }
        if (CAPPSplashWindow::Current()) {
            // Closed by the user: gone at once.
            closingByInput_ = true;
            bool consumed = CAPPSplashWindow::FilterInput();
            closingByInput_ = false;
            if (consumed)
                return true;
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!closed_ && !app_.SaveModified()) {
        event->ignore();
        return;
    }
    if (!closed_) {
        closed_ = true;
        frame_.OnDestroy();
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::CloseForEnd()
{
    if (!closed_) {
        closed_ = true;
        frame_.OnDestroy();
    }
    close();
}

void MainWindow::RefreshState()
{
    commands_->UpdateAll();
    setWindowTitle(QString::fromStdString(app_.Caption()));
}

std::vector<gfx::Rect> MainWindow::Screens() const
{
    std::vector<gfx::Rect> screens;
    for (QScreen* screen : QGuiApplication::screens())
        screens.push_back(ToRect(screen->availableGeometry()));
    return screens;
}

BarPlacement MainWindow::GetBarPlacement(BarId bar) const
{
    BarPlacement placement;
    if (QToolBar* dock = bars_->Dock(bar)) {
        QRect r = dock->geometry();
        QPoint topLeft = dock->isWindow() ? r.topLeft() : mapToGlobal(r.topLeft());
        placement.rect = ToRect(QRect(topLeft, r.size()));
        placement.floating = dock->isFloating();
        placement.showing = !dock->isHidden();
    }
    return placement;
}

void MainWindow::SetBarPlacement(BarId bar, const BarPlacement& placement)
{
    QToolBar* dock = bars_->Dock(bar);
    if (!dock)
        return;
    // Bars dock at the top in the order they are restored; the place within the top area is
    // Qt's layout, the state kept is the profile's.
    dock->setVisible(placement.showing);
}

void MainWindow::ShowBar(BarId bar, bool show)
{
    if (QToolBar* dock = bars_->Dock(bar))
        dock->setVisible(show);
}

FramePlacement MainWindow::GetPlacement() const
{
    FramePlacement placement;
    placement.window = ToRect(geometry());
    placement.normal = ToRect(normalGeometry().isValid() ? normalGeometry() : geometry());
    placement.minimized = isMinimized();
    placement.maximized = isMaximized();
    return placement;
}

void MainWindow::SetFrameRect(const gfx::Rect& rect)
{
    setGeometry(ToQRect(rect));
}

void MainWindow::ShowFrame(bool maximized, const gfx::Rect& normal)
{
    if (maximized) {
        setGeometry(ToQRect(normal));
        showMaximized();
    } else {
        show();
    }
    // The splash stays in front of the frame shown behind it.
    if (splash_)
        splash_->raise();
    if (lingeringSplash_)
        lingeringSplash_->raise();
}

void MainWindow::SetCaption(const std::string& caption)
{
    setWindowTitle(QString::fromStdString(caption));
}

void MainWindow::OpenWithDesktop(const std::string& pathOrUrl)
{
    QString target = QString::fromStdString(pathOrUrl);
    QDesktopServices::openUrl(target.contains(QStringLiteral("://")) ? QUrl(target) : QUrl::fromLocalFile(target));
}

void MainWindow::RemoveMenuItem(uikit::CommandId id)
{
    if (QAction* action = commands_->ActionFor(id))
        action->setVisible(false);
}

bool MainWindow::MakeActiveChildFullSize()
{
    // The child windows of a design arrive with the map, configuration and network windows.
    return false;
}

void MainWindow::StatusBarChanged()
{
    bars_->RefreshStatusBar();
}

void MainWindow::ComboBoxChanged(uikit::CommandId id)
{
    bars_->RefreshCombo(id);
}

void MainWindow::BarsCreated()
{
    bars_->CreateBarWindows();
}

void MainWindow::ShowSplash(uikit::Window& splash, gfx::Size size)
{
    delete splash_;
    splashShown_.start();
    splash_ = new uikit::ui::QtWindowHost(splash, nullptr);
    splash_->setObjectName(QStringLiteral("splash"));
    splash_->setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    splash_->setFixedSize(size.cx, size.cy);
    splash_->setCursor(Qt::ArrowCursor);
    QRect over = isVisible() ? geometry() : QGuiApplication::primaryScreen()->availableGeometry();
    splash_->move(over.center() - QPoint(size.cx / 2, size.cy / 2));
    splash_->show();
    splash_->repaint();
}

QWidget* MainWindow::SplashWidget() const
{
    return splash_;
}

void MainWindow::HideSplash(uikit::Window&)
{
    if (!splash_)
        return;
    // A library read in a blink would leave the splash unseen: its last picture stays up a
    // moment longer, without the window-free splash behind it.
    constexpr qint64 kLeastShownMs = 1200;
    qint64 left = kLeastShownMs - splashShown_.elapsed();
    if (left > 0 && !closingByInput_ && splash_->isVisible()) {
        auto* still = new QLabel(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        still->setObjectName(QStringLiteral("splashPicture"));
        still->setAttribute(Qt::WA_DeleteOnClose);
        still->setPixmap(splash_->grab());
        still->setGeometry(splash_->geometry());
        still->show();
        still->raise();
        lingeringSplash_ = still;
        QTimer::singleShot(left, still, &QWidget::close);
    }
    delete splash_;
    splash_ = nullptr;
}

}  // namespace korvalin::ui
