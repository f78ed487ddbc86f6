#pragma once

#include <QObject>

#include <functional>

namespace korvalin::ui {

/// @brief Runs the application's idle pass once after each batch of events: when the event
/// loop is about to wait, a pass is queued unless one ran since the loop last woke, so the
/// idle work neither waits for a timer nor keeps the loop busy.
class IdlePump : public QObject {
    Q_OBJECT
public:
    explicit IdlePump(std::function<void()> idle, QObject* parent = nullptr);

private:
    std::function<void()> idle_;
    bool ranSinceWake_ = false;
    bool queued_ = false;
};

}  // namespace korvalin::ui
