#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace korvalin::platform {

/// Buttons and icon of a message box (combine one of each).
enum MessageBoxStyle : unsigned {
    kMbOk = 0x0,
    kMbOkCancel = 0x1,
    kMbYesNoCancel = 0x3,
    kMbYesNo = 0x4,
    kMbIconError = 0x10,
    kMbIconQuestion = 0x20,
    kMbIconWarning = 0x30,
    kMbIconInformation = 0x40,
};

/// The button that closed a message box.
enum class MessageBoxResult { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

/// @brief What the model asks of the user interface: message boxes titled with the product
/// title, the status bar, pumping pending messages, the wait cursor, running work on the
/// user-interface thread, and timers. The Qt program provides the real one; tests record.
class UiServices {
public:
    using TimerId = std::uint32_t;

    virtual ~UiServices() = default;

    /// Shows a modal message box and returns the button pressed.
    virtual MessageBoxResult MessageBox(const std::string& text, unsigned style = kMbOk) = 0;
    virtual void SetStatusText(const std::string& text) = 0;
    /// Handles every waiting user-interface event, then returns.
    virtual void PumpPendingMessages() = 0;
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    /// Runs `task` later on the user-interface thread; callable from any thread.
    virtual void PostToUiThread(std::function<void()> task) = 0;
    /// Calls `tick` on the user-interface thread every `interval` until stopped.
    virtual TimerId StartTimer(std::chrono::milliseconds interval, std::function<void()> tick) = 0;
    virtual void StopTimer(TimerId id) = 0;
    /// Sounds the warning beep; services without a sound stay silent.
    virtual void Beep() {}

    /// Title of every message box: "Korvalin Designer" unless the program says otherwise.
    const std::string& ProductTitle() const { return productTitle_; }
    void SetProductTitle(std::string title) { productTitle_ = std::move(title); }

private:
    std::string productTitle_ = "Korvalin Designer";
};

/// The program's user-interface services. Until a program installs its own, a recording
/// implementation answers (so library code never runs without one).
UiServices& Ui();
/// Installs `services` (not owned) as the program's; null restores the default.
void SetUi(UiServices* services);

/// @brief Wait cursor held for a scope.
class WaitCursor {
public:
    WaitCursor() { Ui().BeginWaitCursor(); }
    ~WaitCursor() { Ui().EndWaitCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace korvalin::platform
