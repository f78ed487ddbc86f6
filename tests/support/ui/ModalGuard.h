#pragma once

// A modal window nobody answers would hang a test in its loop. A test answers the windows it
// expects from a timer; but a window opened from inside that timer's own work (OK pressed on a
// dialog opens a message box) runs its loop while the timer's slot is still running, and Qt
// never runs a timer's slot again inside itself, so nothing of the test answers it. The guard
// looks from a timer of its own: a modal window that stays the active one past the bound fails
// the test and is closed, so the test fails within its time instead of hanging.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace korvalin::test {

class ModalGuard : public QObject {
public:
    /// Longer than any window of a test stays open on a slow, loaded machine while the test
    /// works in it.
    static constexpr int kUnansweredMs = 30000;
    /// For a window the test waits on while the program works in it (a search, a compile).
    static constexpr int kAwaitedMs = 300000;

    /// The guard of the running application, made on first use; it goes with the application.
    static ModalGuard& Ensure()
    {
        QCoreApplication* app = QApplication::instance();
        // Without a meta-object of its own the guard is found by its type, not by Qt's cast.
        for (QObject* child : app->children())
            if (auto* guard = dynamic_cast<ModalGuard*>(child))
                return *guard;
        return *new ModalGuard(app);
    }

    /// How many windows the guard closed.
    int Closed() const { return closed_; }

    /// The test waits on `modal` until the program has done its work there: it has the longer
    /// bound.
    void Awaits(QWidget& modal) { awaited_ = &modal; }

private:
    explicit ModalGuard(QObject* parent) : QObject(parent)
    {
        connect(&timer_, &QTimer::timeout, this, [this] { Look(); });
        timer_.start(100);
    }

    void Look()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != watched_) {
            watched_ = modal;
            since_.start();
            return;
        }
        if (!modal || since_.elapsed() < (modal == awaited_ ? kAwaitedMs : kUnansweredMs))
            return;
        QString what = modal->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            what += QStringLiteral(": ") + box->text();
        ADD_FAILURE() << "a modal window nobody answered, closed by the test: " << what.toStdString();
        ++closed_;
        watched_ = nullptr;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }

    QTimer timer_;
    QPointer<QWidget> watched_;
    QPointer<QWidget> awaited_;
    QElapsedTimer since_;
    int closed_ = 0;
};

}  // namespace korvalin::test
