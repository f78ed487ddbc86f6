#pragma once

#include <QMainWindow>

namespace korvalin::ui {

/// @brief The designer's main frame.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace korvalin::ui
