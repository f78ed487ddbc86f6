#include "host/ui/QtUiServices.h"

#include "platform/ModalWatch.h"

#include <QApplication>
#include <QMainWindow>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QMetaObject>
#include <QStatusBar>
#include <QTimer>

namespace korvalin::ui {

using platform::MessageBoxResult;

namespace {

/// The text as the box shows it. A line break after a space and before a small letter was put
/// in the middle of a sentence to fit a box of a fixed width; this box wraps its lines itself,
/// so such a break would only cut a phrase in two: it becomes the space. Every other break is
/// kept.
QString Reflowed(const std::string& text)
{
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool soft = text[i] == '\n' && i > 0 && text[i - 1] == ' ' && i + 1 < text.size() &&
                          text[i + 1] >= 'a' && text[i + 1] <= 'z';
        if (!soft)
            shown += text[i];
    }
    return QString::fromStdString(shown);
}

}  // namespace

QtUiServices::QtUiServices(QMainWindow* mainWindow) : mainWindow_(mainWindow) {}

MessageBoxResult QtUiServices::MessageBox(const std::string& text, unsigned style)
{
    QMessageBox box(mainWindow_);
    box.setWindowTitle(QString::fromStdString(ProductTitle()));
    box.setText(Reflowed(text));
    // A box asked for without an icon gets the one its buttons suggest: a question for Yes and
    // No, an exclamation for OK.
    if ((style & 0xF0) == 0) {
        unsigned buttons = style & 0x0F;
        style |= buttons == platform::kMbYesNo || buttons == platform::kMbYesNoCancel ? platform::kMbIconQuestion
                                                                                      : platform::kMbIconWarning;
    }
    switch (style & 0xF0) {
    case platform::kMbIconError: box.setIcon(QMessageBox::Critical); break;
    case platform::kMbIconQuestion: box.setIcon(QMessageBox::Question); break;
    case platform::kMbIconWarning: box.setIcon(QMessageBox::Warning); break;
    case platform::kMbIconInformation: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    switch (style & 0x0F) {
    case platform::kMbOkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case platform::kMbYesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case platform::kMbYesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
    }
    // A short text would make the box narrower than its title, which the window frame then
    // cuts ("RESTAR...DEVICES"): the box is kept wide enough for the title and the frame's buttons.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int titleWidth = box.fontMetrics().horizontalAdvance(box.windowTitle()) + 160;
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    // A question about something that goes while it waits is answered Cancel, also where it
    // offers no Cancel (see platform::ModalWatch).
    platform::RunningModal running([&box] { box.done(QMessageBox::Cancel); });
    if (running.Refused())
        return MessageBoxResult::Cancel;
    switch (box.exec()) {
    case QMessageBox::Cancel: return MessageBoxResult::Cancel;
    case QMessageBox::Yes: return MessageBoxResult::Yes;
    case QMessageBox::No: return MessageBoxResult::No;
    default: return MessageBoxResult::Ok;
    }
}

void QtUiServices::SetStatusText(const std::string& text)
{
    if (mainWindow_)
        mainWindow_->statusBar()->showMessage(QString::fromStdString(text));
}

void QtUiServices::PumpPendingMessages()
{
    // The events handled here may ask to close the design or delete what the pumping code
    // holds: a loop under the program's, so that waits until the pumping code has returned.
    // While such a going waits nothing more is pumped.
    platform::RunningModal pass(nullptr);
    if (!pass.Refused())
        QCoreApplication::processEvents();
}

void QtUiServices::BeginWaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtUiServices::EndWaitCursor()
{
    QApplication::restoreOverrideCursor();
}

void QtUiServices::PostToUiThread(std::function<void()> task)
{
    QMetaObject::invokeMethod(this, [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}

platform::UiServices::TimerId QtUiServices::StartTimer(std::chrono::milliseconds interval,
                                                      std::function<void()> tick)
{
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [tick = std::move(tick)] { tick(); });
    timer->start(interval);
    TimerId id = nextTimer_++;
    timers_[id] = timer;
    return id;
}

void QtUiServices::StopTimer(TimerId id)
{
    auto it = timers_.find(id);
    if (it == timers_.end())
        return;
    it->second->stop();
    it->second->deleteLater();
    timers_.erase(it);
}

void QtUiServices::Beep()
{
    QApplication::beep();
}

}  // namespace korvalin::ui
