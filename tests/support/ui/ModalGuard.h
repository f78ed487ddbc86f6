#pragma once

// A modal window nobody answers would hang a test in its loop. A test answers the windows it
// expects from a timer; but a window opened from inside that timer's own work (OK pressed on a
// dialog opens a message box) runs its loop while the timer's slot is still running, and Qt
// never runs a timer's slot again inside itself, so nothing of the test answers it. The guard
// looks from a timer of its own: a modal window that stays the active one past the bound fails
// the test and is closed, so the test fails within its time instead of hanging.
//
// The bound runs from the last change of what the window shows, not from its opening: a window
// running a long job (a download, a search, a compile) shows its progress as it goes (a
// percentage, a status line, a list that grows), and is waited for as long as it goes on,
// however slow the machine. A window nobody answers shows the same thing all along.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace korvalin::test {

class ModalGuard : public QObject {
public:
    /// Longer than any window of a test shows the same thing on a slow, loaded machine while
    /// the test or the program works in it.
    static constexpr int kUnansweredMs = 30000;
    /// For a window the test waits on while the program works in it (a search, a compile),
    /// whose steps may each take long on a loaded machine.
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

    /// Shorter bounds, for the guard's own test.
    void SetBounds(int unansweredMs, int awaitedMs)
    {
        unansweredMs_ = unansweredMs;
        awaitedMs_ = awaitedMs;
    }

    /// What `window` shows that a job in it changes as it goes: texts, values, the rows of its
    /// lists, what is enabled or checked.
    static QString Shown(const QWidget& window)
    {
        QString shown = window.windowTitle();
        const auto add = [&shown](const QString& part) {
            shown += QChar(u'\x1f');
            shown += part;
        };
        for (const QWidget* widget : window.findChildren<QWidget*>()) {
            if (!widget->isVisible())
                continue;
            add(QString::number(widget->isEnabled()));
            if (auto* label = qobject_cast<const QLabel*>(widget))
                add(label->text());
            else if (auto* line = qobject_cast<const QLineEdit*>(widget))
                add(line->text());
            else if (auto* button = qobject_cast<const QAbstractButton*>(widget))
                add(button->text() + QString::number(button->isChecked()));
            else if (auto* bar = qobject_cast<const QProgressBar*>(widget))
                add(QString::number(bar->value()));
            else if (auto* text = qobject_cast<const QTextEdit*>(widget))
                add(QString::number(text->document()->characterCount()));
            else if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
                add(QString::number(plain->document()->characterCount()));
            else if (auto* view = qobject_cast<const QAbstractItemView*>(widget); view && view->model()) {
                const QAbstractItemModel& model = *view->model();
                const int rows = model.rowCount(view->rootIndex());
                add(QString::number(rows));
                if (rows > 0)
                    add(model.data(model.index(rows - 1, 0, view->rootIndex())).toString());
            }
        }
        return shown;
    }

private:
    explicit ModalGuard(QObject* parent) : QObject(parent)
    {
        connect(&timer_, &QTimer::timeout, this, [this] { Look(); });
        timer_.start(100);
    }

    void Look()
    {
        QWidget* modal = QApplication::activeModalWidget();
        const QString shown = modal ? Shown(*modal) : QString();
        if (modal != watched_ || shown != shown_) {
            // A new window, or one whose job went on: the bound starts again.
            watched_ = modal;
            shown_ = shown;
            since_.start();
            return;
        }
        if (!modal || since_.elapsed() < (modal == awaited_ ? awaitedMs_ : unansweredMs_))
            return;
        QString what = modal->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            what += QStringLiteral(": ") + box->text();
        ADD_FAILURE() << "a modal window nobody answered, unchanged for " << since_.elapsed() / 1000
                      << " s, closed by the test: " << what.toStdString();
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
    QString shown_;
    QElapsedTimer since_;
    int unansweredMs_ = kUnansweredMs;
    int awaitedMs_ = kAwaitedMs;
    int closed_ = 0;
};

}  // namespace korvalin::test
