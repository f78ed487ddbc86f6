#pragma once

#include "app/FrameBackgrounds.h"
#include "app/MainFrame.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>

#include <map>
#include <memory>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;

namespace korvalin {
class CAPPDesignerApp;
}

namespace korvalin::uikit::ui {
class QtCommandBinding;
class QtMdiArea;
class QtWindowHost;
}  // namespace korvalin::uikit::ui

namespace korvalin::ui {

class MainFrameBars;
class ChildWindowRoute;

/// @brief The designer's main frame window over `CAPPMainFrame`: the menus and keys of the
/// frame's command route, the five bars and the status bar, the splash, and the MDI client area
/// with its tiled background, in which the design's windows open. The menus, bars and keys
/// reach the active design window first.
class MainWindow : public QMainWindow, public MainFrameHost {
    Q_OBJECT
public:
    MainWindow(CAPPDesignerApp& app, CAPPMainFrame& frame, QWidget* parent = nullptr);
    ~MainWindow() override;

    /// Shows the commands' states for the link and the design, and the design's caption.
    void RefreshState();
    /// The frame's command route and button bars.
    MainFrameBars& Bars() { return *bars_; }
    /// Closes the frame, keeping its state in the profile, without asking about the design.
    void CloseForEnd();
    /// The splash window now shown, or null. Only tests call it.
    QWidget* SplashWidget() const;
    /// The client area, the parent of the design's windows.
    QMdiArea* ClientArea() const;
    /// The command target of the active design window, or null when it has none.
    uikit::CommandTarget* ActiveChildTarget();

    // MainFrameHost
    std::vector<gfx::Rect> Screens() const override;
    BarPlacement GetBarPlacement(BarId bar) const override;
    void SetBarPlacement(BarId bar, const BarPlacement& placement) override;
    void ShowBar(BarId bar, bool show) override;
    FramePlacement GetPlacement() const override;
    void SetFrameRect(const gfx::Rect& rect) override;
    void ShowFrame(bool maximized, const gfx::Rect& normal) override;
    void SetCaption(const std::string& caption) override;
    bool OpenWithDesktop(const std::string& pathOrUrl) override;
    void RemoveMenuItem(uikit::CommandId id) override;
    bool MakeActiveChildFullSize() override;
    bool HasActiveChild() const override;
    void StatusBarChanged() override;
    void ComboBoxChanged(uikit::CommandId id) override;
    void BarsCreated() override;
    void ShowSplash(uikit::Window& splash, gfx::Size size) override;
    void HideSplash(uikit::Window& splash) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    /// The whole window, frame and title bar, moved and shrunk onto its screen's free area.
    void KeepFrameOnScreen();
    /// The whole window's rectangle SetFrameRect was given last.
    QRect askedFrame_;
    /// Shown before the window manager framed it (the frame it adds is known only then): the
    /// asked rectangle is given again once the frame is known.
    bool frameAwaited_ = false;
    int frameTries_ = 0;
    /// Started maximised: the asked rectangle is the place it restores to, until it is restored.
    bool restoreAsked_ = false;
    /// The asked rectangle given again when it is awaited and the frame is now known (not while
    /// maximised or minimised).
    void TakeAskedFrameOnceFramed();
    void AddWindowCommands();
    void FillWindowMenu(QMenu& menu);
    /// The menus of the active window's kind: the layout menu only over a layout.
    void ShowMenusOfActiveChild();

    CAPPDesignerApp& app_;
    CAPPMainFrame& frame_;
    // The client area: the background the design's windows stand over, and the windows.
    CAPPMDIClientWnd background_;
    uikit::ui::QtMdiArea* clientArea_ = nullptr;
    // The windows whose commands are not a command target of their own go through this.
    std::unique_ptr<ChildWindowRoute> childRoute_;
    // The entries of the Window menu that name the open windows.
    std::vector<QAction*> windowEntries_;
    std::unique_ptr<uikit::ui::QtCommandBinding> commands_;
    // The button bars and the status bar.
    std::unique_ptr<MainFrameBars> bars_;
    uikit::ui::QtWindowHost* splash_ = nullptr;
    QElapsedTimer splashShown_;
    // The splash's last picture while it stays up after the library was read.
    QPointer<QLabel> lingeringSplash_;
    bool closingByInput_ = false;
    bool closed_ = false;
};

}  // namespace korvalin::ui
