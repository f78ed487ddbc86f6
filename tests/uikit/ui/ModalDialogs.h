// Working on the dialogs a Qt test opens: a modal dialog runs its own event loop, so the test
// acts on it from a timer once it shows. A window the test does not answer is failed and
// closed by the guard.

#pragma once

#include "tests/support/ui/ModalGuard.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <QTabWidget>
#include <QTimer>

#include <functional>
#include <string>

namespace korvalin::test {

namespace detail {
inline void WhenModalShows(std::function<bool(QDialog&)> wanted, std::function<void(QDialog&)> work)
{
    ModalGuard::Ensure();
    auto* poll = new QTimer(QApplication::instance());
    QObject::connect(poll, &QTimer::timeout, poll, [poll, wanted, work] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !wanted(*dialog))
            return;
        poll->stop();
        poll->deleteLater();
        work(*dialog);
    });
    poll->start(20);
}
}  // namespace detail

/// Works on the next modal dialog once it shows.
inline void WhenDialogShows(std::function<void(QDialog&)> work)
{
    detail::WhenModalShows([](QDialog&) { return true; }, std::move(work));
}

/// Works on the next modal dialog titled `title` (never a message box) once it shows; its
/// opening may pump events first.
inline void WhenDialogShows(const std::string& title, std::function<void(QDialog&)> work)
{
    detail::WhenModalShows(
        [title](QDialog& dialog) {
            return !qobject_cast<QMessageBox*>(&dialog) && dialog.windowTitle().toStdString() == title;
        },
        std::move(work));
}

/// A dialog's control by its template id (the hosts name each control by its id).
template <class W>
W* Control(QWidget& dialog, int id)
{
    return dialog.findChild<W*>(QString::number(id));
}

/// Turns a property sheet to its page of that tab text, as a user clicking the tab; false when
/// it has none.
inline bool ShowSheetPage(QDialog& sheet, const QString& tab)
{
    auto* tabs = sheet.findChild<QTabWidget*>();
    for (int i = 0; tabs != nullptr && i < tabs->count(); ++i)
        if (tabs->tabText(i) == tab) {
            tabs->setCurrentIndex(i);
            return true;
        }
    return false;
}

}  // namespace korvalin::test
