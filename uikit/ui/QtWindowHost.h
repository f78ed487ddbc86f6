#pragma once

#include "uikit/Window.h"

#include <QImage>
#include <QWidget>

#include <map>
#include <memory>

namespace korvalin::uikit::ui {

/// @brief The Qt window of a window-free window: paints it through the Qt device context into
/// a back buffer (so XOR and the mask operations are exact), passes mouse, key, timer and size
/// events on, and gives it the mouse capture, timers by id, resource cursors, tool tips,
/// pop-ups and context menus. The window is not owned.
class QtWindowHost : public QWidget, public WindowHost {
    Q_OBJECT
public:
    explicit QtWindowHost(Window& window, QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~QtWindowHost() override;

    Window& Hosted() { return window_; }

    // WindowHost
    void Invalidate(const gfx::Rect& r) override;
    gfx::Rect ClientRect() const override;
    void SetCapture() override;
    void ReleaseCapture() override;
    bool HasCapture() const override { return capture_; }
    void SetTimer(int id, int milliseconds) override;
    void KillTimer(int id) override;
    void SetCursor(int cursorId) override;
    gfx::Point ClientToScreen(gfx::Point p) const override;
    gfx::Point ScreenToClient(gfx::Point p) const override;
    std::optional<gfx::Point> CursorOverWindow() const override;
    void SetCursorPos(gfx::Point p) override;
    /// Qt has no clip of the cursor: every mouse move or release outside the rectangle puts
    /// the cursor back on its nearest point within, and the window hears of that point.
    void ClipCursor(std::optional<gfx::Rect> r) override { clip_ = r; }
    void SetFocus() override { setFocus(Qt::OtherFocusReason); }
    void ShowPopup(Window& popup, const gfx::Rect& screen) override;
    void HidePopup(Window& popup) override;
    CommandId TrackPopupMenu(const MenuItem& menu, gfx::Point screen) override;
    void ScrollStateChanged() override { emit scrollStateChanged(); }
    void EditTextInPlace(const gfx::Rect& r, const std::string& text,
                         std::function<void(std::optional<std::string>)> done) override;
    gfx::Size MeasureText(std::string_view text, const gfx::LogFont& font) const override;

    QSize sizeHint() const override;

signals:
    void scrollStateChanged();

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void timerEvent(QTimerEvent* e) override;

private:
    /// The event's point, kept within the cursor clip (the cursor moved there when it left it).
    gfx::Point Confined(const QMouseEvent* e);

    Window& window_;
    QImage buffer_;
    bool capture_ = false;
    std::optional<gfx::Rect> clip_;
    std::map<int, int> timers_;  // window's timer id -> Qt's
    std::map<const Window*, std::unique_ptr<QtWindowHost>> popups_;
};

/// The mouse flags of a Qt mouse event.
unsigned MouseFlagsOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
/// The virtual-key number and modifiers of a Qt key; 0 for keys without one.
int KeyOf(int qtKey);
unsigned ModifiersOf(Qt::KeyboardModifiers modifiers);

}  // namespace korvalin::uikit::ui
