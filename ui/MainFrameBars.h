#pragma once

#include "app/FrameBackgrounds.h"
#include "app/MainFrame.h"

#include <QObject>
#include <QRect>

#include <array>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QMainWindow;
class QStatusBar;
class QToolBar;
class QWidget;

namespace korvalin::uikit::ui {
class QtWindowHost;
}

namespace korvalin::ui {

/// @brief The windows of the main frame's bars: the five bars docked at the top (the four
/// button bars drawn by `CAPPToolBar`, the preset bar with its combo box), the map bar's combo
/// box and the status bar with its panes and bitmap buttons. The bars follow the route's update
/// handlers. The main window owns it and destroys it before its own child windows.
class MainFrameBars : public QObject {
    Q_OBJECT
public:
    MainFrameBars(QMainWindow& window, CAPPMainFrame& frame);
    ~MainFrameBars() override;

    /// The main frame's place on the command route (the application behind it).
    CAPPMainFrame& Frame() { return frame_; }
    CAPPToolBar& ToolBar() { return *frame_.ToolBar(BarId::ToolBar); }
    /// The bars' windows, once the frame built its bars.
    void CreateBarWindows();
    QToolBar* Dock(BarId bar) const { return docks_[static_cast<int>(bar)]; }
    /// Docks the bar at the top where `saved` (screen coordinates) put it: the docked bars stand
    /// in rows by their saved tops, each row in the order of the saved lefts.
    void DockAt(BarId bar, const QRect& saved);
    /// Floats the bar in a small tool window of its own at `saved` (screen coordinates).
    void FloatAt(BarId bar, const QRect& saved);
    /// The top dock area's background with the logo at its right end. Only tests call it.
    QWidget* LogoDock() const;
    QComboBox* Combo(uikit::CommandId id) const;
    /// The command-update pass of every bar and of the status bar.
    void UpdateBars();
    /// The status bar's panes and buttons show the frame's.
    void RefreshStatusBar();
    void RefreshCombo(uikit::CommandId id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateStatusBar();
    void PlaceLogoDock();

    QMainWindow& window_;
    CAPPMainFrame& frame_;
    std::array<QToolBar*, kBarCount> docks_{};
    // Where each docked bar was saved; none for a bar that floats.
    std::array<std::optional<QRect>, kBarCount> dockedAt_{};
    CAPPLogoDockBar logoDock_;
    CAPPLogoToolBar presetBackground_;
    uikit::ui::QtWindowHost* logoHost_ = nullptr;
    uikit::ui::QtWindowHost* presetHost_ = nullptr;
    QComboBox* mapCombo_ = nullptr;
    QComboBox* presetCombo_ = nullptr;
    std::array<QLabel*, 12> panes_{};
    std::array<uikit::ui::QtWindowHost*, CMainStatusBar::kButtonCount> buttons_{};
};

}  // namespace korvalin::ui
