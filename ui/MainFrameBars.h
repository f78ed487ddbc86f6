#pragma once

#include "app/widgets/CAPPToolBar.h"
#include "app/widgets/CCFGClassTreeCtrl.h"
#include "uikit/Frame.h"

#include <QObject>

#include <memory>
#include <vector>

class QMainWindow;
class QToolBar;
class QWidget;

namespace korvalin {
class DesignerApp;
}

namespace korvalin::ui {

/// @brief The main frame's command route and its button bars: the main, object, map and
/// network-status bars drawn by `CAPPToolBar` from the resource strips, docked at the top, and
/// kept in step with the route's update handlers; and the class tree of the loaded library.
/// The main window owns it and destroys it before its own child windows.
class MainFrameBars : public QObject {
    Q_OBJECT
public:
    MainFrameBars(QMainWindow& window, DesignerApp& app);
    ~MainFrameBars() override;

    /// The main frame's place on the command route (the application behind it).
    uikit::MdiMainFrame& Frame() { return frame_; }
    CAPPToolBar& ToolBar() { return *bars_.at(0).bar; }
    /// The class tree's window, for the frame's layout.
    QWidget* ClassTreeWidget() const { return classTreeWidget_; }
    CCFGClassTreeCtrl& ClassTree() { return classTree_; }

    /// Fills the class tree with every class of the library.
    void RefreshClassTree();
    /// The command-update pass of every bar.
    void UpdateBars();

private:
    struct Bar {
        std::unique_ptr<CAPPToolBar> bar;
        QToolBar* dock = nullptr;
    };
    void AddBar(const char* name, std::uint32_t image, int buttonWidth, const std::vector<uikit::ToolBarItem>& items,
                bool shown);

    QMainWindow& window_;
    DesignerApp& app_;
    uikit::CommandTarget application_;
    uikit::MdiMainFrame frame_{&application_};
    std::vector<Bar> bars_;
    CCFGClassTreeCtrl classTree_;
    QWidget* classTreeWidget_ = nullptr;
};

}  // namespace korvalin::ui
