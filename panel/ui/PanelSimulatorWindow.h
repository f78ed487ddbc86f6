#pragma once

#include "panel/PanelSimulator.h"

#include <QWidget>

namespace korvalin::panel::ui {

/// @brief The simulator window: the panel's face with the LCD at twice its size; keys are
/// clicked or typed ("1" to "6"), the knob is dragged, wheeled or stepped with the arrow keys.
/// It repaints the LCD when the firmware thread reports a changed frame.
class PanelSimulatorWindow : public QWidget {
    Q_OBJECT
public:
    /// The simulator must outlive the window; the window stops it when it goes.
    explicit PanelSimulatorWindow(PanelSimulator& simulator, QWidget* parent = nullptr);
    ~PanelSimulatorWindow() override;

    QSize sizeHint() const override;

signals:
    /// The end button was clicked: the owner ends the simulation.
    void endRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    static SimulatorKey KeyOf(const QKeyEvent* event);
    void InvalidateRegion(int region);

    PanelSimulator& sim_;
    int wheelRemainder_ = 0;
};

}  // namespace korvalin::panel::ui
