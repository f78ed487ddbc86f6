/*
 * Bridges a Window that knows nothing of Qt to a real widget. Qt events are turned into plain
 * points, key codes and flag words and handed to the Window's handlers, while the Window's own
 * requests (repaint, capture, timers, cursor, pop-ups, menus) arrive as calls on the host attached
 * to it in the constructor. The capture flag and the clip rectangle link the two directions, since
 * mouse events consult or reset what the requests rely on. The Window is held by reference and
 * used in the destructor, so it has to outlive its host.
 */
#include "uikit/ui/QtWindowHost.h"

#include "gfx/ui/QtDeviceContext.h"
#include "gfx/ui/QtGfx.h"
#include "platform/ModalWatch.h"
#include "uikit/CommandTarget.h"
#include "uikit/Resources.h"
#include "uikit/ui/QtCommandBinding.h"

#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolTip>

#include <algorithm>

namespace korvalin::uikit::ui {

namespace {
// Qt reports the position in fractions of a pixel; it is rounded to whole client pixels here.
gfx::Point PointOf(const QMouseEvent* e)
{
    QPoint p = e->position().toPoint();
    return {p.x(), p.y()};
}

/// @brief The one-line edit a hosted window opens over itself. It ends once: Enter or the focus
/// going elsewhere hands over the text, Escape none; the widget goes after the event that
/// ended it, which may still be running in it.
class InPlaceLineEdit : public QLineEdit {
public:
    InPlaceLineEdit(QWidget* parent, std::function<void(std::optional<std::string>)> done)
        : QLineEdit(parent), done_(std::move(done))
    {
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // Taken here, so that Enter and Escape never reach a dialog's buttons.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
            return End(text().toStdString());
        if (e->key() == Qt::Key_Escape)
            return End(std::nullopt);
        QLineEdit::keyPressEvent(e);
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        // The base class finishes its own focus handling first, since End hides the edit and runs
        // the caller's code.
        QLineEdit::focusOutEvent(e);
        // The edit's own context menu takes the focus with PopupFocusReason; ending then would
        // close the edit as soon as its menu opened.
        if (e->reason() != Qt::PopupFocusReason)
            End(text().toStdString());
    }

private:
    void End(std::optional<std::string> text)
    {
        // An empty done_ means the edit has already ended. Hiding it below can take its focus away
        // and so call End again through focusOutEvent, and this test stops the second call.
        if (!done_)
            return;
        auto done = std::move(done_);
        // A moved-from std::function is not guaranteed to be empty, so it is cleared explicitly
        // for the test above.
        done_ = nullptr;
        hide();
        deleteLater();
        // Called last, from a local copy, so that whatever the callback does finds the edit
        // already hidden and finished.
        done(std::move(text));
    }

    std::function<void(std::optional<std::string>)> done_;
};
}  // namespace

// Reports the buttons held after the event, as Qt does: a left press carries kMkLButton, while the
// matching release no longer does.
unsigned MouseFlagsOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    unsigned flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= kMkLButton;
    if (buttons & Qt::RightButton)
        flags |= kMkRButton;
    if (buttons & Qt::MiddleButton)
        flags |= kMkMButton;
    if (modifiers & Qt::ShiftModifier)
        flags |= kMkShift;
    if (modifiers & Qt::ControlModifier)
        flags |= kMkControl;
    return flags;
}

unsigned ModifiersOf(Qt::KeyboardModifiers modifiers)
{
    unsigned m = kModNone;
    if (modifiers & Qt::ShiftModifier)
        m |= kModShift;
    if (modifiers & Qt::ControlModifier)
        m |= kModCtrl;
    if (modifiers & Qt::AltModifier)
        m |= kModAlt;
    return m;
}

// Translates a Qt key to the toolkit's code, or 0 when it has none, which callers treat as not
// handled. Letters, digits and function keys are mapped by their offset: Key_C gives 'A' + 2,
// which is 'C', and Key_F5 gives kF1 + 4. Both Enter keys become kReturn.
int KeyOf(int qtKey)
{
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 'A' + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return '0' + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return key::kF1 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace: return key::kBack;
    case Qt::Key_Tab: return key::kTab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return key::kReturn;
    case Qt::Key_Escape: return key::kEscape;
    case Qt::Key_Control: return key::kControl;
    case Qt::Key_Space: return key::kSpace;
    case Qt::Key_PageUp: return key::kPageUp;
    case Qt::Key_PageDown: return key::kPageDown;
    case Qt::Key_End: return key::kEnd;
    case Qt::Key_Home: return key::kHome;
    case Qt::Key_Left: return key::kLeft;
    case Qt::Key_Up: return key::kUp;
    case Qt::Key_Right: return key::kRight;
    case Qt::Key_Down: return key::kDown;
    case Qt::Key_Insert: return key::kInsert;
    case Qt::Key_Delete: return key::kDelete;
    default: return 0;
    }
}

QtWindowHost::QtWindowHost(Window& window, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), window_(window)
{
    // Without tracking, Qt sends moves only while a button is held, and the window would miss
    // plain hovering.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    // The window paints every pixel itself from its back buffer.
    setAttribute(Qt::WA_OpaquePaintEvent);
    window_.AttachHost(this);
}

QtWindowHost::~QtWindowHost()
{
    // Its context menu, open now, closes choosing nothing (see TrackPopupMenu).
    platform::ModalWatch::Gone(this);
    // The pop-up hosts go while this one is still whole; each detaches its own window in this same
    // destructor.
    popups_.clear();
    // Another host may have been attached to the window since (ShowPopup does so), and its
    // attachment must stay.
    if (window_.Host() == this)
        window_.AttachHost(nullptr);
}

void QtWindowHost::Invalidate(const gfx::Rect& r)
{
    // Only schedules a repaint: Qt merges several calls into one paintEvent, which has the window
    // draw everything again.
    update(gfx::ToQRect(r));
}

gfx::Rect QtWindowHost::ClientRect() const
{
    return {0, 0, width(), height()};
}

void QtWindowHost::SetCapture()
{
    if (!capture_) {
        capture_ = true;
        grabMouse();
    }
}

void QtWindowHost::ReleaseCapture()
{
    if (capture_) {
        // Cleared before the mouse is released, so that the UngrabMouse event this causes is not
        // taken in event() for a capture lost to someone else.
        capture_ = false;
        releaseMouse();
    }
}

void QtWindowHost::SetTimer(int id, int milliseconds)
{
    // Setting an id again replaces its timer; otherwise the old Qt timer would run on with nothing
    // left to stop it by.
    KillTimer(id);
    timers_[id] = startTimer(milliseconds);
}

void QtWindowHost::KillTimer(int id)
{
    if (auto it = timers_.find(id); it != timers_.end()) {
        killTimer(it->second);
        timers_.erase(it);
    }
}

void QtWindowHost::SetCursor(int cursorId)
{
    if (cursorId == kCursorArrow) {
        unsetCursor();
        return;
    }
    // Read once per id: windows set their cursor on every mouse move.
    static std::map<int, QCursor> cursors;
    // The fallback is stored like any other cursor, so an id without a usable picture is not
    // looked up again either.
    auto it = cursors.find(cursorId);
    if (it == cursors.end()) {
        QCursor made(Qt::ForbiddenCursor);  // a cursor the resources lack
        if (auto cursor = ProgramResources().CursorResource(static_cast<std::uint32_t>(cursorId))) {
            QImage picture(QString::fromStdString(cursor->path));
            if (!picture.isNull()) {
                QPixmap pixmap = QPixmap::fromImage(picture);
                // Pure magenta marks the transparent pixels of the picture.
                pixmap.setMask(QBitmap::fromImage(picture.createMaskFromColor(qRgb(255, 0, 255), Qt::MaskInColor)));
                made = QCursor(pixmap, cursor->hotX, cursor->hotY);
            }
        }
        it = cursors.emplace(cursorId, made).first;
    }
    setCursor(it->second);
}

gfx::Point QtWindowHost::ClientToScreen(gfx::Point p) const
{
    QPoint g = mapToGlobal(QPoint(p.x, p.y));
    return {g.x(), g.y()};
}

gfx::Point QtWindowHost::ScreenToClient(gfx::Point p) const
{
    QPoint c = mapFromGlobal(QPoint(p.x, p.y));
    return {c.x(), c.y()};
}

void QtWindowHost::SetCursorPos(gfx::Point p)
{
    QCursor::setPos(mapToGlobal(QPoint(p.x, p.y)));
}

// Keeps a mouse position inside the clip rectangle, if one is set and not empty, and moves the
// real cursor back when it has strayed.
gfx::Point QtWindowHost::Confined(const QMouseEvent* e)
{
    const gfx::Point p = PointOf(e);
    if (!clip_ || clip_->right <= clip_->left || clip_->bottom <= clip_->top)
        return p;
    // The right and bottom edges are exclusive: with left 10 and right 50, an x of 60 becomes 49
    // and an x of 3 becomes 10.
    const gfx::Point kept{std::clamp(p.x, clip_->left, clip_->right - 1), std::clamp(p.y, clip_->top, clip_->bottom - 1)};
    if (kept.x != p.x || kept.y != p.y)
        SetCursorPos(kept);
    return kept;
}

std::optional<gfx::Point> QtWindowHost::CursorOverWindow() const
{
    QPoint global = QCursor::pos();
    // Being inside the rectangle is not enough: another window or a child widget, such as the
    // in-place edit, may lie on top.
    if (QApplication::widgetAt(global) != this)
        return std::nullopt;
    return ScreenToClient({global.x(), global.y()});
}

void QtWindowHost::EditTextInPlace(const gfx::Rect& r, const std::string& text,
                                   std::function<void(std::optional<std::string>)> done)
{
    // Owned by this host as its child, but it deletes itself once it has ended.
    auto* edit = new InPlaceLineEdit(this, std::move(done));
    edit->setGeometry(gfx::ToQRect(r));
    edit->setText(QString::fromStdString(text));
    edit->selectAll();
    edit->show();
    // Focus is needed for more than typing: losing it is one of the ways the edit ends.
    edit->setFocus(Qt::OtherFocusReason);
}

void QtWindowHost::ShowPopup(Window& popup, const gfx::Rect& screen)
{
    // One host is kept per pop-up window and reused; HidePopup only hides it, and it goes with
    // this host.
    auto& host = popups_[&popup];
    if (!host) {
        host = std::make_unique<QtWindowHost>(popup, nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
        // Showing the pop-up must not take activation from the window the user is working in.
        host->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    // A pop-up that another window showed last draws and takes the mouse through this one now.
    popup.AttachHost(host.get());
    host->hide();
    host->setGeometry(gfx::ToQRect(screen));
    host->show();
    host->update();
}

void QtWindowHost::HidePopup(Window& popup)
{
    if (auto it = popups_.find(&popup); it != popups_.end())
        it->second->hide();
}

CommandId QtWindowHost::TrackPopupMenu(const MenuItem& menu, gfx::Point screen)
{
    // The window, or what it shows, may go while the menu is open (its design closed by a timer
    // inside the menu's loop): the menu then closes and chooses nothing, so that no command
    // reaches a window that is no longer there. The menu is nobody's child: the window's going
    // must not delete it under its own loop.
    std::vector<const void*> watched{this};
    if (const auto* target = dynamic_cast<const CommandTarget*>(&window_))
        watched.push_back(WatchKey(*target));
    platform::ModalWatch watch(std::move(watched));
    QMenu qmenu;
    std::map<QAction*, CommandId> ids;
    FillMenu(qmenu, menu.items, nullptr, ids);
    platform::RunningModal running([&qmenu] { qmenu.close(); });
    if (running.Refused())
        return 0;
    // Runs a nested event loop, so timers and other events may change anything before it returns.
    QAction* chosen = qmenu.exec(QPoint(screen.x, screen.y));
    // The watch is asked first: when what it guards has gone, even a chosen item is dropped.
    if (watch.Lost() || !chosen)
        return 0;
    const auto it = ids.find(chosen);
    return it == ids.end() ? 0 : it->second;
}

gfx::Size QtWindowHost::MeasureText(std::string_view text, const gfx::LogFont& font) const
{
    QFontMetrics metrics(gfx::QtDeviceContext::ToQFont(font));
    // The length is passed because a string_view need not end in a null character.
    QSize size = metrics.size(Qt::TextSingleLine, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    return {size.width(), size.height()};
}

QSize QtWindowHost::sizeHint() const
{
    if (auto size = window_.PreferredSize())
        return {size->cx, size->cy};
    return QWidget::sizeHint();
}

bool QtWindowHost::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        if (auto text = window_.ToolTipAt({help->pos().x(), help->pos().y()}))
            QToolTip::showText(help->globalPos(), QString::fromStdString(*text), this);
        else
            QToolTip::hideText();
        // Handled in both cases, so Qt does not go on to show a tooltip of its own.
        return true;
    }
    // With capture_ still set, the grab ended without ReleaseCapture. It is cleared before
    // OnCaptureChanged, so a handler that calls ReleaseCapture finds nothing to release.
    if (e->type() == QEvent::UngrabMouse && capture_) {
        // Another window took the mouse (a menu, a dialog): the window learns it lost it, and
        // the cursor is free to go there.
        capture_ = false;
        clip_.reset();
        window_.OnCaptureChanged();
    }
    return QWidget::event(e);
}

void QtWindowHost::paintEvent(QPaintEvent*)
{
    // The buffer is allocated again only when the widget's size has changed.
    if (buffer_.size() != size())
        buffer_ = QImage(size(), QImage::Format_RGB32);
    // The background is erased before the window paints, as a window's class brush would:
    // what the window leaves undrawn shows the background, never the buffer's old contents.
    buffer_.fill(palette().color(backgroundRole()));
    {
        // The inner block ends the device context's life before the buffer is drawn onto the
        // widget.
        gfx::QtDeviceContext dc(buffer_);
        window_.OnPaint(dc);
    }
    QPainter painter(this);
    painter.drawImage(0, 0, buffer_);
}

void QtWindowHost::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    window_.OnSize({width(), height()});
}

void QtWindowHost::mousePressEvent(QMouseEvent* e)
{
    unsigned flags = MouseFlagsOf(e->buttons(), e->modifiers());
    if (e->button() == Qt::LeftButton)
        window_.OnLButtonDown(flags, PointOf(e));
    else if (e->button() == Qt::RightButton)
        window_.OnRButtonDown(flags, PointOf(e));
}

void QtWindowHost::mouseReleaseEvent(QMouseEvent* e)
{
    unsigned flags = MouseFlagsOf(e->buttons(), e->modifiers());
    // Releases and moves go through the clip rectangle; presses and double clicks report the
    // position as it is.
    if (e->button() == Qt::LeftButton)
        window_.OnLButtonUp(flags, Confined(e));
    else if (e->button() == Qt::RightButton)
        window_.OnRButtonUp(flags, Confined(e));
}

void QtWindowHost::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Qt sends this in place of the second press, so the window sees down, up, double click, up.
    if (e->button() == Qt::LeftButton)
        window_.OnLButtonDblClk(MouseFlagsOf(e->buttons(), e->modifiers()), PointOf(e));
}

void QtWindowHost::mouseMoveEvent(QMouseEvent* e)
{
    window_.OnMouseMove(MouseFlagsOf(e->buttons(), e->modifiers()), Confined(e));
}

void QtWindowHost::keyPressEvent(QKeyEvent* e)
{
    int key = KeyOf(e->key());
    // A key without a code, or one the window declines, goes to QWidget, which ignores it so that
    // the parent can have it.
    if (key == 0 || !window_.OnKeyDown(key, ModifiersOf(e->modifiers())))
        QWidget::keyPressEvent(e);
}

void QtWindowHost::keyReleaseEvent(QKeyEvent* e)
{
    // Qt sends releases while a held key repeats; only the real one is reported.
    if (const int key = KeyOf(e->key()); key != 0 && !e->isAutoRepeat())
        window_.OnKeyUp(key, ModifiersOf(e->modifiers()));
    QWidget::keyReleaseEvent(e);
}

void QtWindowHost::timerEvent(QTimerEvent* e)
{
    for (const auto& [id, qtId] : timers_) {
        if (qtId == e->timerId()) {
            window_.OnTimer(id);
            // Returns at once because OnTimer may set or kill timers, which changes the map being
            // walked.
            return;
        }
    }
    QWidget::timerEvent(e);
}

}  // namespace korvalin::uikit::ui
