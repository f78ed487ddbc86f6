#include "ui/MainWindow.h"

#include "app/DesignerApp.h"
#include "app/DesignerCommands.h"
#include "app/SplashWindow.h"
#include "cfgedit/macrowin/cMCRMacroFrame.h"
#include "cfgedit/ports/ControlPortFrame.h"
#include "cfgedit/ports/ui/ControlPortWindow.h"
#include "cfgedit/ui/ConfigWindow.h"
#include "cfgedit/ui/MacroWindow.h"
#include "cfgedit/window/CCFGFrame.h"
#include "mapwin/ui/MapPrinting.h"
#include "mapwin/ui/MapWindow.h"
#include "mapwin/view/CMAPFrame.h"
#include "netwin/NetworkView.h"
#include "netwin/ui/NetworkWindow.h"
#include "panel/designer/cSorbetView.h"
#include "panel/designer/ui/PageDesignerWindow.h"
#include "presets/PresetView.h"
#include "presets/ui/PresetWindow.h"
#include "shell/KitList.h"
#include "ui/MainFrameBars.h"
#include "platform/ModalWatch.h"
#include "platform/UiServices.h"
#include "uikit/CommandIds.h"
#include "uikit/Resources.h"
#include "uikit/ui/QtCommandBinding.h"
#include "uikit/ui/QtMdiArea.h"
#include "uikit/ui/QtWindowHost.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMoveEvent>
#include <QPixmapCache>
#include <QResizeEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QTimer>
#include <QUrl>

#include <algorithm>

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

/// The MDI client: the design's windows over the tiled background, which fills the area behind
/// them whatever its size.
class DesignClientArea final : public uikit::ui::QtMdiArea {
public:
    DesignClientArea(CAPPMainFrame& frame, uikit::Window& background, QWidget* parent)
        : QtMdiArea(frame, parent), background_(new uikit::ui::QtWindowHost(background, viewport()))
    {
        background_->setObjectName(QStringLiteral("clientBackground"));
        background_->lower();
    }

protected:
    bool viewportEvent(QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            background_->setGeometry(viewport()->rect());
            background_->lower();
        }
        return QtMdiArea::viewportEvent(event);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The area puts a minimised window at the bottom of the stack when a maximised one is
        // restored: under the background it would be lost, its title bar nowhere.
        if (event->type() == QEvent::ZOrderChange && qobject_cast<QMdiSubWindow*>(watched))
            background_->lower();
        return QtMdiArea::eventFilter(watched, event);
    }

private:
    uikit::ui::QtWindowHost* background_;
};
}  // namespace

/// @brief The route of the active design window: the window (its frame and active view), then
/// the design it shows, as every view of the design hands on to its document. The control-port
/// window is no command target itself: its Paste (Ctrl+V, which its own menu offers too) is here.
class ChildWindowRoute final : public uikit::CommandTarget {
public:
    ChildWindowRoute()
    {
        OnCommand(uikit::cmd::kEditPaste, [this] {
            if (ports_)
                ports_->Frame().RunCommand(uikit::cmd::kEditPaste);
        });
        OnCommandUpdate(uikit::cmd::kEditPaste, [this](uikit::CommandUi& ui) { ui.Enable(ports_ != nullptr); });
    }
    uikit::CommandTarget* Follow(uikit::CommandTarget* window, uikit::CommandTarget* document,
                                 ports::ui::ControlPortWindow* ports = nullptr)
    {
        window_ = window;
        document_ = document;
        ports_ = ports;
        return this;
    }

protected:
    std::vector<uikit::CommandTarget*> RouteBefore() override { return {window_}; }
    bool RouteOwnCommand(uikit::CommandId id) override { return ports_ && HandleOwnCommand(id); }
    bool RouteOwnUpdate(uikit::CommandUi& ui) override { return ports_ && HandleOwnUpdate(ui); }
    std::vector<uikit::CommandTarget*> RouteAfter() override { return {document_}; }

private:
    uikit::CommandTarget* window_ = nullptr;
    uikit::CommandTarget* document_ = nullptr;
    QPointer<ports::ui::ControlPortWindow> ports_;
};

MainWindow::MainWindow(CAPPDesignerApp& app, CAPPMainFrame& frame, QWidget* parent)
    : QMainWindow(parent), app_(app), frame_(frame)
{
    setWindowTitle(QStringLiteral("Korvalin Designer"));
    // The style keeps no pixmaps. Its cache names each face it draws by the widget's palette, and
    // every widget under a window that sets a palette (a form with a tiled background) has a
    // palette of its own, so every window opened adds names. Qt 6.4's cache keeps the name of
    // each face it ever held, even once it has dropped the face or been cleared: a long session
    // of windows opened and closed would grow the heap without end. Drawing the faces afresh
    // made the soak benchmark's rounds no slower.
    QPixmapCache::setCacheLimit(0);

    // The design's windows open in the client area, over its tiled background.
    clientArea_ = new DesignClientArea(frame_, background_, this);
    clientArea_->setObjectName(QStringLiteral("clientArea"));
    clientArea_->setFrameShape(QFrame::NoFrame);
    setCentralWidget(clientArea_);
    childRoute_ = std::make_unique<ChildWindowRoute>();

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

    // The active design window comes first on the command route of the menus, bars and keys.
    frame_.SetOuterChildRoute([this] { return ActiveChildTarget(); });
    // The menus and keys of the frame's route; Exit closes the frame.
    frame_.OnCommand(uikit::cmd::kAppExit, [this] { close(); });
    frame_.OnCommandUpdate(uikit::cmd::kAppExit, [](uikit::CommandUi& ui) { ui.Enable(true); });
    AddWindowCommands();
    commands_ = std::make_unique<uikit::ui::QtCommandBinding>(frame_, this);
    commands_->BuildMenuBar(*menuBar(), MainMenu());
    commands_->ApplyAccelerators(MainAccelerators(), *this);
    for (QAction* popup : menuBar()->actions())
        if (popup->text() == QStringLiteral("&Window") && popup->menu())
            connect(popup->menu(), &QMenu::aboutToShow, this, [this, menu = popup->menu()] { FillWindowMenu(*menu); });
    connect(clientArea_, &QMdiArea::subWindowActivated, this, [this] { ShowMenusOfActiveChild(); });
    ShowMenusOfActiveChild();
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
    // The splash's last picture goes now: a close would leave it to an event loop that may not
    // come round again.
    delete lingeringSplash_;
    if (CAPPSplashWindow::Current())
        CAPPSplashWindow::Destroy();
    // The bars' windows and the client area go while the logic they host still exists.
    bars_.reset();
    // The design's windows go first, while the frame they are children of still routes.
    frame_.SetOuterChildRoute({});
    delete clientArea_;
}

QMdiArea* MainWindow::ClientArea() const
{
    return clientArea_;
}

uikit::CommandTarget* MainWindow::ActiveChildTarget()
{
    QMdiSubWindow* sub = clientArea_->currentSubWindow();
    if (sub == nullptr) {
        // Windows opened outside the client area (a host without one): the map window used last.
        if (uikit::CommandTarget* configuration = cfgwin::ui::ActiveConfigFrame())
            return configuration;
        return clientArea_->subWindowList().isEmpty() ? mapwin::ui::ActiveMapFrame() : nullptr;
    }
    QWidget* window = sub->widget();
    uikit::CommandTarget* document = app_.HasDesign() ? &app_.Document() : nullptr;
    // A sub-window whose window is being closed holds none for a moment.
    if (!window)
        return childRoute_->Follow(nullptr, document);
    if (auto* map = dynamic_cast<mapwin::ui::MapWindow*>(window))
        return childRoute_->Follow(&map->Frame(), document);
    if (auto* configuration = dynamic_cast<cfgwin::ui::ConfigWindow*>(window))
        return childRoute_->Follow(&configuration->Frame(), document);
    if (auto* macro = dynamic_cast<cfgwin::ui::MacroWindow*>(window))
        return childRoute_->Follow(&macro->Frame(), document);
    if (auto* ports = dynamic_cast<ports::ui::ControlPortWindow*>(window))
        return childRoute_->Follow(nullptr, document, ports);
    if (auto* buttons = dynamic_cast<paneldesigner::ui::PageDesignerWindow*>(window))
        return childRoute_->Follow(&buttons->View(), document);
    if (auto* network = dynamic_cast<CNETFrame*>(window))
        return childRoute_->Follow(&network->View(), document);
    if (auto* presets = dynamic_cast<CCOMPresetFrame*>(window))
        return childRoute_->Follow(&presets->View(), document);
    // The kit list prints and copies its report.
    for (auto* host : window->findChildren<uikit::ui::QtWindowHost*>())
        if (auto* kitList = dynamic_cast<cKITListView*>(&host->Hosted()))
            return childRoute_->Follow(kitList, document);
    // Any other window of the design: the design's commands.
    return childRoute_->Follow(nullptr, document);
}

void MainWindow::AddWindowCommands()
{
    auto anyWindow = [this](uikit::CommandUi& ui) { ui.Enable(!clientArea_->subWindowList().isEmpty()); };
    frame_.OnCommand(uikit::cmd::kWindowCascade, [this] { clientArea_->CascadeWindows(); });
    frame_.OnCommandUpdate(uikit::cmd::kWindowCascade, anyWindow);
    frame_.OnCommand(uikit::cmd::kWindowTileHorz, [this] { clientArea_->TileWindows(); });
    frame_.OnCommandUpdate(uikit::cmd::kWindowTileHorz, anyWindow);
}

void MainWindow::FillWindowMenu(QMenu& menu)
{
    // After the window commands, one entry per open window, the active one ticked.
    for (QAction* entry : windowEntries_)
        delete entry;
    windowEntries_.clear();
    const QList<QMdiSubWindow*> windows = clientArea_->subWindowList();
    if (windows.isEmpty())
        return;
    windowEntries_.push_back(menu.addSeparator());
    int number = 1;
    for (QMdiSubWindow* sub : windows) {
        // A digit picks one of the first nine; "&10" would share the 1 with the first.
        const QString key = number <= 9 ? QStringLiteral("&") : QString();
        QAction* entry = menu.addAction(QStringLiteral("%1%2 %3").arg(key).arg(number++).arg(sub->windowTitle()));
        entry->setCheckable(true);
        entry->setChecked(sub == clientArea_->currentSubWindow());
        connect(entry, &QAction::triggered, this, [window = QPointer<QMdiSubWindow>(sub)] {
            if (window)
                uikit::ui::BringUpFromWindowMenu(window->widget());
        });
        windowEntries_.push_back(entry);
    }
}

void MainWindow::ShowMenusOfActiveChild()
{
    QMdiSubWindow* sub = clientArea_->currentSubWindow();
    QWidget* window = sub ? sub->widget() : nullptr;
    const bool layout = dynamic_cast<cfgwin::ui::ConfigWindow*>(window) != nullptr ||
                        dynamic_cast<cfgwin::ui::MacroWindow*>(window) != nullptr;
    const bool map = dynamic_cast<mapwin::ui::MapWindow*>(window) != nullptr;
    for (QAction* popup : menuBar()->actions()) {
        if (popup->text() == QString::fromLatin1(kLayoutMenuTitle))
            popup->setVisible(layout);
        if (popup->text() == QString::fromLatin1(kObjectMenuTitle))
            popup->setVisible(map);
    }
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
    // Asked while a dialog, a menu or a load's wait runs, the program closes once they have
    // ended as Cancel: what they hold goes with the design.
    if (!closed_ && platform::LoopsRunning() > 0) {
        event->ignore();
        platform::WhenLoopsEnd(uikit::WatchKey(frame_), [this] { close(); });
        return;
    }
    if (!closed_ && !app_.SaveModified()) {
        event->ignore();
        return;
    }
    if (!closed_) {
        closed_ = true;
        frame_.OnDestroy();
    }
    QMainWindow::closeEvent(event);
    // Qt ends the program by a quit it posts when its last window closes, and every loop that
    // begins drops such a posted quit. Closed under a command, the window is closed by a going,
    // and what the command tells afterwards (a load's "Loading was stopped") opens its box
    // before that quit is handled: the program would stay, with no window and its link up. It
    // ends once that box is answered. (Queued among the goings, the quit would refuse the box.)
    platform::Ui().PostToUiThread([] { platform::WhenLoopsReturn(nullptr, [] { QCoreApplication::quit(); }); });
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
        placement.floating = dock->isFloating() || dock->isWindow();
        placement.showing = !dock->isHidden();
    }
    return placement;
}

void MainWindow::SetBarPlacement(BarId bar, const BarPlacement& placement)
{
    QToolBar* dock = bars_->Dock(bar);
    if (!dock)
        return;
    const QRect at = ToQRect(placement.rect);
    if (placement.floating)
        bars_->FloatAt(bar, at);
    else
        bars_->DockAt(bar, at);
    dock->setVisible(placement.showing);
}

void MainWindow::ShowBar(BarId bar, bool show)
{
    if (QToolBar* dock = bars_->Dock(bar))
        dock->setVisible(show);
}

namespace {

/// The window frame round the window's content (title bar and borders), as far as it is known:
/// none before the window manager has framed the window.
QMargins FrameMargins(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

}  // namespace

FramePlacement MainWindow::GetPlacement() const
{
    // The rectangles of the whole window, its title bar and borders included, as they are
    // stored and as SetFrameRect takes them back.
    const QMargins frame = FrameMargins(*this);
    FramePlacement placement;
    placement.window = ToRect(frameGeometry());
    placement.normal = restoreAsked_ && askedFrame_.isValid()
                           ? ToRect(askedFrame_)
                           : ToRect((normalGeometry().isValid() ? normalGeometry() : geometry()).marginsAdded(frame));
    placement.minimized = isMinimized();
    placement.maximized = isMaximized();
    return placement;
}

void MainWindow::SetFrameRect(const gfx::Rect& rect)
{
    // The rectangle is the whole window's: moved there, its title bar stands where the
    // rectangle's top is (a window placed by its content would have its title bar above it).
    const QRect whole = ToQRect(rect);
    resize(whole.size().shrunkBy(FrameMargins(*this)));
    move(whole.topLeft());
    // The frame is known only once the window is shown: the content is sized again then.
    askedFrame_ = whole;
}

void MainWindow::KeepFrameOnScreen()
{
    if (isMaximized() || isMinimized() || screen() == nullptr)
        return;
    const QRect available = screen()->availableGeometry();
    const QRect frame = frameGeometry();
    if (available.contains(frame))
        return;
    const QSize size = frame.size().boundedTo(available.size());
    const QPoint at(std::clamp(frame.left(), available.left(), available.left() + available.width() - size.width()),
                    std::clamp(frame.top(), available.top(), available.top() + available.height() - size.height()));
    resize(size.shrunkBy(FrameMargins(*this)));
    move(at);
}

void MainWindow::ShowFrame(bool maximized, const gfx::Rect& normal)
{
    if (maximized) {
        SetFrameRect(normal);
        showMaximized();
        // Sized before its frame was known, the content's normal size is not the rectangle's:
        // the rectangle stands for the place it restores to until it is restored.
        restoreAsked_ = true;
    } else {
        show();
        if (askedFrame_.isValid() && frameGeometry() != askedFrame_ && !FrameMargins(*this).isNull())
            SetFrameRect(ToRect(askedFrame_));
        // Not framed yet: the content took the whole rectangle, and the frame would come on top
        // of it, a title bar and borders more at each start.
        frameAwaited_ = askedFrame_.isValid() && FrameMargins(*this).isNull();
        // Framed now (offscreen at once; under a window manager once it has framed the window,
        // which then keeps it on the screen itself): the frame round the content stays on the
        // screen the rectangle was placed on.
        KeepFrameOnScreen();
    }
    // The splash stays in front of the frame shown behind it.
    if (splash_)
        splash_->raise();
    if (lingeringSplash_)
        lingeringSplash_->raise();
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    // The window manager framed the window: its content moved inside the frame.
    TakeAskedFrameOnceFramed();
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Restored after a maximised start: to the rectangle asked, once the frame is known.
    if (event->type() == QEvent::WindowStateChange && restoreAsked_ && !isMaximized() && !isMinimized()) {
        restoreAsked_ = false;
        frameAwaited_ = true;
        TakeAskedFrameOnceFramed();
    }
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // A window restored in its place is resized, not moved.
    TakeAskedFrameOnceFramed();
}

void MainWindow::TakeAskedFrameOnceFramed()
{
    if (!frameAwaited_ || FrameMargins(*this).isNull() || isMaximized() || isMinimized())
        return;
    // The manager may frame the window in steps (a maximised window's frame first): a few tries,
    // never a contest with the manager or the user.
    constexpr int kTries = 3;
    if (frameGeometry() == askedFrame_ || ++frameTries_ > kTries) {
        frameAwaited_ = false;
        frameTries_ = 0;
        return;
    }
    SetFrameRect(ToRect(askedFrame_));
    KeepFrameOnScreen();
}

void MainWindow::SetCaption(const std::string& caption)
{
    setWindowTitle(QString::fromStdString(caption));
}

bool MainWindow::OpenWithDesktop(const std::string& pathOrUrl)
{
    QString target = QString::fromStdString(pathOrUrl);
    return QDesktopServices::openUrl(target.contains(QStringLiteral("://")) ? QUrl(target)
                                                                             : QUrl::fromLocalFile(target));
}

void MainWindow::RemoveMenuItem(uikit::CommandId id)
{
    commands_->Hide(id);
}

bool MainWindow::MakeActiveChildFullSize()
{
    QMdiSubWindow* sub = clientArea_->currentSubWindow();
    if (sub == nullptr)
        return false;
    // The whole client area, at the window's place in the stacking order: not maximised.
    if (sub->isMinimized() || sub->isMaximized())
        sub->showNormal();
    sub->setGeometry(clientArea_->viewport()->rect());
    // Grown over the windows opened from it, it would hide them whole: they come up over it, as
    // they do when it is clicked.
    clientArea_->RaiseOpenedFrom(sub);
    return true;
}

bool MainWindow::HasActiveChild() const
{
    return clientArea_->currentSubWindow() != nullptr;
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
