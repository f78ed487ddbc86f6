/*
 * Connects a Qt widget to the panel simulator in both directions. Mouse, wheel and key events are
 * translated into simulator calls, and the simulator's callbacks come back as partial repaints or
 * as the end signal. Painting always goes through the shared face painter on a Qt canvas, so the
 * window keeps no picture of its own; its one piece of input state is the unused part of a wheel
 * turn.
 */
#include "panel/ui/PanelSimulatorWindow.h"

#include "panel/ui/QtPanelCanvas.h"

#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>

namespace korvalin::panel::ui {

namespace {

QRect ToQRect(const FaceRect& r)
{
    return QRect(r.left, r.top, r.Width(), r.Height());
}

}  // namespace

PanelSimulatorWindow::PanelSimulatorWindow(PanelSimulator& simulator, QWidget* parent)
    : QWidget(parent), sim_(simulator)
{
    setWindowTitle(tr("Panel Simulator"));
    setFocusPolicy(Qt::StrongFocus);
    // The face is drawn and clicked in the same unscaled coordinates, so the window must keep
    // exactly this size.
    setFixedSize(PanelFace::kWidth, PanelFace::kHeight);
    // Qt no longer clears the background before a paint, so the face painter has to cover the
    // whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Called on the firmware thread: only post the repaint over to this window's thread.
    QPointer<PanelSimulatorWindow> self(this);
    sim_.onFrame = [self] {
        if (self)
            QMetaObject::invokeMethod(self, [self] {
                // Checked again because the window may be destroyed between posting the call and
                // running it.
                if (self)
                    self->update(ToQRect(PanelFace::kLcd));
            }, Qt::QueuedConnection);
    };
    // Unlike the frame callback, this one updates the widget directly, so it must be called on the
    // window's thread.
    sim_.onInvalidate = [this](int region) { InvalidateRegion(region); };
    sim_.onEnd = [this] { emit endRequested(); };
}

PanelSimulatorWindow::~PanelSimulatorWindow()
{
    // The thread calls onFrame: it must have ended before the callbacks go.
    sim_.Stop();
    sim_.onFrame = nullptr;
    sim_.onInvalidate = nullptr;
    sim_.onEnd = nullptr;
}

QSize PanelSimulatorWindow::sizeHint() const
{
    return {PanelFace::kWidth, PanelFace::kHeight};
}

void PanelSimulatorWindow::InvalidateRegion(int region)
{
    // Numbers outside the region table are ignored. The 4-pixel margin also repaints what is drawn
    // just around a region's edge.
    if (region >= 0 && region < PanelFace::kRegionCount)
        update(ToQRect(PanelFace::kRegions[region]).adjusted(-4, -4, 4, 4));
}

void PanelSimulatorWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QtPanelCanvas canvas(painter);
    PaintPanelFace(canvas, sim_);
}

void PanelSimulatorWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    sim_.MouseDown(p.x(), p.y());
}

// Qt sends this event in place of the second press of a quick pair, so without it that click would
// be lost.
void PanelSimulatorWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    sim_.MouseDoubleClick(p.x(), p.y());
}

void PanelSimulatorWindow::mouseMoveEvent(QMouseEvent* event)
{
    // No button test is needed: with mouse tracking left off, Qt reports moves only while a button
    // is held.
    const QPoint p = event->position().toPoint();
    sim_.MouseMove(p.x(), p.y());
}

void PanelSimulatorWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    sim_.MouseUp(p.x(), p.y());
}

void PanelSimulatorWindow::wheelEvent(QWheelEvent* event)
{
    // One notch of the wheel is one step of the knob, as an arrow key.
    wheelRemainder_ += event->angleDelta().y();
    // Fine-grained wheels send less than a notch at a time: three turns of 50 add up to 150, which
    // gives one step and leaves 30 for the next event.
    while (wheelRemainder_ >= 120) {
        sim_.KeyDown(SimulatorKey::Up);
        wheelRemainder_ -= 120;
    }
    while (wheelRemainder_ <= -120) {
        sim_.KeyDown(SimulatorKey::Down);
        wheelRemainder_ += 120;
    }
    event->accept();
}

SimulatorKey PanelSimulatorWindow::KeyOf(const QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        return SimulatorKey::Up;
    case Qt::Key_Down:
        return SimulatorKey::Down;
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_3:
    case Qt::Key_4:
    case Qt::Key_5:
    case Qt::Key_6:
        // Keypad digits arrive as the same keys with the keypad modifier.
        return static_cast<SimulatorKey>(static_cast<int>(SimulatorKey::Digit1) + (event->key() - Qt::Key_1));
    default:
        return SimulatorKey::Other;
    }
}

void PanelSimulatorWindow::keyPressEvent(QKeyEvent* event)
{
    const SimulatorKey key = KeyOf(event);
    // Keys the panel does not use go to the base class, so a parent widget can still handle them.
    if (key == SimulatorKey::Other) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A held digit repeats on the keyboard; the panel key is simply held.
    if (event->isAutoRepeat() && key != SimulatorKey::Up && key != SimulatorKey::Down)
        return;
    sim_.KeyDown(key);
}

void PanelSimulatorWindow::keyReleaseEvent(QKeyEvent* event)
{
    const SimulatorKey key = KeyOf(event);
    if (key == SimulatorKey::Other) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    // Auto-repeat also produces releases while the key is down; only the real one may let the
    // panel key go.
    if (event->isAutoRepeat())
        return;
    sim_.KeyUp(key);
}

}  // namespace korvalin::panel::ui
