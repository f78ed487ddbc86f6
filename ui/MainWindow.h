#pragma once

#include <QMainWindow>

#include <memory>

class QAction;
class QLabel;
class QTreeWidget;

namespace korvalin {
class DesignerApp;
}

namespace korvalin::ui {

class MainFrameBars;

/// @brief The designer's main frame: the class library on the left, the devices found on the
/// network on the right, and the commands that take the designer online.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(DesignerApp& app, QWidget* parent = nullptr);
    ~MainWindow() override;

    /// Shows the device types and classes of the loaded library.
    void RefreshLibrary();
    /// Shows the link state and the devices found.
    void RefreshNetwork();
    /// The frame's command route, button bars and class tree.
    MainFrameBars& Bars() { return *bars_; }

private:
    DesignerApp& app_;
    QTreeWidget* library_;
    QTreeWidget* network_;
    QLabel* linkState_;
    QAction* startComms_;
    QAction* stopComms_;
    QAction* search_;
    // The button bars and the class tree.
    std::unique_ptr<MainFrameBars> bars_;
};

}  // namespace korvalin::ui
