#pragma once

#include <QObject>

#include <functional>

namespace korvalin::ui {

/// @brief Runs the application's idle pass when the event loop is about to wait after
/// something worth it happened: the user's input, a timer, work posted to the loop, a window
/// activated or closed. What the pass itself sets off (repaints, layouts, its own queued call)
/// does not bring another pass, so an idle program leaves the processor alone.
class IdlePump : public QObject {
    Q_OBJECT
public:
    explicit IdlePump(std::function<void()> idle, QObject* parent = nullptr);
    ~IdlePump() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> idle_;
    bool pending_ = true;  // the first pass runs as soon as the loop first waits
    bool queued_ = false;
};

}  // namespace korvalin::ui
