#pragma once

#include "platform/UiServices.h"

#include <QObject>
#include <map>

class QMainWindow;
class QTimer;

namespace korvalin::ui {

/// @brief The program's UI services on Qt: message boxes over the main window, its status
/// bar, the event loop, the override cursor, and queued calls to the GUI thread.
class QtUiServices : public QObject, public platform::UiServices {
    Q_OBJECT
public:
    explicit QtUiServices(QMainWindow* mainWindow = nullptr);
    void SetMainWindow(QMainWindow* mainWindow) { mainWindow_ = mainWindow; }

    platform::MessageBoxResult MessageBox(const std::string& text, unsigned style) override;
    void SetStatusText(const std::string& text) override;
    void PumpPendingMessages() override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void PostToUiThread(std::function<void()> task) override;
    TimerId StartTimer(std::chrono::milliseconds interval, std::function<void()> tick) override;
    void StopTimer(TimerId id) override;
    void Beep() override;

private:
    QMainWindow* mainWindow_;
    std::map<TimerId, QTimer*> timers_;
    TimerId nextTimer_ = 1;
};

}  // namespace korvalin::ui
